/*
 * Turns one month of a mosque's times into a CSV download. The text is built first, a header and
 * then a row for each day that has times; the handler checks the file name, answers 404 when no
 * row came out, and otherwise adds the download headers and the cache time.
 */
#include "dienst/paginas.h"

#include <algorithm>

#include "dienst/antwoord.h"
#include "dienst/dag.h"
#include "dienst/kalender.h"
#include "dienst/zone.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {

std::string maand_csv_tekst(const Moskee& m, std::chrono::year_month maand) {
  std::string uit = "datum";
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
    uit += ',';
    uit += VOLGORDE[i];
    // The rows below use the same loop and the same test; both must change together or the columns
    // shift.
    if (is_gebed(i)) {
      uit += ',';
      uit += VOLGORDE[i];
      uit += " iqamah";
    }
  }
  uit += '\n';
  elke_dag(maand, [&](const Datum& datum) {
    const auto rij = m.dag(datum);
    if (!rij) return;
    uit += datum_tekst(datum);
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      uit += ',';
      // A negative value means no time: the cell stays empty but its comma is written.
      if (rij->begin[i] >= 0) uit += tijd_tekst(rij->begin[i]);
      if (is_gebed(i)) {
        uit += ',';
        // An iqamah after midnight counts on past 1440: 1450 becomes 10, ten minutes into the day.
        if (rij->iqamah[i] >= 0) uit += tijd_tekst(rij->iqamah[i] % 1440);
      }
    }
    uit += '\n';
  });
  return uit;
}

Antwoord maand_csv(const Moskee& m, std::string_view naam, std::int64_t nu) {
  constexpr std::string_view SOORT = ".csv";
  // The length is tested first, 11 characters as in "2027-01.csv", so substr(7) cannot start past
  // the end and throw.
  const auto maand = naam.size() == 7 + SOORT.size() && naam.substr(7) == SOORT ? lees_maand(naam.substr(0, 7))
                                                                                 : std::nullopt;
  if (!maand)
    return fout_pagina(404, "Onbekende pagina", "Een maand als CSV heet JJJJ-MM.csv, bijvoorbeeld 2027-01.csv.",
                       Eindpunt::csv);
  std::string tekst = maand_csv_tekst(m, *maand);
  // When the first line break is also the last character, there is only the header.
  if (tekst.find('\n') + 1 == tekst.size())
    return fout_pagina(404, "Geen tijden", "Deze moskee heeft geen tijden voor " + maand_tekst(*maand) + ".",
                       Eindpunt::csv);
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

}  // namespace tervalo::dienst
