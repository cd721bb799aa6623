#include "dienst/eindpunten.h"

#include <chrono>
#include <cmath>
#include <exception>

#include "kern/instellingen.h"
#include "dienst/ics.h"
#include "dienst/meting.h"
#include "dienst/paginas.h"
#include "dienst/vraag.h"
#include "dienst/zone.h"
#include "plaatsen/plaatsen.h"
#include "kern/berekening.h"
#include "kern/bronnen.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr const char* GEEN_OPSLAG = "no-store";
constexpr int ZOEK_MAX_AGE = 300;
constexpr int MOSKEE_MAX_AGE = 3600;  // a mosque's table may be reloaded any time
constexpr int DAG = 86400;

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

// The parameters of a computed source with the request's angles (those of
// "custom"; absent: the widget's defaults); the reason of a 400 else.
std::variant<BronParameters, std::string> parameters_van(const Vraag& v, const Bron& soort) {
  double fajr_hoek = instelling::FAJR_ANGLE.standaard;
  double isha_hoek = instelling::ISHA_ANGLE.standaard;
  if (soort.hoeken) {
    const auto fajr = hoek(v, "fajr_angle", fajr_hoek);
    if (const auto* f = std::get_if<std::string>(&fajr)) return *f;
    const auto isha = hoek(v, "isha_angle", isha_hoek);
    if (const auto* f = std::get_if<std::string>(&isha)) return *f;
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

  const auto lat = coordinaat(v, "lat", 90);
  if (const auto* f = std::get_if<std::string>(&lat)) return mislukt(400, *f, E);
  const auto lng = coordinaat(v, "lng", 180);
  if (const auto* f = std::get_if<std::string>(&lng)) return mislukt(400, *f, E);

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
    const Moskee* m = set ? set->vind(*slug) : nullptr;
    if (!m) return mislukt(404, "onbekende moskee", E);
    // "Today" and the day's end in the mosque's own clock.
    const IanaZone zone = moskee_zone(*m);
    const LokaleDag vandaag = lokale_dag(zone, nu);
    const Datum d = datum.value_or(vandaag.datum);
    const auto dag = m->dag(d);
    if (!dag) return mislukt(404, "geen tijden van deze moskee voor die datum", E);
    const Tijden t = tijden_van(*dag);
    const std::int64_t n = datum && sys_days{*datum} != sys_days{vandaag.datum}
                               ? MOSKEE_MAX_AGE
                               : std::min<std::int64_t>(vandaag.rest, MOSKEE_MAX_AGE);
    return gelukt(Json::array({dag_object(d, t)}), E, max_age(n));
  }

  const auto gelezen = parameters_van(v, *soort);
  if (const auto* f = std::get_if<std::string>(&gelezen)) return mislukt(400, *f, E);
  const BronParameters* parameters = &std::get<BronParameters>(gelezen);

  const double la = std::get<double>(lat), ln = std::get<double>(lng);
  const IanaZone zone = zone_bij(la, ln);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const Datum d = datum.value_or(vandaag.datum);
  const Tijden t = bereken_tijden(la, ln, d, *parameters, zone);
  // Without a date the answer changes at the place's midnight; a given
  // date's answer does not change.
  return gelukt(Json::array({dag_object(d, t)}), E, max_age(datum ? DAG : vandaag.rest));
}

// The calendar feed of a place: a computed source's five prayers for 60
// days from today, in the place's zone.
Antwoord plaats_ics(const Vraag& v, std::int64_t nu) {
  constexpr auto E = Eindpunt::ics;
  constexpr int DAGEN = 60;
  const auto bron = v.parameter("source");
  if (!bron || bron->empty()) return mislukt(400, "parameter 'source' ontbreekt", E);
  const Bron* soort = bron_van(*bron);
  if (!soort) return mislukt(400, "onbekende bron", E);
  if (!soort->berekend)
    return mislukt(400, "de agenda van een moskee staat op /moskee/{naam}/gebedstijden.ics", E);
  const auto lat = coordinaat(v, "lat", 90);
  if (const auto* f = std::get_if<std::string>(&lat)) return mislukt(400, *f, E);
  const auto lng = coordinaat(v, "lng", 180);
  if (const auto* f = std::get_if<std::string>(&lng)) return mislukt(400, *f, E);
  const auto gelezen = parameters_van(v, *soort);
  if (const auto* f = std::get_if<std::string>(&gelezen)) return mislukt(400, *f, E);
  const auto herinnering = lees_herinnering(v);
  if (!herinnering) return mislukt(400, "herinnering moet 0 tot 1440 minuten zijn", E);

  const double la = std::get<double>(lat), ln = std::get<double>(lng);
  const IanaZone zone = zone_bij(la, ln);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  // A stable UID for this place and source that does not spell out where it is.
  std::uint64_t h = 1469598103934665603ull;
  for (const std::string_view deel : {v.parameter("source").value_or(""), v.parameter("lat").value_or(""),
                                      v.parameter("lng").value_or(""), v.parameter("fajr_angle").value_or(""),
                                      v.parameter("isha_angle").value_or("")}) {
    for (const char c : deel) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  }
  char plaats[24];
  std::snprintf(plaats, sizeof plaats, "%016llx", static_cast<unsigned long long>(h));

  IcsAgenda agenda;
  agenda.naam = "Gebedstijden (" + std::string(soort->label) + ")";
  agenda.stempel = sys_days{vandaag.datum}.time_since_epoch().count() * DAG;
  agenda.herinnering = *herinnering;
  for (int i = 0; i < DAGEN; ++i) {
    const Datum d{sys_days{vandaag.datum} + days{i}};
    const Tijden t = bereken_tijden(la, ln, d, std::get<BronParameters>(gelezen), zone);
    char code[16];
    std::snprintf(code, sizeof code, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    // The day's rule past midnight (kern/dag.h) places an Isha after midnight.
    for (const TijdMoment& tm : momenten_van(dag_tijden(t, d)).tijden) {
      if (!is_gebed(tm.tijd)) continue;
      IcsGebeurtenis g;
      g.uid = std::string(soort->id) + "-" + plaats + "-" + code + "-" + sleutel_van(tm.tijd) + "@tervalo";
      g.begin = epoch_van(zone, tm.begin);
      g.eind = g.begin + 15 * 60;
      g.titel = label_van(tm.tijd);
      agenda.gebeurtenissen.push_back(std::move(g));
    }
  }
  return ics_antwoord(ics_agenda(agenda), E, std::min<std::int64_t>(vandaag.rest, MOSKEE_MAX_AGE));
}

// The members' pages, feeds and files under /moskee/{slug}, and / itself.
Antwoord pagina_vraag(const Vraag& v, const Omgeving& o, std::int64_t nu) {
  const auto& s = v.segmenten;
  const MoskeeSetPtr set = o.moskeeen ? o.moskeeen->huidig() : nullptr;
  if (s.empty()) return startpagina(v, set.get());
  const Moskee* m = set && geldige_slug(s[1]) ? set->vind(s[1]) : nullptr;
  if (!m) return fout_pagina(404, "Onbekende moskee", "Deze dienst kent geen moskee met die naam.");
  if (s.size() == 2) return moskee_pagina(*m, v, nu);
  if (s[2] == "scherm") return scherm_pagina(*m, nu);
  if (s[2] == "gebedstijden.ics") return moskee_ics(*m, v, nu);
  return maand_csv(*m, s[2], nu);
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
  else if (s.size() == 3 && s[0] == "api" && s[1] == "v1" && s[2] == "gebedstijden.ics") e = Eindpunt::ics;
  else if (s.empty() || (s.size() == 2 && s[0] == "moskee")) e = Eindpunt::pagina;
  else if (s.size() == 3 && s[0] == "moskee" && s[2] == "scherm") e = Eindpunt::scherm;
  else if (s.size() == 3 && s[0] == "moskee" && s[2] == "gebedstijden.ics") e = Eindpunt::ics;
  else if (s.size() == 3 && s[0] == "moskee") e = Eindpunt::csv;
  else if (s.size() == 2 && s[0] == "static") e = Eindpunt::statisch;
  else if (!s.empty() && s[0] == "moskee") return fout_pagina(404, "Onbekende pagina", "Deze pagina bestaat niet.");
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
    case Eindpunt::ics:
      if (s[0] == "api") return plaats_ics(v, nu);
      return pagina_vraag(v, o, nu);
    case Eindpunt::pagina:
    case Eindpunt::scherm:
    case Eindpunt::csv: {
      Antwoord a = pagina_vraag(v, o, nu);
      if (a.status == 200) a.eindpunt = e;
      return a;
    }
    case Eindpunt::statisch: return statisch(s[1]);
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
    case Eindpunt::pagina: return "pagina";
    case Eindpunt::scherm: return "scherm";
    case Eindpunt::ics: return "ics";
    case Eindpunt::csv: return "csv";
    case Eindpunt::statisch: return "statisch";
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

std::string etag_van(std::string_view body) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
  return buf;
}

namespace {

// Whether If-None-Match names `etag` (a list, weak forms, or "*").
bool komt_overeen(std::string_view als_niet, std::string_view etag) {
  while (!als_niet.empty()) {
    const auto komma = als_niet.find(',');
    std::string_view deel = als_niet.substr(0, komma);
    while (!deel.empty() && (deel.front() == ' ' || deel.front() == '\t')) deel.remove_prefix(1);
    while (!deel.empty() && (deel.back() == ' ' || deel.back() == '\t')) deel.remove_suffix(1);
    if (deel.substr(0, 2) == "W/") deel.remove_prefix(2);
    if (deel == "*" || deel == etag) return true;
    if (komma == std::string_view::npos) break;
    als_niet.remove_prefix(komma + 1);
  }
  return false;
}

}  // namespace

Antwoord behandel(std::string_view methode, std::string_view doel, const Omgeving& o, std::string_view als_niet) {
  try {
    Antwoord a = behandel_vraag(methode, doel, o);
    if (a.etag && a.status == 200) {
      std::string etag = a.etag_waarde.empty() ? etag_van(a.body) : std::move(a.etag_waarde);
      if (!als_niet.empty() && komt_overeen(als_niet, etag)) {
        a.status = 304;
        a.body.clear();
      }
      a.koppen.emplace_back("ETag", std::move(etag));
    }
    return a;
  } catch (const std::bad_alloc&) {
    return fout_antwoord(503, "even geen geheugen; probeer het zo weer");
  } catch (const std::exception&) {
    // A fault of the service itself, never of what the client sent.
    return fout_antwoord(500, "interne fout");
  }
}

}  // namespace tervalo::dienst
