#include "dienst/eindpunten.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "kern/instellingen.h"
#include "dienst/meting.h"
#include "dienst/vraag.h"
#include "dienst/zone.h"
#include "plaatsen/plaatsen.h"
#include "kern/berekening.h"
#include "kern/gebeden.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr const char* GEEN_OPSLAG = "no-store";
constexpr int ZOEK_MAX_AGE = 300;
constexpr int MOSKEE_MAX_AGE = 3600;  // a mosque's table may be reloaded any time
constexpr int DAG = 86400;

std::int64_t vloer_deling(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Antwoord gelukt(Json data, Eindpunt e, std::string cache) {
  Antwoord a;
  a.eindpunt = e;
  a.cache = std::move(cache);
  Json j = Json::object();
  j["success"] = true;
  j["data"] = std::move(data);
  a.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Antwoord mislukt(unsigned status, std::string_view reden, Eindpunt e) {
  Antwoord a = fout_antwoord(status, reden);
  a.eindpunt = e;
  return a;
}

std::string max_age(std::int64_t n) {
  if (n < 0) n = 0;
  return "public, max-age=" + std::to_string(n);
}

// The date in zone at epoch second t, and the seconds left of that day.
struct LokaleDag {
  Datum datum;
  std::int64_t rest;
};
LokaleDag lokale_dag(const Tijdzone& zone, std::int64_t t) {
  const std::int64_t lokaal = t + zone.verschuiving(t).value_or(0);
  const std::int64_t dag = vloer_deling(lokaal, DAG);
  return {Datum{sys_days{days{dag}}}, (dag + 1) * DAG - lokaal};
}

// The zone of the place nearest to (lat, lng); the service's own when the
// gazetteer knows no place or the place's zone is unknown.
IanaZone zone_bij(double lat, double lng) {
  if (const auto plaats = dichtstbij(lat, lng))
    if (auto zone = zone_van(plaats->tijdzone)) return *zone;
  return eigen_zone();
}

Json dag_object(const Datum& d, const Tijden& t) {
  Json dag = Json::object();
  dag["date"] = datum_tekst(d);
  for (const char* k : VOLGORDE)
    if (const auto it = t.find(k); it != t.end()) dag[k] = it->second;
  return dag;
}

// A coordinate parameter: present, a number, within [-grens, grens].
std::variant<double, std::string> coordinaat(const Vraag& v, const char* naam, double grens) {
  const auto tekst = v.parameter(naam);
  if (!tekst || tekst->empty()) return std::string("parameter '") + naam + "' ontbreekt";
  const auto x = lees_getal(*tekst);
  if (!x) return std::string("parameter '") + naam + "' is geen getal";
  if (std::fabs(*x) > grens) {
    return std::string(naam) + " moet tussen " + (grens == 90 ? "-90 en 90" : "-180 en 180") +
           " liggen";
  }
  return *x;
}

// An angle of "custom": absent gives the widget's default; else a number
// strictly between 0 and 90.
std::variant<double, std::string> hoek(const Vraag& v, const char* naam, double standaard) {
  const auto tekst = v.parameter(naam);
  if (!tekst || tekst->empty()) return standaard;
  const auto x = lees_getal(*tekst);
  if (!x) return std::string("parameter '") + naam + "' is geen getal";
  if (!(*x > 0 && *x < 90)) return std::string(naam) + " moet tussen 0 en 90 graden liggen";
  return *x;
}

Antwoord salaat(const Vraag& v, const Omgeving& o, std::int64_t nu) {
  constexpr auto E = Eindpunt::salaat;
  const auto bron = v.parameter("source");
  if (!bron || bron->empty()) return mislukt(400, "parameter 'source' ontbreekt", E);
  const bool mawaqit = *bron == "mawaqit";
  const bool custom = *bron == "custom";
  if (!mawaqit && !custom && *bron != "zarvo" && *bron != "awqati" && *bron != "diyanet")
    return mislukt(400, "onbekende bron", E);

  const auto lat = coordinaat(v, "lat", 90);
  if (const auto* f = std::get_if<std::string>(&lat)) return mislukt(400, *f, E);
  const auto lng = coordinaat(v, "lng", 180);
  if (const auto* f = std::get_if<std::string>(&lng)) return mislukt(400, *f, E);

  std::optional<Datum> datum;
  if (const auto tekst = v.parameter("date")) {
    datum = lees_datum(*tekst);
    if (!datum) return mislukt(400, "datum moet de vorm JJJJ-MM-DD hebben", E);
    if (!datum->ok()) return mislukt(400, "die datum bestaat niet", E);
  }

  if (mawaqit) {
    const auto slug = v.parameter("mosque");
    if (!slug || slug->empty()) return mislukt(400, "parameter 'mosque' ontbreekt", E);
    const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
    const Moskee* m = set ? set->vind(*slug) : nullptr;
    if (!m) return mislukt(404, "onbekende moskee", E);
    // "Today" and the day's end in the mosque's own clock.
    const Json& details = m->details();
    const auto mlat = details.find("lat"), mlng = details.find("lng");
    const IanaZone zone = (mlat != details.end() && mlng != details.end() && mlat->is_number() &&
                           mlng->is_number())
                              ? zone_bij(mlat->get<double>(), mlng->get<double>())
                              : eigen_zone();
    const LokaleDag vandaag = lokale_dag(zone, nu);
    const Datum d = datum.value_or(vandaag.datum);
    const Tijden t = m->dag(d);
    if (t.empty()) return mislukt(404, "geen tijden van deze moskee voor die datum", E);
    const std::int64_t n = datum && sys_days{*datum} != sys_days{vandaag.datum}
                               ? MOSKEE_MAX_AGE
                               : std::min<std::int64_t>(vandaag.rest, MOSKEE_MAX_AGE);
    return gelukt(Json::array({dag_object(d, t)}), E, max_age(n));
  }

  Json instellingen = Json::object();
  instellingen[sleutel::METHODE] = std::string(*bron);
  if (custom) {
    const auto fajr = hoek(v, "fajr_angle", instelling::FAJR_ANGLE.standaard);
    if (const auto* f = std::get_if<std::string>(&fajr)) return mislukt(400, *f, E);
    const auto isha = hoek(v, "isha_angle", instelling::ISHA_ANGLE.standaard);
    if (const auto* f = std::get_if<std::string>(&isha)) return mislukt(400, *f, E);
    instellingen[sleutel::FAJR_ANGLE] = std::get<double>(fajr);
    instellingen[sleutel::ISHA_ANGLE] = std::get<double>(isha);
  }
  const auto parameters = bron_parameters(instellingen);
  if (!parameters) return mislukt(400, "onbekende bron", E);

  const double la = std::get<double>(lat), ln = std::get<double>(lng);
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
  if (!q) return mislukt(400, "parameter 'q' ontbreekt", E);
  Json data = Json::array();
  if (const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr)
    for (const Moskee* m : set->zoek(*q, 50)) data.push_back(m->item());
  return gelukt(std::move(data), E, max_age(ZOEK_MAX_AGE));
}

Antwoord details(std::string_view slug, const Omgeving& o) {
  constexpr auto E = Eindpunt::masaajid_detail;
  if (slug == "." || slug == ".." || slug.find('/') != std::string_view::npos)
    return mislukt(400, "ongeldige naam van een moskee", E);
  const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
  const Moskee* m = set ? set->vind(slug) : nullptr;
  if (!m) return mislukt(404, "onbekende moskee", E);
  return gelukt(m->details(), E, max_age(ZOEK_MAX_AGE));
}

std::string iso_tijd(std::int64_t t) {
  const sys_seconds s{seconds{t}};
  const auto dag = floor<days>(s);
  const hh_mm_ss<seconds> tijd{s - dag};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02dZ", datum_tekst(Datum{dag}).c_str(),
                static_cast<int>(tijd.hours().count()), static_cast<int>(tijd.minutes().count()),
                static_cast<int>(tijd.seconds().count()));
  return buf;
}

Antwoord gezondheid(const Omgeving& o) {
  Json data = Json::object();
  const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
  data["mosques"] = set ? set->moskeeen.size() : 0;
  const std::int64_t goed = o.moskeeen ? o.moskeeen->laatste_goede() : 0;
  data["last_good_reload"] = goed ? Json(iso_tijd(goed)) : Json(nullptr);
  return gelukt(std::move(data), Eindpunt::healthz, GEEN_OPSLAG);
}

Antwoord behandel_vraag(std::string_view methode, std::string_view doel, const Omgeving& o) {
  const auto gelezen = lees_vraag(doel);
  if (const auto* f = std::get_if<Fout>(&gelezen)) return fout_antwoord(400, f->reden);
  const Vraag& v = std::get<Vraag>(gelezen);
  const auto& s = v.segmenten;

  Eindpunt e = Eindpunt::overig;
  if (s.size() == 3 && s[0] == "api" && s[1] == "v1" && s[2] == "salaat") e = Eindpunt::salaat;
  else if (s.size() == 3 && s[0] == "api" && s[1] == "v1" && s[2] == "masaajid")
    e = Eindpunt::masaajid;
  else if (s.size() == 4 && s[0] == "api" && s[1] == "v1" && s[2] == "masaajid")
    e = Eindpunt::masaajid_detail;
  else if (s.size() == 1 && s[0] == "healthz") e = Eindpunt::healthz;
  else if (s.size() == 1 && s[0] == "metrics" && o.meting) e = Eindpunt::metrics;
  if (e == Eindpunt::overig) return fout_antwoord(404, "onbekend pad");

  if (methode != "GET") {
    Antwoord a = mislukt(405, "alleen GET", e);
    a.alleen_get = true;
    return a;
  }
  const std::int64_t nu = o.nu ? o.nu()
                               : duration_cast<seconds>(system_clock::now().time_since_epoch())
                                     .count();
  switch (e) {
    case Eindpunt::salaat: return salaat(v, o, nu);
    case Eindpunt::masaajid: return zoek(v, o);
    case Eindpunt::masaajid_detail: return details(s[3], o);
    case Eindpunt::healthz: return gezondheid(o);
    case Eindpunt::metrics: {
      Antwoord a;
      a.eindpunt = e;
      a.body = o.meting->prometheus_tekst(o.moskeeen);
      a.content_type = "text/plain; version=0.0.4; charset=utf-8";
      a.cache = GEEN_OPSLAG;
      return a;
    }
    case Eindpunt::overig: break;
  }
  return fout_antwoord(404, "onbekend pad");
}

}  // namespace

const char* naam(Eindpunt e) {
  switch (e) {
    case Eindpunt::salaat: return "salaat";
    case Eindpunt::masaajid: return "masaajid";
    case Eindpunt::masaajid_detail: return "masaajid_detail";
    case Eindpunt::healthz: return "healthz";
    case Eindpunt::metrics: return "metrics";
    case Eindpunt::overig: break;
  }
  return "overig";
}

Antwoord fout_antwoord(unsigned status, std::string_view reden) {
  Antwoord a;
  a.status = status;
  a.cache = GEEN_OPSLAG;
  Json j = Json::object();
  j["success"] = false;
  j["error"] = std::string(reden);
  a.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Antwoord behandel(std::string_view methode, std::string_view doel, const Omgeving& o) {
  try {
    return behandel_vraag(methode, doel, o);
  } catch (const std::bad_alloc&) {
    return fout_antwoord(503, "even geen geheugen; probeer het zo weer");
  } catch (const std::exception&) {
    // A fault of the service itself, never of what the client sent.
    return fout_antwoord(500, "interne fout");
  }
}

}  // namespace tervalo::dienst
