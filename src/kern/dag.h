#pragma once
// The day of prayer: its six times (key, and whether it is a prayer), a day's
// times in minutes with their congregation where known, and the one rule that
// turns them into moments. Every user of a day (the widget, its reminders, the
// service's pages, screen and feeds) takes its moments from momenten_van.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "kern/klok.h"
#include "kern/typen.h"

namespace tervalo {

// The six times of the day, in their order.
enum class Tijd : int { fajr, sunrise, dhuhr, asr, maghrib, isha };
inline constexpr int AANTAL_TIJDEN = 6;

struct TijdSoort {
  Tijd tijd;
  const char* key;  // the prayer key of files, answers and settings
  bool gebed;       // a prayer (sunrise is a time, not a prayer)
};
inline constexpr std::array<TijdSoort, AANTAL_TIJDEN> TIJD_SOORTEN = {{{Tijd::fajr, "fajr", true},
                                                                 {Tijd::sunrise, "sunrise", false},
                                                                 {Tijd::dhuhr, "dhuhr", true},
                                                                 {Tijd::asr, "asr", true},
                                                                 {Tijd::maghrib, "maghrib", true},
                                                                 {Tijd::isha, "isha", true}}};

constexpr std::size_t index_van(Tijd t) { return static_cast<std::size_t>(t); }
constexpr const char* sleutel_van(Tijd t) { return TIJD_SOORTEN[index_van(t)].key; }
constexpr bool is_gebed(Tijd t) { return TIJD_SOORTEN[index_van(t)].gebed; }
// The time of a prayer key; nothing for another text ("jummah" too).
std::optional<Tijd> tijd_van(std::string_view key);

// The keys of the times that are prayers, in the order of the day.
inline constexpr std::size_t AANTAL_GEBEDEN = [] {
  std::size_t n = 0;
  for (const TijdSoort& s : TIJD_SOORTEN) n += s.gebed ? 1 : 0;
  return n;
}();
inline constexpr std::array<const char*, AANTAL_GEBEDEN> GEBED_SLEUTELS = [] {
  std::array<const char*, AANTAL_GEBEDEN> uit{};
  std::size_t n = 0;
  for (const TijdSoort& s : TIJD_SOORTEN)
    if (s.gebed) uit[n++] = s.key;
  return uit;
}();

inline constexpr int GEEN_TIJD = -1;

// A day's times: each time as written, in minutes after the date's midnight
// (0 to 1439; GEEN_TIJD where not given), and the congregation of each in minutes
// after the same midnight (GEEN_TIJD where none; 1440 and more past midnight, for
// a congregation after a start written before midnight). A time written past
// midnight (an Isha of 00:15) is stored as written; momenten_van places it.
// Imsak, where the day has one, is the start of the fast: minutes after the
// same midnight, not after Fajr (GEEN_TIJD: none).
struct DagTijden {
  Datum datum{};
  std::array<int, AANTAL_TIJDEN> begin{GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD};
  std::array<int, AANTAL_TIJDEN> iqamah{GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD, GEEN_TIJD};
  int imsak = GEEN_TIJD;
  bool operator==(const DagTijden&) const = default;
};

// The day's rule past midnight: walking the times in their order, a time
// earlier than the one before it (as that one was taken) lies on the next day,
// and so does every time after it (a time moves at most one day). Each given
// time's minutes after the date's midnight as taken (1440 and more: the next
// day); GEEN_TIJD where not given. So an Isha written 00:15 after a Maghrib of
// 21:40 belongs to the night after that Maghrib: 1455.
std::array<int, AANTAL_TIJDEN> genomen_minuten(const std::array<int, AANTAL_TIJDEN>& begin);

// One time of a day as moments: its start and, where known, its congregation.
struct TijdMoment {
  Tijd tijd;
  Moment begin;
  std::optional<Moment> iqamah;
  bool operator==(const TijdMoment&) const = default;
};

// A day's moments: the times given, in the order of the day.
struct DagMomenten {
  Datum datum{};
  std::vector<TijdMoment> tijden;
  std::optional<Moment> imsak;  // on the date itself, before Fajr
  // The moments of that time; null when the day does not give it.
  const TijdMoment* van(Tijd t) const;
};

// The one turn of a day's minutes into moments, with the rule of
// genomen_minuten; a congregation moves with its start (an Isha of 00:15
// with its iqamah of 00:30 both lie on the next calendar day).
DagMomenten momenten_van(const DagTijden& dag);

// The minutes of a time text (H:MM / HH:MM, 24-hour, as als_dt reads it);
// nothing when it is not a valid time text.
std::optional<int> minuten_van(std::string_view t);

// The day's times of a schedule on datum: the entries whose text is valid,
// no congregation.
DagTijden dag_tijden(const Tijden& tijden, const Datum& datum);

// The schedule of a day's times: each given time as "HH:MM".
Tijden tijden_van(const DagTijden& dag);
// The day's congregation times the same way: each known one as "HH:MM" on
// the clock (one past midnight, 1440 and more, as the clock then reads).
Tijden iqamah_van(const DagTijden& dag);

// An Eid is announced from seven days before its day (the pages, the screen):
// the days from `dag` until `eid` when it is announced on `dag` (0: its day);
// nothing before and after.
inline constexpr int EID_DAGEN_VOORAF = 7;
std::optional<int> eid_over(const Datum& eid, const Datum& dag);

}  // namespace tervalo
