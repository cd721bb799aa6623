/*
 * Builds two HTML pages by appending to one string: the list of mosques with its search form, and
 * a mosque's page with today's times, the next prayer and a month table. The mosque page first
 * fixes the day on the mosque's own clock; the day's rows, the countdown, the extra lines and the
 * marked row of the month follow from it. Times come in two forms, minutes of the day for text and
 * epoch seconds for the countdown. The code here keeps no state between requests, and the mosque
 * page's cache lifetime is worked out along with its content.
 */
#include "dienst/paginas.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "dienst/antwoord.h"
#include "dienst/dag.h"
#include "dienst/kalender.h"
#include "dienst/moskee.h"
#include "dienst/zone.h"
#include "kalender/hijri.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

// In seconds. The list shows no date or countdown, so a fixed lifetime will do, unlike on the
// mosque page.
constexpr int ZOEK_MAX_AGE = 300;
// These bounds keep the year within the four digits of JJJJ-MM: the page of 9999-12 gets no link
// to a next month.
constexpr year_month EERSTE_MAAND = year{1} / January;
constexpr year_month LAATSTE_MAAND = year{9999} / December;

constexpr int RAMADAN = 9;

// Minutes after midnight as text, empty for a negative value, which means no iqamah. The remainder
// brings an iqamah past midnight back onto the clock: 1450 becomes 10, ten minutes past twelve.
std::string iqamah_tekst(int m) { return m < 0 ? std::string() : tijd_tekst(m % 1440); }

// The lines below the day's times: the Friday prayer, Imsak and Iftar on a
// day of Ramadan that has an Imsak, and an Eid from seven days before it.
std::string dag_regels(const Moskee& m, const Datum& vandaag, const std::optional<HijriDatum>& hijri,
                       const std::optional<DagEpoch>& dag) {
  std::string h;
  if (const std::string jumua = jumua_van(m); !jumua.empty()) h += "<p>Vrijdaggebed: " + jumua + "</p>\n";
  // Both optionals are tested before use: the Hijri date can be absent, and so can the day's row.
  // A negative Imsak means the row has none; Iftar is Maghrib's start and is left out by itself
  // when that is missing.
  if (hijri && hijri->maand == RAMADAN && dag && dag->rij.imsak >= 0) {
    h += "<p class=\"vasten\">Imsak " + tijd_tekst(dag->rij.imsak);
    if (const int maghrib = dag->rij.begin[index_van(Tijd::maghrib)]; maghrib >= 0)
      h += " \u00b7 Iftar " + tijd_tekst(maghrib);
    h += "</p>\n";
  }
  for (const EidDag& e : m.eid()) {
    // Empty when the Eid is outside the period in which it is announced, 0 on the day itself,
    // which chooses between the two wordings below.
    const auto dagen = eid_over(e.datum, vandaag);
    if (!dagen) continue;
    h += "<p class=\"eid\">";
    h += *dagen == 0 ? "Vandaag " + html_naam(e.naam) : html_naam(e.naam) + " op " + lange_datum(e.datum);
    h += ": " + tijden_opgesomd(e.tijden) + "</p>\n";
  }
  return h;
}

}  // namespace

// A null `set` is handled as one without mosques. An empty query lists the whole set; otherwise
// the search decides what is listed and in which order.
Antwoord startpagina(const Vraag& v, const MoskeeSet* set) {
  const std::string q(v.parameter("q").value_or(""));
  std::string h = html_kop("Gebedstijden van de moskeeën", {});
  h += "<h1>Gebedstijden van de moskeeën</h1>\n"
       "<form class=\"zoek\" method=\"get\" action=\"/\" role=\"search\">\n"
       "<label for=\"q\" hidden>Zoek een moskee</label>\n"
       "<input id=\"q\" type=\"search\" name=\"q\" placeholder=\"Naam of plaats\" value=\"";
  h += html_tekst(q);
  h += "\">\n<button type=\"submit\">Zoeken</button>\n</form>\n";
  // Pointers into `set`, not copies, so the set has to stay alive until the list is written out;
  // the answer itself holds only text.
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
      h += html_naam(moskee_tekst(*m, "name"));
      h += "</a>";
      if (const std::string stad = moskee_tekst(*m, "city"); !stad.empty()) {
        h += ", ";
        h += html_naam(stad);
      }
      h += "</li>\n";
    }
    h += "</ul>\n";
  }
  h += HTML_VOET;
  return html_antwoord(200, std::move(h), Eindpunt::pagina, max_age(ZOEK_MAX_AGE));
}

Antwoord moskee_pagina(const Moskee& m, const Vraag& v, std::int64_t nu) {
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  // The month defaults to that of the mosque's local date, which around midnight can differ from
  // the month in UTC.
  year_month maand = vandaag.datum.year() / vandaag.datum.month();
  if (const auto t = v.parameter("maand")) {
    // A month that cannot be read gives a 400 instead of falling back silently to the current
    // month.
    const auto gelezen = lees_maand(*t);
    if (!gelezen)
      return fout_pagina(400, "Ongeldige maand", "Geef de maand als JJJJ-MM, bijvoorbeeld ?maand=2027-01.");
    maand = *gelezen;
  }
  const std::string naam = moskee_tekst(m, "name");
  const std::string stad = moskee_tekst(m, "city");
  // Escaped once here; the links below insert it as it is, and escaping it there again would
  // garble it.
  const std::string slug = html_tekst(m.slug());
  // Seconds the page may be cached: no longer than the mosque's day lasts, since it says "today",
  // and at most an hour. The next prayer can shorten it further below: with 1800 seconds of the
  // day left and a prayer 600 seconds away, it becomes 600.
  std::int64_t geldig = std::min<std::int64_t>(vandaag.rest, UUR);

  std::string h = html_kop(naam + " – gebedstijden", "pagina.js");
  h += "<p class=\"terug\"><a href=\"/\">Alle moskeeën</a></p>\n<h1>";
  h += html_naam(naam);
  h += "</h1>\n";
  if (!stad.empty()) h += "<p class=\"plaats\">" + html_naam(stad) + "</p>\n";

  h += "<section class=\"vandaag\">\n<h2>Vandaag, " + lange_datum(vandaag.datum) + "</h2>\n";
  const auto hijri = hijri_datum(vandaag.datum, m.hijri_correctie());
  if (hijri) h += "<p class=\"hijri\">" + html_tekst(hijri_tekst(*hijri)) + "</p>\n";
  // Empty when the mosque has no row for today. The page then goes on without table and countdown;
  // the lines below and the month are still written.
  const auto dag = momenten(m, zone, vandaag.datum);
  if (!dag) {
    h += "<p>Geen tijden van deze moskee voor vandaag.</p>\n";
  } else {
    // Until an Isha that yesterday's table wrote past midnight, that one comes first.
    const auto gisteren = momenten(m, zone, Datum{sys_days{vandaag.datum} - days{1}});
    // An index into yesterday's times, set only when `gisteren` has a value, which is why
    // `gisteren` is used below without another test. While it is set `vlg` stays empty, so no row
    // of today is marked as next.
    const auto nog = nog_van_gisteren(gisteren, nu);
    const auto vlg = nog ? std::nullopt : volgende(*dag, nu);
    const bool iqamah = m.heeft_iqamah();
    h += "<table class=\"dag\">\n<thead><tr><th scope=\"col\">Gebed</th><th scope=\"col\">Begin</th>";
    if (iqamah) h += "<th scope=\"col\">Iqamah</th>";
    h += "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      // A negative start means the table lacks this time; its row is skipped, while `i` keeps
      // pointing at the matching label.
      if (dag->rij.begin[i] < 0) continue;
      h += vlg && *vlg == i ? "<tr class=\"volgende\">" : "<tr>";
      h += "<th scope=\"row\">";
      h += GEBEDEN[i].label;
      h += "</th><td>" + tijd_tekst(dag->rij.begin[i]) + "</td>";
      if (iqamah) h += "<td>" + iqamah_tekst(dag->rij.iqamah[i]) + "</td>";
      h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n";
    // The label and the epoch second to count down to. In each branch the shown text comes from
    // `rij.begin` (minutes) and the target from `begin` (epoch seconds); the two must not be
    // swapped.
    std::optional<std::pair<std::string, std::int64_t>> doel;
    constexpr std::size_t FAJR = index_van(Tijd::fajr);
    if (nog) {
      doel = {{GEBEDEN[*nog].label, gisteren->begin[*nog]}};
      h += "<p>Volgende gebed: <strong>" + std::string(GEBEDEN[*nog].label) + "</strong> om " +
           tijd_tekst(gisteren->rij.begin[*nog]);
    } else if (vlg) {
      doel = {{GEBEDEN[*vlg].label, dag->begin[*vlg]}};
      h += "<p>Volgende gebed: <strong>" + std::string(GEBEDEN[*vlg].label) + "</strong> om " +
           tijd_tekst(dag->rij.begin[*vlg]);
    } else if (const auto morgen = momenten(m, zone, Datum{sys_days{vandaag.datum} + days{1}});
               morgen && morgen->begin[FAJR] > 0) {
      // After today's last prayer, tomorrow's Fajr is the target. Without a row or a Fajr for
      // tomorrow `doel` stays empty and no line about a next prayer appears.
      doel = {{GEBEDEN[FAJR].label, morgen->begin[FAJR]}};
      h += "<p>Volgende gebed: <strong>" + std::string(GEBEDEN[FAJR].label) + "</strong> morgen om " +
           tijd_tekst(morgen->rij.begin[FAJR]);
    }
    // Closes the paragraph that the branch above opened, so a branch must open one exactly when it
    // sets `doel`.
    if (doel) {
      h += " <span class=\"aftellen\" id=\"aftellen\" data-tot=\"" + std::to_string(doel->second) + "\"></span></p>\n";
      // Once that moment passes, the page would name the wrong next prayer, so a cached copy may
      // not outlive it.
      geldig = std::min(geldig, doel->second - nu);
    }
  }
  h += dag_regels(m, vandaag.datum, hijri, dag);
  // The mosque's announcements of today (plain text).
  for (const Mededeling& md : m.mededelingen())
    if (sys_days{md.van} <= sys_days{vandaag.datum} && sys_days{vandaag.datum} <= sys_days{md.tot})
      h += "<p class=\"mededeling\">" + html_tekst(md.tekst) + "</p>\n";
  h += "</section>\n";

  // Links to the months before and after, never past the months a link can name.
  h += "<section class=\"maand\">\n<h2>" + maand_tekst(maand) + "</h2>\n<nav class=\"maanden\">";
  if (maand > EERSTE_MAAND) {
    const year_month vorige = maand - months{1};
    h += "<a rel=\"prev\" href=\"/moskee/" + slug + "?maand=" + maand_code(vorige) + "\">← " + maand_tekst(vorige) + "</a>";
  }
  if (maand < LAATSTE_MAAND) {
    const year_month volgende_maand = maand + months{1};
    h += "<a rel=\"next\" href=\"/moskee/" + slug + "?maand=" + maand_code(volgende_maand) + "\">" +
         maand_tekst(volgende_maand) + " →</a>";
  }
  h += "</nav>\n";
  // Collected apart from the page, because whether there are rows decides on the table or the
  // message, and further down on the CSV link.
  std::string rijen;
  elke_dag(maand, [&](const Datum& datum) {
    // The plain row is enough here: the month shows clock times only and needs no epoch moments.
    // Days without a row are left out, so the table can have gaps.
    const auto rij = m.dag(datum);
    if (!rij) return;
    rijen += sys_days{datum} == sys_days{vandaag.datum} ? "<tr class=\"vandaag\">" : "<tr>";
    rijen += "<td>" + std::string(dag_kort(datum)) + " " + std::to_string(static_cast<unsigned>(datum.day())) + "</td>";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      // The cell is written even when both times are missing; otherwise later times would shift
      // under the wrong heading.
      rijen += "<td>";
      if (rij->begin[i] >= 0) rijen += tijd_tekst(rij->begin[i]);
      if (rij->iqamah[i] >= 0) rijen += "<span class=\"iq\">" + iqamah_tekst(rij->iqamah[i]) + "</span>";
      rijen += "</td>";
    }
    rijen += "</tr>\n";
  });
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
  h += HTML_VOET;
  return html_antwoord(200, std::move(h), Eindpunt::pagina, max_age(geldig));
}

}  // namespace tervalo::dienst
