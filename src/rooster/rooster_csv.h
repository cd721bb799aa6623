#pragma once
// A timetable written as CSV that the timetable reader (rooster) reads back:
// a header, then a row per day with the date (YYYY-MM-DD), the six times
// (HH:MM; sunrise may be empty) and the congregation of each prayer.
#include <string>
#include <vector>

#include "kern/dag.h"
#include "kern/typen.h"

namespace tervalo {

// The CSV text of these days, ordered as given. `begin`: minutes since
// midnight (-1 only for sunrise: an empty cell). `iqamah`: the table's own
// congregation cells (-1: empty, so that moskee.json's rule applies) -- not
// those the rules give, or a later change of a rule would no longer reach
// these days; past midnight (1440 and more) written as "+N" after the start,
// or for isha as the time after midnight. `details` (moskee.json): the header its
// "kolommen" chose for a column, so the reader finds it; else datum, fajr,
// sunrise, dhuhr, asr, maghrib, isha, fajr iqamah, ..., isha iqamah.
// Throws std::invalid_argument for a time outside a day or a congregation
// the reader would not take back.
std::string rooster_csv(const std::vector<DagTijden>& dagen, const Json& details = Json::object());

}  // namespace tervalo
