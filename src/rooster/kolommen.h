#pragma once
// Recognising the columns of a timetable by their header: the date and the
// times, in Dutch and English and the spellings mosques use, with the choices
// a mosque may make in moskee.json ("kolommen").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kern/typen.h"

namespace tervalo {

// Index 0 is the date, 1 to 6 the times in the order of VOLGORDE.
inline constexpr int AANTAL_KOLOMMEN = 7;
inline constexpr int DATUM = 0;

// The column of each: -1 when the file has none.
using Indeling = std::array<int, AANTAL_KOLOMMEN>;
// The header a mosque chose for each (folded); empty: none chosen.
using Keuzes = std::array<std::string, AANTAL_KOLOMMEN>;

// The name used in reasons: "datum", "fajr", "sunrise", …
const char* kolom_naam(int i);

// How many headers name the date or a time (to choose the separator).
int herkende_kolommen(const std::vector<std::string>& koppen);

// Assigns the columns: a header chosen in `keuzes` first; else one naming only
// the date or the prayer, or the prayer with "begins", "start", "adhan" or
// "azan"; else the only one naming it among other words. Congregation
// columns (jamaat, jamah, jamaah, jama'at, iqamah, iqama) and the rest are
// ignored. The Dutch reasons of what went wrong (two candidates, a chosen
// header that is not there, a missing required column); none when all is well.
std::vector<std::string> deel_in(const std::vector<std::string>& koppen, const Keuzes& keuzes, Indeling& uit);

// The member "kolommen" of moskee.json: an object from a time's name (any of
// the recognised spellings) to a header. The Dutch reasons of what is wrong.
std::vector<std::string> lees_keuzes(const Json& kolommen, Keuzes& uit);

}  // namespace tervalo
