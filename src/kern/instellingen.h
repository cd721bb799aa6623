#pragma once
// Every setting of config.json in one place: its key, its default, and the
// typed readers over the untyped record. cfg itself stays an insertion-ordered
// JSON object, so a hand-edited file's extra keys and odd values are written
// back unchanged; the program reads its settings only through these readers.
#include <limits>
#include <string>

#include "kern/typen.h"

namespace tervalo {

// The keys, in the file's order.
namespace sleutel {
inline constexpr const char* STAD = "stad";
inline constexpr const char* LAT = "lat";
inline constexpr const char* LNG = "lng";
inline constexpr const char* METHODE = "methode";
inline constexpr const char* MOSKEE = "moskee";            // the chosen mosque's slug
inline constexpr const char* MOSKEE_NAAM = "moskee_naam";
inline constexpr const char* JUMMAH = "jummah";            // the chosen mosque's Friday prayer, HH:MM
inline constexpr const char* NOTIFY_MIN = "notify_min";
inline constexpr const char* FAJR_ANGLE = "fajr_angle";
inline constexpr const char* ISHA_ANGLE = "isha_angle";
inline constexpr const char* POSITIE_X = "positie_x";
inline constexpr const char* POSITIE_Y = "positie_y";
inline constexpr const char* AUTOSTART = "autostart";
// Not among the defaults, and never written by the program: the origin of
// the prayer-times service to use instead of the build's.
inline constexpr const char* DIENST = "dienst";
// Not among the defaults either, and only read: the adhan's sound files, the
// minutes added to computed times, and the days added to the Hijri date.
inline constexpr const char* ADHAN = "adhan";
inline constexpr const char* ADHAN_FAJR = "adhan_fajr";
inline constexpr const char* CORRECTIES = "correcties";
inline constexpr const char* HIJRI_CORRECTIE = "hijri_correctie";
}  // namespace sleutel

// Every setting declared once: key, type, default, and for a number the
// range a write must keep. Readers of another JSON type than the declared one
// get the default; writes go through Wijziging (toestand/config.h), typed.
struct TekstInstelling {
  const char* key;
  const char* standaard;
};
struct GetalInstelling {
  const char* key;
  double standaard;  // written as a whole number when it is one
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
};
struct GeheelInstelling {
  const char* key;
  long long standaard;
};
struct AanInstelling {
  const char* key;
  bool standaard;
};
// A whole number within a range, read strictly: a fraction, a text or a value
// out of range is refused (the default, with the reason).
struct BereikInstelling {
  const char* key;
  long long standaard;
  long long min;
  long long max;
};
// Whole minutes per prayer of the day (keys of VOLGORDE), each within the
// range; the default is no correction at all.
struct CorrectieInstelling {
  const char* key;
  long long min;
  long long max;
};

namespace instelling {
inline constexpr TekstInstelling STAD{sleutel::STAD, "Tilburg"};
inline constexpr GetalInstelling LAT{sleutel::LAT, 51.5555, -90, 90};
inline constexpr GetalInstelling LNG{sleutel::LNG, 5.0913, -180, 180};
inline constexpr TekstInstelling METHODE{sleutel::METHODE, "zarvo"};
inline constexpr TekstInstelling MOSKEE{sleutel::MOSKEE, ""};
inline constexpr TekstInstelling MOSKEE_NAAM{sleutel::MOSKEE_NAAM, ""};
inline constexpr TekstInstelling JUMMAH{sleutel::JUMMAH, ""};
inline constexpr GetalInstelling NOTIFY_MIN{sleutel::NOTIFY_MIN, 15};
inline constexpr GetalInstelling FAJR_ANGLE{sleutel::FAJR_ANGLE, 9};
inline constexpr GetalInstelling ISHA_ANGLE{sleutel::ISHA_ANGLE, 12};
inline constexpr GeheelInstelling POSITIE_X{sleutel::POSITIE_X, -1};  // -1: the default place
inline constexpr GeheelInstelling POSITIE_Y{sleutel::POSITIE_Y, -1};
inline constexpr AanInstelling AUTOSTART{sleutel::AUTOSTART, true};
inline constexpr TekstInstelling ADHAN{sleutel::ADHAN, ""};            // a sound file; "": no adhan
inline constexpr TekstInstelling ADHAN_FAJR{sleutel::ADHAN_FAJR, ""};  // Fajr's own; "": ADHAN's
inline constexpr CorrectieInstelling CORRECTIES{sleutel::CORRECTIES, -60, 60};
inline constexpr BereikInstelling HIJRI_CORRECTIE{sleutel::HIJRI_CORRECTIE, 0, -2, 2};
}  // namespace instelling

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
// reason; a missing key the default without a reason.
std::string lees(const Json& c, const TekstInstelling& i, std::string* reden);
long long lees(const Json& c, const BereikInstelling& i, std::string* reden = nullptr);
Correcties lees(const Json& c, const CorrectieInstelling& i, std::string* reden = nullptr);

// One line on standard error for a setting refused, once for each setting
// and reason in the run: `tervalo-widget: instelling "key" genegeerd: reden`.
void meld_ongeldige_instelling(const char* key, const std::string& reden);
// Reads the settings above in `c` and reports each refused one (start-up).
void controleer_extra_instellingen(const Json& c);

// The typed readers of a declared setting in record `c`, its default the fall-back.
std::string lees(const Json& c, const TekstInstelling& i);
double lees(const Json& c, const GetalInstelling& i);
long long lees(const Json& c, const GeheelInstelling& i);
bool lees(const Json& c, const AanInstelling& i);
// The same on the program's record, under one hold of it.
template <class I>
auto lees(const I& i) {
  return cfg_met([&i](const Json& c) { return lees(c, i); });
}

// The thirteen settings with their defaults, in the file's order.
const Json& DEFAULT_CONFIG();

}  // namespace tervalo
