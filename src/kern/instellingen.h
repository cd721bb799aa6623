#pragma once
// Every setting of config.json in one place: its key, its default, and the
// typed readers over the untyped record. cfg itself stays an insertion-ordered
// JSON object, so a hand-edited file's extra keys and odd values are written
// back unchanged; the program reads its settings only through these readers.
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "kern/typen.h"

namespace tervalo {

// What a setting is to the file: one of the thirteen the program writes
// (always in cfg, from DEFAULT_CONFIG), or one that only a hand-edited file
// holds (never written; its value is checked when the program starts).
enum class Soort { standaard, alleen_bestand };

// Every setting declared once: key, type, default, and for a number the range
// a write must keep; `tijden` marks the settings today's times are made from.
// The type says the kind: the four kinds the program writes (Tekst, Getal,
// Geheel, Aan) are its thirteen defaults, the other kinds are file-only.
// Readers of another JSON type than the declared one get the default; writes
// go through Wijziging (toestand/config.h), typed, and exist only for the
// kinds the program writes.
struct TekstInstelling {
  static constexpr Soort soort = Soort::standaard;
  const char* key;
  const char* standaard;
  bool tijden = false;
};
struct GetalInstelling {
  static constexpr Soort soort = Soort::standaard;
  const char* key;
  double standaard;  // written as a whole number when it is one
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  bool tijden = false;
};
struct GeheelInstelling {
  static constexpr Soort soort = Soort::standaard;
  const char* key;
  long long standaard;
};
struct AanInstelling {
  static constexpr Soort soort = Soort::standaard;
  const char* key;
  bool standaard;
};
// A file's path as text; "" is none.
struct PadInstelling {
  static constexpr Soort soort = Soort::alleen_bestand;
  const char* key;
};
// A whole number within a range, read strictly: a fraction, a text or a value
// out of range is refused (the default, with the reason).
struct BereikInstelling {
  static constexpr Soort soort = Soort::alleen_bestand;
  const char* key;
  long long standaard;
  long long min;
  long long max;
};
// A whole number within a range, or none at all (the default: the key is
// absent); a value that is refused is none, with the reason.
struct KeuzeBereikInstelling {
  static constexpr Soort soort = Soort::alleen_bestand;
  const char* key;
  long long min;
  long long max;
};
// Whole minutes per prayer of the day (keys of VOLGORDE), each within the
// range; the default is no correction at all.
struct CorrectieInstelling {
  static constexpr Soort soort = Soort::alleen_bestand;
  const char* key;
  long long min;
  long long max;
  bool tijden = false;
};
// The origin of a service (https://host[:port]); read and checked where the
// service's address is chosen (ophalen/prayer_service.h).
struct OorsprongInstelling {
  static constexpr Soort soort = Soort::alleen_bestand;
  const char* key;
};

namespace instelling {
inline constexpr TekstInstelling STAD{.key = "stad", .standaard = "Tilburg"};
inline constexpr GetalInstelling LAT{.key = "lat", .standaard = 51.5555, .min = -90, .max = 90, .tijden = true};
inline constexpr GetalInstelling LNG{.key = "lng", .standaard = 5.0913, .min = -180, .max = 180, .tijden = true};
inline constexpr TekstInstelling METHODE{.key = "methode", .standaard = "zarvo", .tijden = true};
// the chosen mosque's slug
inline constexpr TekstInstelling MOSKEE{.key = "moskee", .standaard = "", .tijden = true};
inline constexpr TekstInstelling MOSKEE_NAAM{.key = "moskee_naam", .standaard = ""};
// the chosen mosque's Friday prayer, HH:MM
inline constexpr TekstInstelling JUMMAH{.key = "jummah", .standaard = ""};
inline constexpr GetalInstelling NOTIFY_MIN{.key = "notify_min", .standaard = 15};
inline constexpr GetalInstelling FAJR_ANGLE{.key = "fajr_angle", .standaard = 9, .tijden = true};
inline constexpr GetalInstelling ISHA_ANGLE{.key = "isha_angle", .standaard = 12, .tijden = true};
inline constexpr GeheelInstelling POSITIE_X{.key = "positie_x", .standaard = -1};  // -1: the default place
inline constexpr GeheelInstelling POSITIE_Y{.key = "positie_y", .standaard = -1};
inline constexpr AanInstelling AUTOSTART{.key = "autostart", .standaard = true};
// the prayer-times service to use instead of the build's
inline constexpr OorsprongInstelling DIENST{.key = "dienst"};
// the adhan's sound file; Fajr's own ("": ADHAN's)
inline constexpr PadInstelling ADHAN{.key = "adhan"};
inline constexpr PadInstelling ADHAN_FAJR{.key = "adhan_fajr"};
// minutes added to computed times, days added to the Hijri date
inline constexpr CorrectieInstelling CORRECTIES{.key = "correcties", .min = -60, .max = 60, .tijden = true};
inline constexpr BereikInstelling HIJRI_CORRECTIE{.key = "hijri_correctie", .standaard = 0, .min = -2, .max = 2};
// minutes before a congregation (iqamah) for its one reminder; none: no such reminder
inline constexpr KeuzeBereikInstelling IQAMAH_MIN{.key = "iqamah_min", .min = 0, .max = 60};
}  // namespace instelling

// The one table: every setting, in the file's order. What is derived from it:
// DEFAULT_CONFIG (the settings of the kinds the program writes), the checks
// at start-up (controleer_extra_instellingen: the file-only ones), and the
// key lists (SLEUTELS, TIJDEN_SLEUTELS, the names of namespace sleutel).
inline constexpr std::tuple INSTELLINGEN{
    &instelling::STAD,        &instelling::LAT,        &instelling::LNG,        &instelling::METHODE,
    &instelling::MOSKEE,      &instelling::MOSKEE_NAAM, &instelling::JUMMAH,    &instelling::NOTIFY_MIN,
    &instelling::FAJR_ANGLE,  &instelling::ISHA_ANGLE, &instelling::POSITIE_X,  &instelling::POSITIE_Y,
    &instelling::AUTOSTART,   &instelling::DIENST,     &instelling::ADHAN,      &instelling::ADHAN_FAJR,
    &instelling::CORRECTIES,  &instelling::HIJRI_CORRECTIE, &instelling::IQAMAH_MIN};

// f(setting) for each row of the table, in its order.
template <class F>
constexpr void voor_elke_instelling(F&& f) {
  std::apply([&f](const auto*... i) { (f(*i), ...); }, INSTELLINGEN);
}

namespace detail {
template <class I>
constexpr bool met_tijden(const I& i) {
  if constexpr (requires { i.tijden; }) return i.tijden;
  return false;
}
template <class P>
constexpr std::size_t tel_instellingen(P waar) {
  std::size_t n = 0;
  voor_elke_instelling([&](const auto& i) { n += waar(i) ? 1 : 0; });
  return n;
}
template <std::size_t N, class P>
constexpr std::array<const char*, N> sleutels_waar(P waar) {
  std::array<const char*, N> uit{};
  std::size_t n = 0;
  voor_elke_instelling([&](const auto& i) {
    if (waar(i)) uit[n++] = i.key;
  });
  return uit;
}
inline constexpr auto ELKE = [](const auto&) { return true; };
inline constexpr auto TIJDEN = [](const auto& i) { return met_tijden(i); };
}  // namespace detail

// Every key, in the file's order.
inline constexpr auto SLEUTELS = detail::sleutels_waar<detail::tel_instellingen(detail::ELKE)>(detail::ELKE);
// The keys today's times are made from (the place, the source and its mosque
// or angles, the corrections): a change of any may change the times.
inline constexpr auto TIJDEN_SLEUTELS =
    detail::sleutels_waar<detail::tel_instellingen(detail::TIJDEN)>(detail::TIJDEN);

namespace detail {
constexpr bool zelfde(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
constexpr bool sleutels_uniek() {
  for (std::size_t i = 0; i < SLEUTELS.size(); ++i)
    for (std::size_t j = i + 1; j < SLEUTELS.size(); ++j)
      if (zelfde(SLEUTELS[i], SLEUTELS[j])) return false;
  return true;
}
// The thirteen come first: the file lists them before anything else.
constexpr bool standaard_vooraan() {
  bool alleen_bestand_gezien = false, goed = true;
  voor_elke_instelling([&](const auto& i) {
    if (i.soort == Soort::alleen_bestand) alleen_bestand_gezien = true;
    else if (alleen_bestand_gezien) goed = false;
  });
  return goed;
}
}  // namespace detail
static_assert(detail::sleutels_uniek(), "a key of the table occurs twice");
static_assert(detail::standaard_vooraan(), "the settings of DEFAULT_CONFIG come first in the table");

// The keys by name (derived from the table).
namespace sleutel {
inline constexpr const char* STAD = instelling::STAD.key;
inline constexpr const char* LAT = instelling::LAT.key;
inline constexpr const char* LNG = instelling::LNG.key;
inline constexpr const char* METHODE = instelling::METHODE.key;
inline constexpr const char* MOSKEE = instelling::MOSKEE.key;
inline constexpr const char* MOSKEE_NAAM = instelling::MOSKEE_NAAM.key;
inline constexpr const char* JUMMAH = instelling::JUMMAH.key;
inline constexpr const char* NOTIFY_MIN = instelling::NOTIFY_MIN.key;
inline constexpr const char* FAJR_ANGLE = instelling::FAJR_ANGLE.key;
inline constexpr const char* ISHA_ANGLE = instelling::ISHA_ANGLE.key;
inline constexpr const char* POSITIE_X = instelling::POSITIE_X.key;
inline constexpr const char* POSITIE_Y = instelling::POSITIE_Y.key;
inline constexpr const char* AUTOSTART = instelling::AUTOSTART.key;
inline constexpr const char* DIENST = instelling::DIENST.key;
inline constexpr const char* ADHAN = instelling::ADHAN.key;
inline constexpr const char* ADHAN_FAJR = instelling::ADHAN_FAJR.key;
inline constexpr const char* CORRECTIES = instelling::CORRECTIES.key;
inline constexpr const char* HIJRI_CORRECTIE = instelling::HIJRI_CORRECTIE.key;
inline constexpr const char* IQAMAH_MIN = instelling::IQAMAH_MIN.key;
}  // namespace sleutel

// The declared default in the form the file holds it: a number that is whole
// as a JSON integer.
Json standaard_waarde(const TekstInstelling& i);
Json standaard_waarde(const GetalInstelling& i);
Json standaard_waarde(const GeheelInstelling& i);
Json standaard_waarde(const AanInstelling& i);

// "Counts as on/set": false, null, 0, "", [] and {} are off; everything else on.
bool is_aan(const Json& v);

// Typed readers with fall-backs; a value of another JSON type gives the fall-back.
// cfg_geheel: whole numbers as they are, fractions truncated toward zero; a
// finite number beyond 64 bits gives the nearest end of the range (LLONG_MAX or
// LLONG_MIN), so a position far out is still a position far out; NaN, the
// infinities and anything else the fall-back.
long long cfg_geheel(const Json& c, const std::string& key, long long fallback);
// cfg_getal: any finite or non-finite JSON number; anything else the fall-back.
double cfg_getal(const Json& c, const std::string& key, double fallback);
// cfg_tekst: a JSON text as it is; anything else the fall-back.
std::string cfg_tekst(const Json& c, const std::string& key, const std::string& fallback = "");
// cfg_aan: is_aan of the value; a missing key gives the fall-back.
bool cfg_aan(const Json& c, const std::string& key, bool fallback);

// The readers of the settings a hand-edited file alone holds: a value that
// cannot be used gives the default and, in `reden` when given, the Dutch
// reason; a missing key the default without a reason. (The service's origin
// has its own reader where the service's address is chosen.)
std::string lees(const Json& c, const PadInstelling& i, std::string* reden = nullptr);
long long lees(const Json& c, const BereikInstelling& i, std::string* reden = nullptr);
std::optional<long long> lees(const Json& c, const KeuzeBereikInstelling& i, std::string* reden = nullptr);
Correcties lees(const Json& c, const CorrectieInstelling& i, std::string* reden = nullptr);

// One line on standard error for a setting refused, once for each setting
// and reason in the run: `tervalo-widget: instelling "key" genegeerd: reden`.
void meld_ongeldige_instelling(const char* key, const std::string& reden);
// Reads each file-only setting of the table that has a reader above in `c`
// and reports each refused one (start-up).
void controleer_extra_instellingen(const Json& c);

// The typed readers of a declared setting in record `c`, its default the fall-back.
std::string lees(const Json& c, const TekstInstelling& i);
double lees(const Json& c, const GetalInstelling& i);
long long lees(const Json& c, const GeheelInstelling& i);
bool lees(const Json& c, const AanInstelling& i);
// (The same on the program's record: toestand/config.h.)

// The thirteen settings of the kinds the program writes, with their
// defaults, in the table's order.
const Json& DEFAULT_CONFIG();

}  // namespace tervalo
