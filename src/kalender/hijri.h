#pragma once
// The Islamic (Hijri) date of a civil date by the Umm al-Qura calendar, the
// calendar of Saudi Arabia as ICU computes it (islamic-umalqura): the date of
// the civil day as a whole, with no change of day at Maghrib.
#include <array>
#include <optional>
#include <string>

#include "kern/klok.h"
#include "kern/typen.h"

namespace tervalo {

struct HijriDatum {
  int jaar;
  int maand;  // 1 (Moeharram) to 12 (Dhoe al-Hiddja)
  int dag;    // 1 to 30
  bool operator==(const HijriDatum&) const = default;
};

// The months in their usual Dutch transliteration, Moeharram first.
const std::array<const char*, 12>& HIJRI_MAANDEN();

// The Hijri date of civil date `d` moved by `correctie` whole days (the
// hijri_correctie setting: a mosque that follows the moon's sighting is a day
// or two off the calculation); nothing when ICU cannot give it.
std::optional<HijriDatum> hijri_datum(const Datum& d, int correctie = 0);

// "9 Rajab 1448".
std::string hijri_tekst(const HijriDatum& h);

// The text of civil date `d` with the hijri_correctie of settings record `c`
// (a refused value: no correction, its reason once on standard error); empty
// when ICU cannot give it.
std::string hijri_tekst_op(const Datum& d, const Json& c);

}  // namespace tervalo
