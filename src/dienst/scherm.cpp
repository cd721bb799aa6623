#include "dienst/scherm.h"

#include <exception>
#include <mutex>
#include <unordered_map>

#include "dienst/dag.h"
#include "dienst/html.h"
#include "dienst/moskee.h"
#include "dienst/tekst.h"
#include "dienst/zaal_dag.h"
#include "dienst/zone.h"
#include "kern/gebeden.h"
#include "scherm/namen.h"
#include "scherm/qr.h"
#include "scherm/tijdlijn_json.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

// The screen's input for the days [van, van + aantal) that have a row.
std::vector<scherm::DagInvoer> invoer_van(const Moskee& m, const Tijdzone& zone, const Datum& van, int aantal) {
  std::vector<scherm::DagInvoer> uit;
  for (int i = 0; i < aantal; ++i)
    if (auto d = zaal_dag(m, zone, Datum{sys_days{van} + days{i}})) uit.push_back(std::move(*d));
  return uit;
}

// The days as the page's script reads them (scherm/tijdlijn_json.h), with the
// mosque's texts stripped of control characters and its announcements.
Json scherm_json(const Moskee& m, const std::vector<scherm::SchermDag>& dagen, const scherm::Zaal& zaal) {
  Json j = scherm::dagen_json(dagen, zaal);
  j["stil"] = zonder_stuurtekens(zaal.stil);
  Json lijst = Json::array();
  for (const Mededeling& md : m.mededelingen())
    lijst.push_back({{"tekst", zonder_stuurtekens(md.tekst)}, {"van", datum_tekst(md.van)}, {"tot", datum_tekst(md.tot)}});
  j["mededelingen"] = std::move(lijst);
  return j;
}

// A mosque's bytes that are not UTF-8 replaced rather than thrown on.
std::string json_tekst(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The screen of `vandaag`, from the cache when at hand.
std::shared_ptr<const SchermGemaakt> gemaakt(const Moskee& m, const Tijdzone& zone, const Datum& vandaag,
                                             SchermCache* schermen) {
  auto maak = [&] {
    SchermGemaakt g;
    const scherm::Zaal zaal = zaal_van(m);
    const Datum gisteren{sys_days{vandaag} - days{1}};
    const auto invoer = invoer_van(m, zone, gisteren, SCHERM_DAGEN + 1);
    // The page's three days: those of the feed up to tomorrow.
    const Datum overmorgen{sys_days{vandaag} + days{2}};
    auto eind = invoer.begin();
    while (eind != invoer.end() && sys_days{eind->datum} < sys_days{overmorgen}) ++eind;
    g.dagen = scherm::scherm_dagen({invoer.begin(), eind}, zaal);
    g.dagen_json = html_tekst(json_tekst(scherm_json(m, g.dagen, zaal)));
    auto feed = std::make_shared<std::string>(json_tekst(scherm_json(m, scherm::scherm_dagen(invoer, zaal), zaal)));
    g.feed_etag = etag_van(*feed);
    g.feed = std::move(feed);
    return g;
  };
  const auto dag = static_cast<std::int32_t>(sys_days{vandaag}.time_since_epoch().count());
  return schermen ? schermen->haal(m, dag, maak) : std::make_shared<const SchermGemaakt>(maak());
}

std::string rij_html(const scherm::Rij& r, const std::optional<DagEpoch>& dag, bool met_iqamah) {
  const scherm::Naam* n = scherm::naam_van(r.sleutel);
  std::string h = "<tr data-sleutel=\"" + html_tekst(r.sleutel) + "\"";
  // The day's moments of a prayer, as before: its start and congregation.
  const std::string_view sleutel = r.sleutel == "jumua" ? std::string_view("dhuhr") : std::string_view(r.sleutel);
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i)
    if (dag && is_gebed(i) && sleutel == GEBEDEN[i].key && dag->begin[i] > 0) {
      h += " data-naam=\"" + std::string(GEBEDEN[i].label) + "\" data-begin=\"" + std::to_string(dag->begin[i]) + "\"";
      if (dag->iqamah[i] > 0) h += " data-iqamah=\"" + std::to_string(dag->iqamah[i]) + "\"";
    }
  h += "><th scope=\"row\"><span class=\"nl\">" + html_tekst(n ? n->nl : r.sleutel) + "</span>";
  if (n) h += " <span class=\"ar\" lang=\"ar\" dir=\"rtl\">" + std::string(n->arabisch) + "</span>";
  h += "</th><td>" + html_tekst(r.begin) + "</td>";
  if (met_iqamah) {
    std::string iq;
    for (const auto& t : r.iqamah) iq += (iq.empty() ? "" : " \u00b7 ") + t;
    h += "<td>" + html_tekst(iq) + "</td>";
  }
  return h + "</tr>\n";
}

bool heeft_iqamah(const scherm::SchermDag& d) {
  for (const auto& r : d.rijen)
    if (!r.iqamah.empty()) return true;
  return false;
}

// The QR code of the mosque page at `adres`, made once per address: a screen's
// page is asked for with the same few addresses all the time. At most
// QR_BEWAARD kept (all dropped past that: a hostile Host makes no more).
constexpr std::size_t QR_BEWAARD = 1024;

std::string qr_html(const Moskee& m, std::string_view adres) {
  if (adres.empty()) return {};
  const std::string url = std::string(adres) + "/moskee/" + m.slug();
  static std::mutex mutex;
  static std::unordered_map<std::string, std::string> bewaard;
  {
    std::lock_guard<std::mutex> hold(mutex);
    if (const auto it = bewaard.find(url); it != bewaard.end()) return it->second;
  }
  std::string h;
  try {
    h = "<figure class=\"qr\">" + scherm::qr_svg(url) + "<figcaption>De tijden op uw telefoon</figcaption></figure>\n";
  } catch (const std::exception&) {
    // an address too long for a code: no code
  }
  std::lock_guard<std::mutex> hold(mutex);
  if (bewaard.size() >= QR_BEWAARD) bewaard.clear();
  bewaard.emplace(url, h);
  return h;
}

}  // namespace

Antwoord scherm_pagina(const Moskee& m, std::int64_t nu, std::string_view adres, SchermCache* schermen) {
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const std::string naam = moskee_tekst(m, "name");
  const Datum gisteren_datum{sys_days{vandaag.datum} - days{1}};
  const Datum morgen_datum{sys_days{vandaag.datum} + days{1}};
  const auto dag = momenten(m, zone, vandaag.datum);
  const auto morgen = momenten(m, zone, morgen_datum);
  const scherm::Zaal zaal = zaal_van(m);
  const auto scherm = gemaakt(m, zone, vandaag.datum, schermen);
  const scherm::SchermDag* van_vandaag = nullptr;
  for (const auto& d : scherm->dagen)
    if (d.datum == vandaag.datum) van_vandaag = &d;

  // The day's end: the next midnight of the mosque's clock (25 hours after the
  // last one on the day summer time ends).
  std::string attr = " data-verschuiving=\"" + std::to_string(zone.verschuiving(nu).value_or(0)) + "\" data-einde=\"" +
                     std::to_string(epoch_van(zone, morgen_datum, 0)) + "\"";
  constexpr std::size_t FAJR = index_van(Tijd::fajr);
  if (morgen && morgen->begin[FAJR] > 0)
    attr += " data-morgen=\"" + std::to_string(morgen->begin[FAJR]) + "\" data-morgen-naam=\"" + GEBEDEN[FAJR].label + "\"";
  // An Isha that yesterday's table wrote past midnight still comes first.
  const auto gisteren = momenten(m, zone, gisteren_datum);
  if (const auto nog = nog_van_gisteren(gisteren, nu)) {
    attr += " data-gisteren=\"" + std::to_string(gisteren->begin[*nog]) + "\" data-gisteren-naam=\"" +
            GEBEDEN[*nog].label + "\"";
    if (gisteren->iqamah[*nog] > 0) attr += " data-gisteren-iqamah=\"" + std::to_string(gisteren->iqamah[*nog]) + "\"";
  }
  attr += " data-datum=\"" + datum_tekst(vandaag.datum) + "\" data-feed=\"/moskee/" + html_tekst(m.slug()) +
          "/scherm.json\" data-dagen=\"" + scherm->dagen_json + "\"";

  std::string h = html_kop(naam + " – scherm", "scherm.js", "scherm", attr);
  h += "<div class=\"inhoud\" id=\"inhoud\">\n";
  h += "<header><h1>" + html_naam(naam) + "</h1></header>\n";
  h += "<section class=\"tijden\">\n";
  std::string eid_vandaag, eid_straks;
  if (van_vandaag)
    for (const auto& e : van_vandaag->eid) {
      std::string& regel = e.vandaag ? eid_vandaag : eid_straks;
      regel += (regel.empty() ? "" : " \u00b7 ") + e.regel;
    }
  h += "<p class=\"eid vandaag\" id=\"eid-vandaag\"" + std::string(eid_vandaag.empty() ? " hidden" : "") + ">" +
       html_tekst(eid_vandaag) + "</p>\n";
  if (!van_vandaag) {
    h += "<p class=\"regel\" id=\"geen\">Geen tijden van deze moskee voor vandaag.</p>\n";
    h += "<table hidden><thead><tr><th scope=\"col\">Gebed</th><th scope=\"col\">Begin</th>"
         "<th scope=\"col\">Iqamah</th></tr></thead>\n<tbody></tbody></table>\n";
  } else {
    const bool iqamah = heeft_iqamah(*van_vandaag);
    h += "<table>\n<thead><tr><th scope=\"col\">Gebed</th><th scope=\"col\">Begin</th><th scope=\"col\"";
    h += iqamah ? ">" : " hidden>";
    h += "Iqamah</th></tr></thead>\n<tbody>\n";
    for (const auto& r : van_vandaag->rijen) h += rij_html(r, dag, iqamah);
    h += "</tbody>\n</table>\n";
  }
  const bool vasten = van_vandaag && van_vandaag->vasten;
  h += "<p class=\"vasten\"><span id=\"vasten\"" + std::string(vasten ? ">" + html_tekst(van_vandaag->vasten->regel) : " hidden>") +
       "</span> <span id=\"iftar\"></span></p>\n";
  h += "<p class=\"eid\" id=\"eid-straks\"" + std::string(eid_straks.empty() ? " hidden" : "") + ">" +
       html_tekst(eid_straks) + "</p>\n";
  h += "</section>\n<aside>\n<div class=\"klok\" id=\"klok\"></div>\n";
  h += "<p class=\"datum\" id=\"datum\">" + lange_datum(vandaag.datum) + "</p>\n";
  h += "<p class=\"hijri\" id=\"hijri\">" + html_tekst(van_vandaag ? van_vandaag->hijri : std::string()) + "</p>\n";
  h += "<p class=\"regel\" id=\"aftellen\"></p>\n";
  h += qr_html(m, adres);
  h += "</aside>\n<p class=\"mededeling\" id=\"mededeling\" hidden></p>\n</div>\n";
  // The call to silence and the prayer: each alone on the screen.
  h += "<div class=\"stil\" id=\"stil\" hidden><p id=\"stil-tekst\">" + html_tekst(zaal.stil) + "</p></div>\n";
  h += "<div class=\"gebed\" id=\"gebed\" hidden><p id=\"gebed-klok\"></p></div>\n";
  h += "<p class=\"verbinding\" id=\"verbinding\" hidden>⚠ geen verbinding: de tijden lopen door</p>\n";
  h += HTML_VOET;
  return html_antwoord(200, std::move(h), Eindpunt::scherm, "no-cache");
}

Antwoord scherm_feed(const Moskee& m, std::int64_t nu, SchermCache* schermen) {
  const IanaZone zone = moskee_zone(m);
  const auto scherm = gemaakt(m, zone, lokale_dag(zone, nu).datum, schermen);
  Antwoord a;
  a.eindpunt = Eindpunt::scherm;
  a.gedeeld = scherm->feed;  // shared, not copied
  a.etag_waarde = scherm->feed_etag;
  a.cache = "no-cache";
  a.koppen = {{"X-Content-Type-Options", "nosniff"}};
  a.etag = true;
  return a;
}

}  // namespace tervalo::dienst
