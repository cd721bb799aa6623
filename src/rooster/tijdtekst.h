#pragma once
// Dates and times as timetables write them.
#include <optional>
#include <string>
#include <string_view>

#include "kern/klok.h"

namespace tervalo {

// A timetable's dates (lees_datum): "YYYY-MM-DD", "D-M-YYYY"/"DD-MM-YYYY" or
// "D/M/YYYY"/"DD/MM/YYYY" (day first); spaces around are ignored.
inline constexpr DatumVorm TABEL_DATUM{.spaties_rond = true, .dag_eerst = true};

// "H:MM", "HH:MM", "HH:MM:SS" (24-hour, seconds dropped) or any of these with
// "am"/"pm" (any case, a space before it or not; the hour then 1 to 12): minutes
// since midnight. Nothing for anything else. Spaces around are ignored.
std::optional<int> lees_tijd(std::string_view tekst);

// Minutes since midnight as "HH:MM".
std::string tijd_tekst(int minuten);

// The text without spaces and tabs at either end.
std::string_view bijgesneden(std::string_view tekst);

}  // namespace tervalo
