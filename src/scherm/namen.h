#pragma once
// The screen's rows by name: the day's six and the Friday prayer, in Dutch and
// in Arabic (the list in namen.inc, which the font is cut to).
#include <span>
#include <string_view>

namespace tervalo::scherm {

struct Naam {
  std::string_view sleutel;   // the time's key ("fajr" … "isha", "sunrise"), "jumua" for the Friday prayer
  std::string_view nl;        // "Fajr", "Vrijdaggebed"
  std::string_view arabisch;  // "الفجر", "الجمعة"
};

// All of them, the day's six in their order, then the Friday prayer.
std::span<const Naam> NAMEN();

// The entry of that key; null for any other.
const Naam* naam_van(std::string_view sleutel);

}  // namespace tervalo::scherm
