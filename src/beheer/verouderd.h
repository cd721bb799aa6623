#pragma once
// Two volunteers at once: a save carries the version its form was based on;
// when the mosque's current version is another, the save is refused with who
// changed it and when, and the form comes back with what was typed.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tervalo::beheer {

// A version of a mosque (a commit): its id, the account that made it, and
// when: seconds since the epoch and the maker's offset from UTC in minutes
// (as git keeps them).
struct Versie {
  std::string id;
  std::string auteur;
  std::int64_t tijd = 0;
  int verschuiving = 0;
};

// The fields of a form as typed: name and value, in order.
using Getypt = std::vector<std::pair<std::string, std::string>>;

struct Opslagoordeel {
  bool toegestaan = false;
  // When refused: "Intussen gewijzigd door NAAM om HH:MM" (the current
  // version's account and its time at its own offset). Plain text: escape it.
  std::string melding;
  // When refused: what was typed, to fill the form again.
  Getypt getypt;
};

// A save based on `basis` (the version id the form carried; empty when it
// carried none) while `huidig` is the mosque's current version: allowed only
// when both are the same version.
Opslagoordeel beoordeel_opslag(std::string_view basis, const Versie& huidig, Getypt getypt);

// "HH:MM" of a moment at an offset from UTC in minutes.
std::string uur_minuut(std::int64_t tijd, int verschuiving);

}  // namespace tervalo::beheer
