#include "dienst/paginas.h"

#include "dienst/dag.h"
#include "dienst/zone.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {

Antwoord scherm_pagina(const Moskee& m, std::int64_t nu) {
  using namespace std::chrono;
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const std::string naam = moskee_tekst(m, "name");
  const auto dag = momenten(m, zone, vandaag.datum);
  const Datum morgen_datum{sys_days{vandaag.datum} + days{1}};
  const auto morgen = momenten(m, zone, morgen_datum);
  // The day's end: the next midnight of the mosque's clock (25 hours after the
  // last one on the day summer time ends).
  std::string attr = " data-verschuiving=\"" + std::to_string(zone.verschuiving(nu).value_or(0)) + "\" data-einde=\"" +
                     std::to_string(epoch_van(zone, morgen_datum, 0)) + "\"";
  constexpr std::size_t FAJR = index_van(Tijd::fajr);
  if (morgen && morgen->begin[FAJR] > 0)
    attr += " data-morgen=\"" + std::to_string(morgen->begin[FAJR]) + "\" data-morgen-naam=\"" + GEBEDEN[FAJR].label + "\"";
  // An Isha that yesterday's table wrote past midnight still comes first.
  const auto gisteren = momenten(m, zone, Datum{sys_days{vandaag.datum} - days{1}});
  if (const auto nog = nog_van_gisteren(gisteren, nu)) {
    attr += " data-gisteren=\"" + std::to_string(gisteren->begin[*nog]) + "\" data-gisteren-naam=\"" +
            GEBEDEN[*nog].label + "\"";
    if (gisteren->iqamah[*nog] > 0) attr += " data-gisteren-iqamah=\"" + std::to_string(gisteren->iqamah[*nog]) + "\"";
  }
  std::string h = html_kop(naam + " – scherm", "scherm.js", "scherm", attr);
  h += "<header><h1>" + html_naam(naam) + "</h1><div class=\"klok\" id=\"klok\"></div></header>\n";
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
      if (iqamah) h += "<td>" + (dag->rij.iqamah[i] < 0 ? std::string() : tijd_tekst(dag->rij.iqamah[i] % 1440)) + "</td>";
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
  }
  h += "<p class=\"regel\" id=\"aftellen\"></p>\n";
  if (const std::string jumua = jumua_van(m); !jumua.empty()) h += "<p class=\"vrijdag\">Vrijdaggebed " + jumua + "</p>\n";
  h += "<p class=\"verbinding\" id=\"verbinding\" hidden>⚠ geen verbinding: de laatste tijden blijven staan</p>\n";
  h += HTML_VOET;
  return html_antwoord(200, std::move(h), Eindpunt::scherm, "no-cache");
}

}  // namespace tervalo::dienst
