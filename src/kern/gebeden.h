#pragma once
// Prayer keys, labels, time texts as moments, the next prayer and the countdown text.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/dag.h"
#include "kern/klok.h"
#include "kern/typen.h"

namespace tervalo {

// The labels of the prayers: the six of the day in their order (kern/dag.h),
// then the Friday prayer.
struct Gebed {
  const char* key;
  const char* label;
};
inline constexpr std::array<Gebed, AANTAL_TIJDEN + 1> GEBEDEN = {{{sleutel_van(Tijd::fajr), "Fajr"},
                                                                  {sleutel_van(Tijd::sunrise), "Shuruq"},
                                                                  {sleutel_van(Tijd::dhuhr), "Dhuhr"},
                                                                  {sleutel_van(Tijd::asr), "Asr"},
                                                                  {sleutel_van(Tijd::maghrib), "Maghrib"},
                                                                  {sleutel_van(Tijd::isha), "Isha"},
                                                                  {"jummah", "Jumu'ah"}}};
// The label of one of the day's six.
constexpr const char* label_van(Tijd t) { return GEBEDEN[index_van(t)].label; }
// The keys of the day's six, in their order.
inline constexpr std::array<const char*, AANTAL_TIJDEN> VOLGORDE = [] {
  std::array<const char*, AANTAL_TIJDEN> uit{};
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) uit[i] = TIJD_SOORTEN[i].key;
  return uit;
}();
const std::map<std::string, std::string>& LABELS();
// LABELS entry of the key, or the key itself.
std::string label_voor(const std::string& key);

// The moment of time text t (H:MM / HH:MM, 24-hour) on datum (today when absent);
// nothing when t is not a valid time text.
std::optional<Moment> als_dt(std::string_view t, std::optional<Datum> datum = std::nullopt);

// The moments of the schedule's entries on datum, in the order of VOLGORDE,
// entries whose text is not valid left out, with the day's rule past midnight
// (momenten_van, kern/dag.h): an entry earlier than the one before it is taken
// on the next day (at most one day).
std::vector<std::pair<std::string, Moment>> dag_momenten(const Tijden& tijden, const Datum& datum);

// The schedule with each named time moved by its minutes, the day's order
// kept as dag_momenten reads it: a time stays on its own day (on the date, or
// the next one for a time after midnight), stopping at 00:00 or 23:59 rather
// than crossing midnight, and never comes before the corrected time ahead of
// it (it stops at that time). Times not named, and entries that are no valid
// time text, stay as they are.
Tijden pas_correcties_toe(const Tijden& tijden, const Correcties& correcties);

struct VolgendGebed {
  std::string key;
  std::string tijd;  // the schedule's (or the jummah setting's) text, unchanged
  Moment moment;
};

// The next prayer after `nu`: of the day's schedule `tijden` and, on a
// Friday, of the Friday prayer's text `jummah`.
std::optional<VolgendGebed> volgend_gebed_op(const Moment& nu, const Tijden& tijden,
                                             const std::string& jummah);

// "{u}u {m}m" / "{m}m"; empty for zero or less.
std::string format_rest(double sec);

}  // namespace tervalo
