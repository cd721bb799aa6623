#pragma once
// The gazetteer of Debian's libgeonames (places of 15,000 inhabitants and more):
// a place by name, and the nearest place to a point with its time zone. Loaded
// on first use (never at start-up), once, thread-safe; read-only afterwards.
// No Qt, and no libgeonames or GLib in this header.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

struct Plaats {
  std::string naam;
  double lat = 0;
  double lng = 0;
  std::string tijdzone;  // IANA name, "Europe/Amsterdam"
};

// The best place for a typed name: the text before the first comma, folded
// (case and accents ignored); nothing when no place has that name.
std::optional<Plaats> zoek_plaats(std::string_view naam);

// The nearest place to (lat, lng) in degrees (great-circle distance); nothing
// when the gazetteer is empty or the coordinates are not finite.
std::optional<Plaats> dichtstbij(double lat, double lng);

// Every place of the gazetteer, in the library's order (for checks and benchmarks).
std::vector<Plaats> alle_plaatsen();

}  // namespace tervalo
