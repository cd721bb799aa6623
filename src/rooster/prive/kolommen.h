#pragma once
// Recognising the columns of a timetable by their header: the date and the
// times, in Dutch and English and the spellings mosques use, with the choices
// a mosque may make in moskee.json ("kolommen").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kern/typen.h"
#include "intern.h"

namespace tervalo {

// The columns a timetable may have: the date, the times in the order of
// VOLGORDE (tijd::fajr to tijd::isha, intern.h), then the
// congregation (iqamah) of each time (none for sunrise), then Imsak.
namespace kolom {
inline constexpr int DATUM = 0;
constexpr int van_tijd(int t) { return 1 + t; }
constexpr int van_iqamah(int t) { return 1 + AANTAL_TIJDEN + t; }
inline constexpr int IMSAK = 1 + 2 * AANTAL_TIJDEN;
constexpr bool is_tijd(int k) { return k > DATUM && k <= AANTAL_TIJDEN; }
constexpr bool is_iqamah(int k) { return k > AANTAL_TIJDEN && k < IMSAK; }
// The time of a start or congregation column.
constexpr int tijd_van(int k) { return is_iqamah(k) ? k - 1 - AANTAL_TIJDEN : k - 1; }
}  // namespace kolom
inline constexpr int AANTAL_KOLOMMEN = 2 + 2 * AANTAL_TIJDEN;

// The column of each: -1 when the file has none.
using Indeling = std::array<int, AANTAL_KOLOMMEN>;
// The header a mosque chose for each (folded); empty: none chosen.
using Keuzes = std::array<std::string, AANTAL_KOLOMMEN>;

// The name used in reasons: "datum", "fajr", "sunrise", …, "iqamah fajr", …, "imsak"
std::string kolom_naam(int i);

// How many headers name the date or a time (to choose the separator).
int herkende_kolommen(const std::vector<std::string>& koppen);

// Assigns the columns: a header chosen in `keuzes` first; else one naming only
// the date or the prayer, or the prayer with "begins", "start", "adhan" or
// "azan"; else the only one naming it among other words. A congregation
// column (a prayer's name with jamaat, jamah, jamaah, jama'at, jama'ah,
// iqamah, iqama or cemaat) is that prayer's iqamah: optional, and left out
// when two name the same prayer and moskee.json chose none. The rest is
// ignored. The Dutch reasons of what went wrong (two candidates for a time, a
// chosen header that is not there, a missing required column); none when all
// is well.
std::vector<std::string> deel_in(const std::vector<std::string>& koppen, const Keuzes& keuzes, Indeling& uit);

// The time (tijd::fajr, …) a name stands for, in any recognised spelling; -1 for none.
int tijd_soort(std::string_view naam);
// The congregation column "fajr iqamah" (a prayer's name and "iqamah",
// "iqama" or "jamaat"); -1 for any other name.
int iqamah_soort(std::string_view naam);

// The member "kolommen" of moskee.json: an object from a time's name (any of
// the recognised spellings, or a prayer with "iqamah": "asr iqamah") to a
// header. The Dutch reasons of what is wrong.
std::vector<std::string> lees_keuzes(const Json& kolommen, Keuzes& uit);

}  // namespace tervalo
