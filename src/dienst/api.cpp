/*
 * Answers requests for a day's prayer times, the mosque search and details, health and metrics.
 * Parameters are checked one by one, and the first bad one ends the request with a 400 and its
 * reason. The parameter readers return either the value or that reason as a string, so a caller
 * tests for the string before taking the value. Mosque data comes from the set current at the time
 * of the call, and a server without one still answers.
 */
#include "dienst/api.h"

#include <chrono>
#include <cmath>

#include "dienst/antwoord.h"
#include "dienst/kalender.h"
#include "dienst/meting.h"
#include "dienst/moskee.h"
#include "dienst/zone.h"
#include "geschiedenis/volgstatus.h"
#include "kern/gebeden.h"
#include "kern/instellingen.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr int ZOEK_MAX_AGE = 300;
constexpr std::int64_t MOSKEE_MAX_AGE = UUR;  // a mosque's table may be reloaded any time

Json dag_object(const Datum& d, const Tijden& t) {
  Json dag = Json::object();
  dag["date"] = datum_tekst(d);
  // Walking VOLGORDE rather than the map fixes the order of the keys in the answer. A time the day
  // lacks is left out, not written as null.
  for (const char* k : VOLGORDE)
    if (const auto it = t.find(k); it != t.end()) dag[k] = it->second;
  return dag;
}

// The congregation times a mosque's day knows, by the keys of the times in
// the day's order: {"dhuhr": "13:05", …} (iqamah_van: as the clock shows them).
Json iqamah_object(const DagTijden& dag) {
  const Tijden iqamah = iqamah_van(dag);
  Json uit = Json::object();
  for (const char* k : VOLGORDE)
    if (const auto it = iqamah.find(k); it != iqamah.end()) uit[k] = it->second;
  return uit;
}

// An angle of "custom": absent gives the widget's default; else a number
// strictly between 0 and 90.
std::variant<double, std::string> hoek(const Vraag& v, const char* naam, double standaard) {
  const auto tekst = v.parameter(naam);
  // An empty parameter counts as absent, so "fajr_angle=" gives the default and not an error.
  if (!tekst || tekst->empty()) return standaard;
  const auto x = lees_getal(*tekst);
  if (!x) return std::string("parameter '") + naam + "' is geen getal";
  // Both bounds are excluded: 0 and 90 are refused. Written as a negation, the test would refuse
  // NaN too, since comparisons with it are false.
  if (!(*x > 0 && *x < 90)) return std::string(naam) + " moet tussen 0 en 90 graden liggen";
  return *x;
}

std::string iso_tijd(std::int64_t t) {
  const sys_seconds s{seconds{t}};
  // floor, unlike a cast, rounds down before 1970 as well, which keeps the time of day from going
  // negative: -1 gives 1969-12-31T23:59:59Z.
  const auto dag = floor<days>(s);
  const hh_mm_ss<seconds> tijd{s - dag};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02dZ", datum_tekst(Datum{dag}).c_str(),
                static_cast<int>(tijd.hours().count()), static_cast<int>(tijd.minutes().count()),
                static_cast<int>(tijd.seconds().count()));
  return buf;
}

}  // namespace

std::variant<double, std::string> coordinaat(const Vraag& v, const char* naam, double grens) {
  const auto tekst = v.parameter(naam);
  if (!tekst || tekst->empty()) return std::string("parameter '") + naam + "' ontbreekt";
  const auto x = lees_getal(*tekst);
  if (!x) return std::string("parameter '") + naam + "' is geen getal";
  // The bounds themselves are allowed: with grens 90, -90 passes and 90.5 is refused.
  if (std::fabs(*x) > grens) {
    // The text knows two ranges only, so a caller with a grens other than 90 or 180 would report
    // the wrong one.
    return std::string(naam) + " moet tussen " + (grens == 90 ? "-90 en 90" : "-180 en 180") +
           " liggen";
  }
  return *x;
}

std::variant<BronParameters, std::string> parameters_van(const Vraag& v, const Bron& soort) {
  double fajr_hoek = instelling::FAJR_ANGLE.standaard;
  double isha_hoek = instelling::ISHA_ANGLE.standaard;
  // Angles in the request are read only for a source that takes them. For other sources they are
  // ignored, even when malformed, and the defaults are passed on.
  if (soort.hoeken) {
    const auto fajr = hoek(v, "fajr_angle", fajr_hoek);
    if (const auto* f = std::get_if<std::string>(&fajr)) return *f;
    const auto isha = hoek(v, "isha_angle", isha_hoek);
    if (const auto* f = std::get_if<std::string>(&isha)) return *f;
    // Both reasons have been returned above, so these reads find a double and cannot throw.
    fajr_hoek = std::get<double>(fajr);
    isha_hoek = std::get<double>(isha);
  }
  const auto parameters = bron_parameters(soort.id, fajr_hoek, isha_hoek);
  if (!parameters) return std::string("onbekende bron");
  return *parameters;
}

Antwoord salaat(const Vraag& v, const Omgeving& o, std::int64_t nu) {
  constexpr auto E = Eindpunt::salaat;
  const auto bron = v.parameter("source");
  if (!bron || bron->empty()) return mislukt(400, "parameter 'source' ontbreekt", E);
  const Bron* soort = bron_van(*bron);
  if (!soort) return mislukt(400, "onbekende bron", E);

  // The coordinates are checked before the kind of source is looked at, so a request for a mosque
  // needs valid ones too, although that branch does not use them.
  const auto lat = coordinaat(v, "lat", 90);
  if (const auto* f = std::get_if<std::string>(&lat)) return mislukt(400, *f, E);
  const auto lng = coordinaat(v, "lng", 180);
  if (const auto* f = std::get_if<std::string>(&lng)) return mislukt(400, *f, E);

  // Stays empty when no date was given. "Today" can be filled in only once the zone is known, and
  // the cache time depends on whether the date was given.
  std::optional<Datum> datum;
  if (const auto tekst = v.parameter("date")) {
    Datum gelezen{};
    switch (lees_datum(*tekst, gelezen)) {
      case DatumFout::onbekende_vorm: return mislukt(400, "datum moet de vorm JJJJ-MM-DD hebben", E);
      case DatumFout::bestaat_niet: return mislukt(400, "die datum bestaat niet", E);
      case DatumFout::geen: datum = gelezen; break;
    }
  }

  if (soort->moskee) {
    const auto slug = v.parameter("mosque");
    if (!slug || slug->empty()) return mislukt(400, "parameter 'mosque' ontbreekt", E);
    const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
    // m points into the set, so set has to stay in scope for as long as m is used.
    const Moskee* m = set ? set->vind(*slug) : nullptr;
    if (!m) return mislukt(404, "onbekende moskee", E);
    // "Today" and the day's end in the mosque's own clock.
    const IanaZone zone = moskee_zone(*m);
    const LokaleDag vandaag = lokale_dag(zone, nu);
    const Datum d = datum.value_or(vandaag.datum);
    const auto dag = m->dag(d);
    if (!dag) return mislukt(404, "geen tijden van deze moskee voor die datum", E);
    const Tijden t = tijden_van(*dag);
    // A given date other than today may be cached for the full MOSKEE_MAX_AGE. Without a date, or
    // with today's, the answer also ends with the mosque's day: with 600 seconds left it is kept
    // for at most 600.
    const std::int64_t n = datum && sys_days{*datum} != sys_days{vandaag.datum}
                               ? MOSKEE_MAX_AGE
                               : std::min<std::int64_t>(vandaag.rest, MOSKEE_MAX_AGE);
    Json object = dag_object(d, t);
    object["iqamah"] = iqamah_object(*dag);
    // The data is a list even for a single day, here as in the computed answer below.
    return gelukt(Json::array({std::move(object)}), E, max_age(n));
  }

  const auto gelezen = parameters_van(v, *soort);
  if (const auto* f = std::get_if<std::string>(&gelezen)) return mislukt(400, *f, E);
  const BronParameters* parameters = &std::get<BronParameters>(gelezen);

  const double la = std::get<double>(lat), ln = std::get<double>(lng);
  // The date comes from the place's clock, not the server's: at 23:30 UTC a place at UTC+1 already
  // gets the next day.
  const IanaZone zone = zone_bij(la, ln);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const Datum d = datum.value_or(vandaag.datum);
  const Tijden t = bereken_tijden(la, ln, d, *parameters, zone);
  // Without a date the answer changes at the place's midnight; a given
  // date's answer does not change.
  return gelukt(Json::array({dag_object(d, t)}), E, max_age(datum ? DAG : vandaag.rest));
}

Antwoord zoek(const Vraag& v, const Omgeving& o) {
  constexpr auto E = Eindpunt::masaajid;
  const auto q = v.parameter("q");
  // Only a missing q is an error; an empty one goes to the search as it is.
  if (!q) return mislukt(400, "parameter 'q' ontbreekt", E);
  Json data = Json::array();
  // Without a loaded set the answer is a success with an empty list. The search is asked for 50
  // mosques at most.
  if (const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr)
    for (const Moskee* m : set->zoek(*q, 50)) data.push_back(m->item());
  return gelukt(std::move(data), E, max_age(ZOEK_MAX_AGE));
}

Antwoord details(std::string_view slug, const Omgeving& o) {
  constexpr auto E = Eindpunt::masaajid_detail;
  // Names that read as a path are refused with a 400 before the lookup; another name that is not
  // found gives a 404.
  if (slug == "." || slug == ".." || slug.find('/') != std::string_view::npos)
    return mislukt(400, "ongeldige naam van een moskee", E);
  const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
  const Moskee* m = set ? set->vind(slug) : nullptr;
  if (!m) return mislukt(404, "onbekende moskee", E);
  return gelukt(m->details_api(), E, max_age(ZOEK_MAX_AGE));
}

// Answers with success even when no mosque is loaded or folders have problems, so a monitor has to
// read the fields and not only the status. It is never stored, so each request sees the present
// state.
Antwoord gezondheid(const Omgeving& o) {
  Json data = Json::object();
  const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
  data["mosques"] = set ? set->moskeeen.size() : 0;
  const std::int64_t laatste = o.moskeeen ? o.moskeeen->laatste_goede() : 0;
  // Zero stands for no good reading yet and becomes null, not a date in 1970.
  data["last_good_reload"] = laatste ? Json(iso_tijd(laatste)) : Json(nullptr);
  Json problemen = Json::array();
  if (o.moskeeen)
    for (const auto& map : o.moskeeen->mappen_met_probleem()) problemen.push_back(map);
  data["folders_with_problems"] = std::move(problemen);
  // A replica: what its follower (git pull --ff-only) last left in each clone.
  Json volgen = Json::array();
  // A folder without a readable follower status is skipped.
  if (o.moskeeen)
    for (const auto& map : o.moskeeen->mappen())
      if (const auto s = geschiedenis::lees_volgstatus(map)) {
        Json v = Json::object();
        v["folder"] = map.string();
        v["state"] = std::string(s->naam());
        v["ok"] = s->gezond();
        v["time"] = s->tijd > 0 ? Json(iso_tijd(s->tijd)) : Json(nullptr);
        v["serving"] = s->versie;
        v["text"] = s->tekst();
        volgen.push_back(std::move(v));
      }
  // The key appears only when at least one folder has a status, so a reader must allow for its
  // absence.
  if (!volgen.empty()) data["replica"] = std::move(volgen);
  return gelukt(std::move(data), Eindpunt::healthz, GEEN_OPSLAG);
}

// The body is the metrics text itself, without the JSON envelope. o.meting has to be set, as it is
// used without a test, while o.moskeeen is handed on as it is.
Antwoord metrieken(const Omgeving& o) {
  Antwoord a;
  a.eindpunt = Eindpunt::metrics;
  a.body = o.meting->prometheus_tekst(o.moskeeen, o.feeds);
  a.content_type = "text/plain; version=0.0.4; charset=utf-8";
  a.cache = GEEN_OPSLAG;
  return a;
}

}  // namespace tervalo::dienst
