#pragma once
// Every setting of config.json in one place: its key, its default, and the
// typed readers over the untyped record. cfg itself stays an insertion-ordered
// JSON object, so a hand-edited file's extra keys and odd values are written
// back unchanged; the program reads its settings only through these readers.
#include <string>

#include "core/state.h"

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
}  // namespace sleutel

// Defaults that readers need on their own (DEFAULT_CONFIG holds them all).
inline constexpr int FAJR_ANGLE_STANDAARD = 9;
inline constexpr int ISHA_ANGLE_STANDAARD = 12;
inline constexpr int NOTIFY_MIN_STANDAARD = 15;
inline constexpr int POSITIE_STANDAARD = -1;  // -1: the default place
inline constexpr bool AUTOSTART_STANDAARD = true;

// The thirteen settings with their defaults, in the file's order.
const Json& DEFAULT_CONFIG();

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

}  // namespace tervalo
