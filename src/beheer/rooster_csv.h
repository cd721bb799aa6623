#pragma once
// A timetable written as CSV that the timetable reader (rooster) reads back:
// a header, then a row per day with the date (YYYY-MM-DD), the six times
// (HH:MM; sunrise may be empty) and the congregation of each prayer.
#include <string>
#include <vector>

#include <array>

#include "kern/dag.h"
#include "rooster/rooster.h"

namespace tervalo::beheer {

// The headers of a table, in the order of gekozen_koppen (rooster.h): the
// date, the six times, the six congregations.
using Koppen = std::array<std::string, AANTAL_KOPPEN>;

// The header's names when moskee.json chooses none ("kolommen"): datum, fajr,
// sunrise, dhuhr, asr, maghrib, isha, fajr iqamah, dhuhr iqamah, asr iqamah,
// maghrib iqamah, isha iqamah (in that order of Koppen; sunrise has no congregation).
std::string standaard_kop(int kolom);

// The CSV text of these days, ordered as given. `begin`: minutes since
// midnight (-1 only for sunrise: an empty cell). `iqamah`: the table's own
// congregation cells (-1: empty, so that moskee.json's rule applies) -- not
// those the rules give, or a later change of a rule would no longer reach
// these days; past midnight (1440 and more) written as "+N" after the start,
// or for isha as the time after midnight. `keuzes` (moskee.json's "kolommen",
// may be null): the header the mosque chose for a column, so the reader finds it.
// Throws std::invalid_argument for a time outside a day or a congregation
// the reader would not take back.
std::string rooster_csv(const std::vector<DagTijden>& dagen, const Koppen* keuzes = nullptr);

}  // namespace tervalo::beheer
