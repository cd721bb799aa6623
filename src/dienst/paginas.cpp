#include "dienst/paginas.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "dienst/statisch.h"
#include "kern/dag.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr std::int64_t DAG = 86400;
constexpr std::int64_t UUR = 3600;
constexpr int ZOEK_MAX_AGE = 300;
constexpr int VOORAF = 7;          // days of the feed before today
constexpr int FEED_DAGEN = 366;    // at most this far ahead
constexpr int STANDAARD_DUUR = 15; // minutes of an event without iqamah

constexpr std::array<const char*, 12> MAANDEN = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                                 "juli",    "augustus", "september", "oktober", "november", "december"};
constexpr std::array<const char*, 7> DAGEN = {"maandag", "dinsdag", "woensdag", "donderdag",
                                              "vrijdag", "zaterdag", "zondag"};
constexpr std::array<const char*, 7> DAGEN_KORT = {"ma", "di", "wo", "do", "vr", "za", "zo"};

std::string max_age(std::int64_t n) { return "public, max-age=" + std::to_string(std::max<std::int64_t>(n, 0)); }

std::string tekst_lid(const Json& d, const char* lid) {
  const auto it = d.find(lid);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string lange_datum(const Datum& d) {
  return std::string(DAGEN[static_cast<std::size_t>(weekdag(d))]) + " " + std::to_string(static_cast<unsigned>(d.day())) +
         " " + MAANDEN[static_cast<unsigned>(d.month()) - 1] + " " + std::to_string(static_cast<int>(d.year()));
}

std::string maand_tekst(year_month m) {
  return std::string(MAANDEN[static_cast<unsigned>(m.month()) - 1]) + " " + std::to_string(static_cast<int>(m.year()));
}

std::string maand_code(year_month m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u", static_cast<int>(m.year()), static_cast<unsigned>(m.month()));
  return buf;
}

// "2027-01": a month of the years 1 to 9999; nothing for anything else.
std::optional<year_month> lees_maand(std::string_view t) {
  if (t.size() != 7 || t[4] != '-') return std::nullopt;
  int j = 0, m = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    (i < 4 ? j : m) = (i < 4 ? j : m) * 10 + (t[i] - '0');
  }
  if (j < 1 || m < 1 || m > 12) return std::nullopt;
  return year{j} / month{static_cast<unsigned>(m)};
}

std::string iqamah_tekst(int m) { return m < 0 ? std::string() : tijd_tekst(m % 1440); }

// The start of a page, its <main> opened.
std::string kop(std::string_view titel, std::string_view script, std::string_view body_klasse = {},
                std::string_view main_attributen = {}) {
  std::string h;
  h.reserve(8192);
  h += "<!doctype html>\n<html lang=\"nl\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  h += html_tekst(titel);
  h += "</title>\n<link rel=\"icon\" href=\"/static/icoon.svg\" type=\"image/svg+xml\">\n"
       "<link rel=\"stylesheet\" href=\"/static/tervalo.css\">\n";
  if (!script.empty()) {
    h += "<script src=\"/static/";
    h += script;
    h += "\" defer></script>\n";
  }
  h += "</head>\n<body";
  if (!body_klasse.empty()) {
    h += " class=\"";
    h += body_klasse;
    h += '"';
  }
  h += ">\n<main";
  h += main_attributen;
  h += ">\n";
  return h;
}

constexpr std::string_view VOET = "</main>\n</body>\n</html>\n";

Antwoord pagina(unsigned status, std::string body, Eindpunt e, std::string cache) {
  Antwoord a;
  a.status = status;
  a.eindpunt = e;
  a.body = std::move(body);
  a.content_type = "text/html; charset=utf-8";
  a.cache = std::move(cache);
  a.koppen = {{"Content-Security-Policy", CSP}, {"X-Content-Type-Options", "nosniff"}};
  a.etag = status == 200;
  return a;
}

bool is_gebed(std::size_t i) { return TIJD_SOORTEN[i].gebed; }

// A day's times with their moments (momenten_van: an Isha past midnight on
// the night after that date's Maghrib) in epoch seconds of the mosque's zone.
struct DagEpoch {
  DagTijden rij;
  std::array<std::int64_t, AANTAL_TIJDEN> begin{};   // epoch s; 0 where none
  std::array<std::int64_t, AANTAL_TIJDEN> iqamah{};  // epoch s; 0 where none
};

std::optional<DagEpoch> momenten(const Moskee& m, const Tijdzone& zone, const Datum& d) {
  const auto rij = m.dag(d);
  if (!rij) return std::nullopt;
  DagEpoch uit{*rij, {}, {}};
  for (const TijdMoment& t : momenten_van(*rij).tijden) {
    uit.begin[index_van(t.tijd)] = epoch_van(zone, t.begin);
    if (t.iqamah) uit.iqamah[index_van(t.tijd)] = epoch_van(zone, *t.iqamah);
  }
  return uit;
}

// The next prayer after `nu` of the day; none after its Isha.
std::optional<std::size_t> volgende(const DagEpoch& d, std::int64_t nu) {
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i)
    if (is_gebed(i) && d.begin[i] > nu) return i;
  return std::nullopt;
}

std::string jumua_van(const Moskee& m) {
  const std::string j = tekst_lid(m.details(), "jumua");
  return j.size() == 5 && lees_tijd(j) ? j : std::string();
}

}  // namespace

std::string html_tekst(std::string_view t) {
  std::string uit;
  uit.reserve(t.size() + 16);
  for (const char c : t) {
    switch (c) {
      case '&': uit += "&amp;"; break;
      case '<': uit += "&lt;"; break;
      case '>': uit += "&gt;"; break;
      case '"': uit += "&quot;"; break;
      case '\'': uit += "&#39;"; break;
      default: uit += c;
    }
  }
  return uit;
}

IanaZone moskee_zone(const Moskee& m) {
  const Json& details = m.details();
  const auto lat = details.find("lat"), lng = details.find("lng");
  if (lat != details.end() && lng != details.end() && lat->is_number() && lng->is_number())
    return zone_bij(lat->get<double>(), lng->get<double>());
  return eigen_zone();
}

Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg) {
  std::string h = kop(titel, {});
  h += "<p class=\"terug\"><a href=\"/\">Alle moskeeën</a></p>\n<div class=\"fout\">\n<h1>";
  h += html_tekst(titel);
  h += "</h1>\n<p>";
  h += html_tekst(uitleg);
  h += "</p>\n</div>\n";
  h += VOET;
  Antwoord a = pagina(status, std::move(h), Eindpunt::pagina, "no-store");
  return a;
}

Antwoord startpagina(const Vraag& v, const MoskeeSet* set) {
  const std::string q(v.parameter("q").value_or(""));
  std::string h = kop("Gebedstijden van de moskeeën", {});
  h += "<h1>Gebedstijden van de moskeeën</h1>\n"
       "<form class=\"zoek\" method=\"get\" action=\"/\" role=\"search\">\n"
       "<label for=\"q\" hidden>Zoek een moskee</label>\n"
       "<input id=\"q\" type=\"search\" name=\"q\" placeholder=\"Naam of plaats\" value=\"";
  h += html_tekst(q);
  h += "\">\n<button type=\"submit\">Zoeken</button>\n</form>\n";
  std::vector<const Moskee*> lijst;
  if (set) {
    if (q.empty()) {
      for (const auto& m : set->moskeeen) lijst.push_back(&m);
    } else {
      lijst = set->zoek(q, 50);
    }
  }
  if (lijst.empty()) {
    h += q.empty() ? "<p>Deze dienst heeft nog geen moskeeën.</p>\n" : "<p>Geen moskee gevonden.</p>\n";
  } else {
    h += "<ul class=\"moskeeen\">\n";
    for (const Moskee* m : lijst) {
      h += "<li><a href=\"/moskee/";
      h += html_tekst(m->slug());
      h += "\">";
      h += html_tekst(tekst_lid(m->details(), "name"));
      h += "</a>";
      if (const std::string stad = tekst_lid(m->details(), "city"); !stad.empty()) {
        h += ", ";
        h += html_tekst(stad);
      }
      h += "</li>\n";
    }
    h += "</ul>\n";
  }
  h += VOET;
  return pagina(200, std::move(h), Eindpunt::pagina, max_age(ZOEK_MAX_AGE));
}

Antwoord moskee_pagina(const Moskee& m, const Vraag& v, std::int64_t nu) {
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  year_month maand = vandaag.datum.year() / vandaag.datum.month();
  if (const auto t = v.parameter("maand")) {
    const auto gelezen = lees_maand(*t);
    if (!gelezen)
      return fout_pagina(400, "Ongeldige maand", "Geef de maand als JJJJ-MM, bijvoorbeeld ?maand=2027-01.");
    maand = *gelezen;
  }
  const std::string naam = tekst_lid(m.details(), "name");
  const std::string stad = tekst_lid(m.details(), "city");
  const std::string slug = html_tekst(m.slug());
  std::int64_t geldig = std::min<std::int64_t>(vandaag.rest, UUR);

  std::string h = kop(naam + " – gebedstijden", "pagina.js");
  h += "<p class=\"terug\"><a href=\"/\">Alle moskeeën</a></p>\n<h1>";
  h += html_tekst(naam);
  h += "</h1>\n";
  if (!stad.empty()) h += "<p class=\"plaats\">" + html_tekst(stad) + "</p>\n";

  h += "<section class=\"vandaag\">\n<h2>Vandaag, " + lange_datum(vandaag.datum) + "</h2>\n";
  const auto dag = momenten(m, zone, vandaag.datum);
  if (!dag) {
    h += "<p>Geen tijden van deze moskee voor vandaag.</p>\n";
  } else {
    const auto vlg = volgende(*dag, nu);
    const bool iqamah = m.heeft_iqamah();
    h += "<table class=\"dag\">\n<thead><tr><th scope=\"col\">Gebed</th><th scope=\"col\">Begin</th>";
    if (iqamah) h += "<th scope=\"col\">Iqamah</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      if (dag->rij.begin[i] < 0) continue;
      h += vlg && *vlg == i ? "<tr class=\"volgende\">" : "<tr>";
      h += "<th scope=\"row\">";
      h += GEBEDEN[i].label;
      h += "</th><td>" + tijd_tekst(dag->rij.begin[i]) + "</td>";
      if (iqamah) h += "<td>" + iqamah_tekst(dag->rij.iqamah[i]) + "</td>";
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
    std::optional<std::pair<std::string, std::int64_t>> doel;
    if (vlg) {
      doel = {{GEBEDEN[*vlg].label, dag->begin[*vlg]}};
      h += "<p>Volgende gebed: <strong>" + std::string(GEBEDEN[*vlg].label) + "</strong> om " +
           tijd_tekst(dag->rij.begin[*vlg]);
    } else if (const auto morgen = momenten(m, zone, Datum{sys_days{vandaag.datum} + days{1}});
               morgen && morgen->begin[index_van(Tijd::fajr)] > 0) {
      doel = {{label_van(Tijd::fajr), morgen->begin[index_van(Tijd::fajr)]}};
      h += "<p>Volgende gebed: <strong>" + std::string(label_van(Tijd::fajr)) + "</strong> morgen om " +
           tijd_tekst(morgen->rij.begin[index_van(Tijd::fajr)]);
    }
    if (doel) {
      h += " <span class=\"aftellen\" id=\"aftellen\" data-tot=\"" + std::to_string(doel->second) + "\"></span></p>\n";
      geldig = std::min(geldig, doel->second - nu);
    }
  }
  if (const std::string jumua = jumua_van(m); !jumua.empty())
    h += "<p>Vrijdaggebed: " + jumua + "</p>\n";
  h += "</section>\n";

  const year_month vorige = maand - months{1}, volgende_maand = maand + months{1};
  h += "<section class=\"maand\">\n<h2>" + maand_tekst(maand) + "</h2>\n<nav class=\"maanden\">";
  h += "<a rel=\"prev\" href=\"/moskee/" + slug + "?maand=" + maand_code(vorige) + "\">← " + maand_tekst(vorige) + "</a>";
  h += "<a rel=\"next\" href=\"/moskee/" + slug + "?maand=" + maand_code(volgende_maand) + "\">" +
       maand_tekst(volgende_maand) + " →</a></nav>\n";
  std::string rijen;
  const unsigned laatste_dag = static_cast<unsigned>((maand / last).day());
  for (unsigned d = 1; d <= laatste_dag; ++d) {
    const Datum datum = maand / day{d};
    const auto rij = m.dag(datum);
    if (!rij) continue;
    rijen += sys_days{datum} == sys_days{vandaag.datum} ? "<tr class=\"vandaag\">" : "<tr>";
    rijen += "<td>" + std::string(DAGEN_KORT[static_cast<std::size_t>(weekdag(datum))]) + " " + std::to_string(d) + "</td>";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      rijen += "<td>";
      if (rij->begin[i] >= 0) rijen += tijd_tekst(rij->begin[i]);
      if (rij->iqamah[i] >= 0) rijen += "<span class=\"iq\">" + iqamah_tekst(rij->iqamah[i]) + "</span>";
      rijen += "</td>";
    }
    rijen += "</tr>\n";
  }
  if (rijen.empty()) {
    h += "<p>Geen tijden van deze moskee voor " + maand_tekst(maand) + ".</p>\n";
  } else {
    h += "<table class=\"maand\">\n<thead><tr><th scope=\"col\">Dag</th>";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) h += "<th scope=\"col\">" + std::string(GEBEDEN[i].label) + "</th>";
    h += "</tr></thead>\n<tbody>\n" + rijen + "</tbody>\n</table>\n";
    if (m.heeft_iqamah()) h += "<p class=\"uitleg\">Onder een tijd: de iqamah.</p>\n";
  }
  h += "</section>\n<p class=\"links\">";
  h += "<a href=\"/moskee/" + slug + "/gebedstijden.ics\">Agenda om je op te abonneren (iCalendar)</a>";
  if (!rijen.empty())
    h += "<a href=\"/moskee/" + slug + "/" + maand_code(maand) + ".csv\">" + maand_tekst(maand) + " als CSV</a>";
  h += "<a href=\"/moskee/" + slug + "/scherm\">Scherm voor de gebedsruimte</a></p>\n";
  h += VOET;
  return pagina(200, std::move(h), Eindpunt::pagina, max_age(geldig));
}

Antwoord scherm_pagina(const Moskee& m, std::int64_t nu) {
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const std::string naam = tekst_lid(m.details(), "name");
  const auto dag = momenten(m, zone, vandaag.datum);
  const auto morgen = momenten(m, zone, Datum{sys_days{vandaag.datum} + days{1}});
  std::string attr = " data-verschuiving=\"" + std::to_string(zone.verschuiving(nu).value_or(0)) + "\" data-einde=\"" +
                     std::to_string(nu + vandaag.rest) + "\"";
  if (morgen && morgen->begin[index_van(Tijd::fajr)] > 0)
    attr += " data-morgen=\"" + std::to_string(morgen->begin[index_van(Tijd::fajr)]) + "\" data-morgen-naam=\"" + label_van(Tijd::fajr) + "\"";
  std::string h = kop(naam + " – scherm", "scherm.js", "scherm", attr);
  h += "<header><h1>" + html_tekst(naam) + "</h1><div class=\"klok\" id=\"klok\"></div></header>\n";
  h += "<p class=\"datum\">" + lange_datum(vandaag.datum) + "</p>\n";
  if (!dag) {
    h += "<p class=\"regel\">Geen tijden van deze moskee voor vandaag.</p>\n";
  } else {
    const bool iqamah = m.heeft_iqamah();
    h += "<table>\n<thead><tr><th scope=\"col\">Gebed</th><th scope=\"col\">Begin</th>";
    if (iqamah) h += "<th scope=\"col\">Iqamah</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      if (dag->rij.begin[i] < 0) continue;
      h += "<tr";
      if (is_gebed(i)) {
        h += " data-naam=\"" + std::string(GEBEDEN[i].label) + "\" data-begin=\"" + std::to_string(dag->begin[i]) + "\"";
        if (dag->iqamah[i] > 0) h += " data-iqamah=\"" + std::to_string(dag->iqamah[i]) + "\"";
      }
      h += "><th scope=\"row\">" + std::string(GEBEDEN[i].label) + "</th><td>" + tijd_tekst(dag->rij.begin[i]) + "</td>";
      if (iqamah) h += "<td>" + iqamah_tekst(dag->rij.iqamah[i]) + "</td>";
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
  }
  h += "<p class=\"regel\" id=\"aftellen\"></p>\n";
  if (const std::string jumua = jumua_van(m); !jumua.empty()) h += "<p class=\"vrijdag\">Vrijdaggebed " + jumua + "</p>\n";
  h += "<p class=\"verbinding\" id=\"verbinding\" hidden>⚠ geen verbinding: de laatste tijden blijven staan</p>\n";
  h += VOET;
  return pagina(200, std::move(h), Eindpunt::scherm, max_age(std::min<std::int64_t>(vandaag.rest, UUR)));
}

std::optional<int> lees_herinnering(const Vraag& v) {
  const auto t = v.parameter("herinnering");
  if (!t) return -1;
  if (t->empty() || t->size() > 4) return std::nullopt;
  int n = 0;
  for (const char c : *t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > 1440) return std::nullopt;
  return n;
}

Antwoord ics_antwoord(std::string tekst, Eindpunt e, std::int64_t geldig) {
  Antwoord a;
  a.eindpunt = e;
  a.body = std::move(tekst);
  a.content_type = "text/calendar; charset=utf-8";
  a.cache = max_age(geldig);
  a.koppen = {{"X-Content-Type-Options", "nosniff"}};
  a.etag = true;
  return a;
}

namespace {

// The feeds made lately: a year's feed is some hundreds of KiB that hundreds
// of calendars ask for, and it changes only with the day, the reminder and a
// new reading of the mosque.
struct GemaakteFeed {
  Moskee moskee;  // the reading it was made of (kept alive, so never mistaken for another)
  std::int32_t dag;
  int herinnering;
  std::shared_ptr<const std::string> tekst;
  std::string etag;
};
constexpr std::size_t MAX_FEEDS = 64;
std::mutex feeds_mutex;
std::vector<GemaakteFeed> feeds;  // the latest last

}  // namespace

Antwoord moskee_ics(const Moskee& m, const Vraag& v, std::int64_t nu) {
  const auto herinnering = lees_herinnering(v);
  if (!herinnering)
    return fout_pagina(400, "Ongeldige herinnering", "Geef de herinnering in minuten voor het gebed, 0 tot 1440.");
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const auto dagnummer = static_cast<std::int32_t>(sys_days{vandaag.datum}.time_since_epoch().count());
  const std::int64_t geldig = std::min<std::int64_t>(vandaag.rest, UUR);
  {
    std::lock_guard<std::mutex> hold(feeds_mutex);
    for (const auto& f : feeds)
      if (f.dag == dagnummer && f.herinnering == *herinnering && f.moskee.zelfde_lezing(m)) {
        Antwoord a = ics_antwoord(*f.tekst, Eindpunt::ics, geldig);
        a.etag_waarde = f.etag;
        return a;
      }
  }
  const sys_days eerste = sys_days{vandaag.datum} - days{VOORAF};
  sys_days laatste = sys_days{vandaag.datum} + days{FEED_DAGEN - 1};
  if (const auto eind = m.laatste()) laatste = std::min(laatste, sys_days{*eind});
  IcsAgenda agenda;
  agenda.naam = tekst_lid(m.details(), "name") + " – gebedstijden";
  agenda.stempel = eerste.time_since_epoch().count() * DAG;
  agenda.herinnering = *herinnering;
  const std::string jumua = jumua_van(m);
  const int jumua_min = jumua.empty() ? -1 : *lees_tijd(jumua);
  for (sys_days d = std::max(eerste, m.eerste() ? sys_days{*m.eerste()} : eerste); d <= laatste; d += days{1}) {
    const Datum datum{d};
    const auto dag = momenten(m, zone, datum);
    if (!dag) continue;
    char code[16];
    std::snprintf(code, sizeof code, "%04d%02u%02u", static_cast<int>(datum.year()), static_cast<unsigned>(datum.month()),
                  static_cast<unsigned>(datum.day()));
    const std::string voor = m.slug() + "-" + code + "-";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      if (!is_gebed(i) || dag->rij.begin[i] < 0) continue;
      IcsGebeurtenis g;
      g.uid = voor + VOLGORDE[i] + "@tervalo";
      g.begin = dag->begin[i];
      g.eind = dag->iqamah[i] > g.begin ? dag->iqamah[i] : g.begin + STANDAARD_DUUR * 60;
      g.titel = GEBEDEN[i].label;
      if (dag->rij.iqamah[i] >= 0) g.beschrijving = "Iqamah " + iqamah_tekst(dag->rij.iqamah[i]);
      agenda.gebeurtenissen.push_back(std::move(g));
    }
    if (jumua_min >= 0 && weekdag(datum) == 4) {
      IcsGebeurtenis g;
      g.uid = voor + "jumua@tervalo";
      g.begin = epoch_van(zone, datum, jumua_min);
      g.eind = g.begin + STANDAARD_DUUR * 60;
      g.titel = "Vrijdaggebed";
      agenda.gebeurtenissen.push_back(std::move(g));
    }
  }
  auto tekst = std::make_shared<const std::string>(ics_agenda(agenda));
  Antwoord a = ics_antwoord(*tekst, Eindpunt::ics, geldig);
  a.etag_waarde = etag_van(*tekst);
  std::lock_guard<std::mutex> hold(feeds_mutex);
  // A feed of another day or an older reading of this mosque is of no more use.
  std::erase_if(feeds, [&](const GemaakteFeed& f) {
    return f.moskee.slug() == m.slug() && (f.dag != dagnummer || !f.moskee.zelfde_lezing(m));
  });
  if (feeds.size() >= MAX_FEEDS) feeds.erase(feeds.begin());
  feeds.push_back({m, dagnummer, *herinnering, std::move(tekst), a.etag_waarde});
  return a;
}

std::string maand_csv_tekst(const Moskee& m, year_month maand) {
  std::string uit = "datum";
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
    uit += ',';
    uit += VOLGORDE[i];
    if (is_gebed(i)) {
      uit += ',';
      uit += VOLGORDE[i];
      uit += " iqamah";
    }
  }
  uit += '\n';
  const unsigned laatste_dag = static_cast<unsigned>((maand / last).day());
  for (unsigned d = 1; d <= laatste_dag; ++d) {
    const Datum datum = maand / day{d};
    const auto rij = m.dag(datum);
    if (!rij) continue;
    uit += datum_tekst(datum);
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      uit += ',';
      if (rij->begin[i] >= 0) uit += tijd_tekst(rij->begin[i]);
      if (is_gebed(i)) {
        uit += ',';
        uit += iqamah_tekst(rij->iqamah[i]);
      }
    }
    uit += '\n';
  }
  return uit;
}

Antwoord maand_csv(const Moskee& m, std::string_view naam, std::int64_t nu) {
  const auto maand = naam.size() == 11 ? lees_maand(naam.substr(0, 7)) : std::nullopt;
  if (!maand) return fout_pagina(404, "Onbekende pagina", "Een maand als CSV heet JJJJ-MM.csv, bijvoorbeeld 2027-01.csv.");
  std::string tekst = maand_csv_tekst(m, *maand);
  if (tekst.find('\n') + 1 == tekst.size())
    return fout_pagina(404, "Geen tijden", "Deze moskee heeft geen tijden voor " + maand_tekst(*maand) + ".");
  Antwoord a;
  a.eindpunt = Eindpunt::csv;
  a.body = std::move(tekst);
  a.content_type = "text/csv; charset=utf-8";
  a.cache = max_age(std::min<std::int64_t>(lokale_dag(moskee_zone(m), nu).rest, UUR));
  a.koppen = {{"Content-Disposition", "attachment; filename=\"" + m.slug() + "-" + maand_code(*maand) + ".csv\""},
              {"X-Content-Type-Options", "nosniff"}};
  a.etag = true;
  return a;
}

Antwoord statisch(std::string_view naam) {
  const StatischBestand* b = statisch_bestand(naam);
  if (!b) return fout_pagina(404, "Onbekend bestand", "Dit bestand bestaat niet.");
  Antwoord a;
  a.eindpunt = Eindpunt::statisch;
  a.body = std::string(b->inhoud);
  a.content_type = std::string(b->content_type);
  a.cache = max_age(UUR);
  a.koppen = {{"X-Content-Type-Options", "nosniff"}};
  a.etag = true;
  return a;
}

}  // namespace tervalo::dienst
