#pragma once
// Number formats that show a date or a time, and a spreadsheet's serial
// number (days since the epoch of its date system, the time of day as the
// fraction) as the texts the timetable reader takes.
#include <string>
#include <string_view>

namespace tervalo::werkblad_detail {

enum class Soort { getal, datum, tijd, datum_tijd };

// What a number in the format `id` (built in) or with the format code `code`
// (empty: none of its own) shows.
Soort soort_van(int id, std::string_view code);

// The serial number `waarde` as "YYYY-MM-DD", "HH:MM" or "YYYY-MM-DD HH:MM"
// (the minute rounded); in the 1904 date system when `jaar1904`. An empty text
// when no date of the years 1900 to 9999 (or time of day) stands for it.
std::string serieel_tekst(double waarde, Soort soort, bool jaar1904);

}  // namespace tervalo::werkblad_detail
