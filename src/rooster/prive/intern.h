#pragma once
// What the parts of the timetable reader share: the compact form of a mosque's
// days, and the reading of one mosque folder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/dag.h"
#include "rooster/rooster.h"

namespace tervalo {

// Index of each time in a day (kern/dag.h), as the column arithmetic counts.
namespace tijd {
inline constexpr int fajr = static_cast<int>(Tijd::fajr), zonsopgang = static_cast<int>(Tijd::sunrise),
                     dhuhr = static_cast<int>(Tijd::dhuhr), asr = static_cast<int>(Tijd::asr),
                     maghrib = static_cast<int>(Tijd::maghrib), isha = static_cast<int>(Tijd::isha);
}

// One day of a timetable as read: the date as days since 1970-01-01 and each
// time in minutes since midnight as written (-1: not given, only for sunrise;
// an Isha past midnight as written, 00:15 is 15); the congregation of each in
// minutes since that midnight (-1: none; 1440 and more: past midnight); Imsak
// in minutes since that midnight, from the table's column or else moskee.json's
// rule (-1: none). The public face is DagTijden (kern/dag.h).
struct RoosterDag {
  std::int32_t dag = 0;
  std::array<std::int16_t, AANTAL_TIJDEN> minuten{};
  std::array<std::int16_t, AANTAL_TIJDEN> iqamah{-1, -1, -1, -1, -1, -1};
  std::int16_t imsak = -1;
};

// A day as kept: its date and times (16 bytes) ...
struct OpgeslagenDag {
  std::int32_t dag = 0;
  std::array<std::int16_t, AANTAL_TIJDEN> minuten{};
};
// ... and its congregation times and Imsak (14 bytes), kept only for a mosque
// that has any: most tables have neither.
struct DagAanvulling {
  std::array<std::int16_t, AANTAL_TIJDEN> iqamah{-1, -1, -1, -1, -1, -1};
  std::int16_t imsak = -1;
};

struct Moskee::Data {
  std::string slug;
  Json details;
  std::string zoektekst;       // name, label and city, folded, separated by spaces
  std::string naam_gevouwen;   // for ordering search results
  std::vector<OpgeslagenDag> dagen;    // ordered by date, one per date
  std::vector<DagAanvulling> aanvulling;  // one per day of `dagen`; empty when no day has either
  bool iqamah = false;            // some day has a congregation time
  bool imsak = false;             // some day has an Imsak
  std::vector<int> jumua;         // the Friday prayer's times, ascending
  std::vector<EidDag> eid;        // ordered by date
  SchermKeuzes scherm;
  int hijri_correctie = 0;
  std::vector<Mededeling> mededelingen;  // mededelingen.json, when there is one
};

// moskee.json's Imsak rule: minutes before Fajr; -1: none.
struct ImsakRegel {
  int voor_fajr = -1;
};

// Reads the members of moskee.json for the prayer hall and the fast
// ("jumua", "eid", "scherm", "hijri_correctie", "imsak") into `data` and
// `imsak`; calls `fout` with the Dutch reason of each bad value.
void lees_zaal_details(const Json& details, Moskee::Data& data, ImsakRegel& imsak,
                       const std::function<void(std::string)>& fout);

// Reads the mosque folder `map` (named `slug`) whose real place lies inside
// `basis_echt` (a canonical path). Null with the problems when anything is wrong.
std::shared_ptr<const Moskee::Data> lees_moskee_map(const std::filesystem::path& map, const std::string& slug,
                                                    const std::filesystem::path& basis_echt,
                                                    std::vector<Probleem>& problemen);

// The one listing of a folder: the names in it, ordered, hidden ones (and so
// "." and "..") left out. False when it cannot be read (what was read stays
// in `namen`). The second form lists a folder already open (the stamp, which
// works relative to open folders).
bool namen_in(const std::filesystem::path& map, std::vector<std::string>& namen);
bool namen_in(int map_fd, std::vector<std::string>& namen);

// Reads a whole regular file of at most MAX_BESTAND bytes whose real place lies
// inside `basis_echt`. An empty text on success, else the Dutch reason.
std::string lees_bestand(const std::filesystem::path& pad, const std::filesystem::path& basis_echt,
                         std::string& inhoud);

// Whether `echt` (canonical) lies inside `basis_echt` (canonical).
bool binnen(const std::filesystem::path& echt, const std::filesystem::path& basis_echt);

// A text from a file, fit to quote in a reason: control characters as '?',
// at most 40 bytes (cut at a character boundary, then "…").
std::string kort(std::string_view tekst);

}  // namespace tervalo
