/*
 * Builds the iCalendar answers for a mosque's table and for a computed place. agenda_van turns the
 * rows, khutbahs and Eid prayers into events; moskee_ics has that text made once per mosque and
 * day through the FeedCache, when there is one, and adds a request's reminder afterwards.
 * plaats_ics checks its parameters one by one and computes its 60 days at each request. Both
 * finish through ics_antwoord, and both take stamps and UIDs from the date and the source rather
 * than the clock, so unchanged input gives the same text and ETag all day.
 */
#include "dienst/feed.h"

#include <algorithm>
#include <chrono>

#include "dienst/antwoord.h"
#include "dienst/api.h"
#include "dienst/dag.h"
#include "dienst/html.h"
#include "dienst/kalender.h"
#include "dienst/moskee.h"
#include "dienst/tekst.h"
#include "dienst/zone.h"
#include "kern/bronnen.h"
#include "kern/gebeden.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr int VOORAF = 7;          // days of a mosque's feed before today
constexpr int FEED_DAGEN = 366;    // at most this far ahead
constexpr int PLAATS_DAGEN = 60;   // days of a place's feed
constexpr int STANDAARD_DUUR = 15; // minutes of an event without iqamah
constexpr int VRIJDAG = 4;         // weekdag(): Monday 0

// "1 van 2": the place of the k-th (from 0) of n prayers.
std::string rangnummer(std::size_t k, std::size_t n) { return std::to_string(k + 1) + " van " + std::to_string(n); }

// The events of a mosque's feed on `vandaag`.
IcsAgenda agenda_van(const Moskee& m, const Tijdzone& zone, const Datum& vandaag) {
  const sys_days eerste = sys_days{vandaag} - days{VOORAF};
  // Today counts as one of the 366, so the last day is at most today plus 365; a table that ends
  // sooner shortens it further.
  sys_days laatste = sys_days{vandaag} + days{FEED_DAGEN - 1};
  if (const auto eind = m.laatste()) laatste = std::min(laatste, sys_days{*eind});
  IcsAgenda agenda;
  agenda.naam = moskee_tekst(m, "name") + " – gebedstijden";
  // Follows from the date alone: a clock time would change the text, and with it the hash, at each
  // making on the same day.
  agenda.stempel = eerste.time_since_epoch().count() * DAG;
  const std::vector<int>& jumua = m.jumua();
  // This one iterator moves along with the days and never back, which is why the date order is
  // needed.
  auto eid = m.eid().begin();  // ordered by date
  for (sys_days d = std::max(eerste, m.eerste() ? sys_days{*m.eerste()} : eerste); d <= laatste; d += days{1}) {
    const Datum datum{d};
    const auto dag = momenten(m, zone, datum);
    // A day without a row gets no khutbah or Eid events either.
    if (!dag) continue;
    const std::string voor = m.slug() + "-" + datum_code(datum) + "-";
    for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
      if (!is_gebed(i) || dag->rij.begin[i] < 0) continue;
      IcsGebeurtenis g;
      // The time is left out of the UID, so a prayer whose time changes stays the same event for a
      // calendar that refreshes the feed.
      g.uid = voor + VOLGORDE[i] + "@tervalo";
      g.begin = dag->begin[i];
      // The event lasts until the iqamah: 13:00 with iqamah 13:20 ends at 13:20. Without one (0),
      // or with one not after the start, it ends at 13:15.
      g.eind = dag->iqamah[i] > g.begin ? dag->iqamah[i] : g.begin + STANDAARD_DUUR * 60;
      g.titel = GEBEDEN[i].label;
      // The row can count on past midnight: 1445 minutes becomes 5, five past midnight.
      if (dag->rij.iqamah[i] >= 0) g.beschrijving = "Iqamah " + tijd_tekst(dag->rij.iqamah[i] % 1440);
      agenda.gebeurtenissen.push_back(std::move(g));
    }
    // Each khutbah of a Friday its own event; the first keeps the identity
    // the Friday prayer had when there was one.
    for (std::size_t k = 0; weekdag(datum) == VRIJDAG && k < jumua.size(); ++k) {
      IcsGebeurtenis g;
      g.uid = voor + "jumua" + (k == 0 ? std::string() : "-" + std::to_string(k + 1)) + "@tervalo";
      g.begin = epoch_van(zone, datum, jumua[k]);
      g.eind = g.begin + STANDAARD_DUUR * 60;
      g.titel = "Vrijdaggebed";
      g.beschrijving = "Khutbah " + tijd_tekst(jumua[k]);
      if (jumua.size() > 1) g.beschrijving += " (" + rangnummer(k, jumua.size()) + ")";
      agenda.gebeurtenissen.push_back(std::move(g));
    }
    while (eid != m.eid().end() && sys_days{eid->datum} < d) ++eid;
    for (; eid != m.eid().end() && sys_days{eid->datum} == d; ++eid) {
      for (std::size_t k = 0; k < eid->tijden.size(); ++k) {
        IcsGebeurtenis g;
        g.uid = voor + "eid-" + std::to_string(k + 1) + "@tervalo";
        g.begin = epoch_van(zone, datum, eid->tijden[k]);
        g.eind = g.begin + STANDAARD_DUUR * 60;
        g.titel = zonder_stuurtekens(eid->naam);
        g.beschrijving = "Eid-gebed " + tijd_tekst(eid->tijden[k]);
        if (eid->tijden.size() > 1) g.beschrijving += " (" + rangnummer(k, eid->tijden.size()) + ")";
        agenda.gebeurtenissen.push_back(std::move(g));
      }
    }
  }
  return agenda;
}

}  // namespace

std::optional<int> lees_herinnering(const Vraag& v) {
  const auto t = v.parameter("herinnering");
  if (!t) return -1;
  // At most four digits keep n below 10000, so it cannot overflow. "0015" reads as 15; "1441" gets
  // through here and is refused by the range check.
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
  // With etag_waarde left empty, behandel hashes the body; moskee_ics fills the value in itself.
  a.etag = true;
  return a;
}

Antwoord moskee_ics(const Moskee& m, const Vraag& v, std::int64_t nu, FeedCache* feeds) {
  const auto herinnering = lees_herinnering(v);
  if (!herinnering)
    return fout_pagina(400, "Ongeldige herinnering", "Geef de herinnering in minuten voor het gebed, 0 tot 1440.",
                       Eindpunt::ics);
  const IanaZone zone = moskee_zone(m);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  const auto dagnummer = static_cast<std::int32_t>(sys_days{vandaag.datum}.time_since_epoch().count());
  // Capturing by reference works because haal runs this, if at all, before it returns. The
  // reminder stays out of it, since requests with different reminders share the entry.
  auto maak = [&] {
    GemaakteFeed f{ics_opmaak(agenda_van(m, zone, vandaag.datum)), 0};
    f.hash = fnv1a(*f.ics.tekst);
    return f;
  };
  const std::shared_ptr<const GemaakteFeed> feed =
      feeds ? feeds->haal(m, dagnummer, maak) : std::make_shared<const GemaakteFeed>(maak());
  Antwoord a = ics_antwoord({}, Eindpunt::ics, std::min<std::int64_t>(vandaag.rest, UUR));
  // 0 is a real reminder; only -1, for no parameter, takes the shared text.
  if (*herinnering < 0) {
    a.gedeeld = feed->ics.tekst;  // shared, not copied
    a.etag_waarde = "\"" + hex16(feed->hash) + "\"";
  } else {
    a.body = ics_met_herinnering(feed->ics, *herinnering);
    // Hashes on from the feed's own hash, so the tag changes with the feed and with the minutes,
    // without hashing the finished copy.
    a.etag_waarde = "\"" + hex16(fnv1a("herinnering=" + std::to_string(*herinnering), feed->hash)) + "\"";
  }
  return a;
}

Antwoord plaats_ics(const Vraag& v, std::int64_t nu) {
  constexpr auto E = Eindpunt::ics;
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
  // Every error has returned by now, so each variant holds its value and std::get does not throw.
  struct {
    double lat, lng;
    const Bron* soort;
    BronParameters parameters;
  } p{std::get<double>(lat), std::get<double>(lng), soort, std::get<BronParameters>(gelezen)};

  const IanaZone zone = zone_bij(p.lat, p.lng);
  const LokaleDag vandaag = lokale_dag(zone, nu);
  // A stable UID for this place and source that does not spell out where it is.
  std::uint64_t h = FNV_BEGIN;
  // The texts are hashed as they were sent, not as numbers, so 52.1 and 52.10 give different UIDs.
  for (const std::string_view deel : {v.parameter("source").value_or(""), v.parameter("lat").value_or(""),
                                      v.parameter("lng").value_or(""), v.parameter("fajr_angle").value_or(""),
                                      v.parameter("isha_angle").value_or("")}) {
    h = fnv1a(deel, h);
    // A separator, a byte that UTF-8 text never contains. Without it, lat 5 with lng 21 and lat 52
    // with lng 1 would both hash as "521".
    h = fnv1a("\xff", h);
  }
  const std::string plaats = hex16(h);

  IcsAgenda agenda;
  agenda.naam = "Gebedstijden (" + std::string(p.soort->label) + ")";
  agenda.stempel = sys_days{vandaag.datum}.time_since_epoch().count() * DAG;
  agenda.herinnering = *herinnering;
  for (int i = 0; i < PLAATS_DAGEN; ++i) {
    const Datum d{sys_days{vandaag.datum} + days{i}};
    const Tijden t = bereken_tijden(p.lat, p.lng, d, p.parameters, zone);
    const std::string code = datum_code(d);
    // The day's rule past midnight (kern/dag.h) places an Isha after midnight.
    for (const TijdMoment& tm : momenten_van(dag_tijden(t, d)).tijden) {
      if (!tervalo::is_gebed(tm.tijd)) continue;
      IcsGebeurtenis g;
      // The code is that of the day computed, not of the moment, so an Isha past midnight keeps
      // its own day's UID and does not collide with the next day's.
      g.uid = std::string(p.soort->id) + "-" + plaats + "-" + code + "-" + sleutel_van(tm.tijd) + "@tervalo";
      g.begin = epoch_van(zone, tm.begin);
      g.eind = g.begin + STANDAARD_DUUR * 60;
      g.titel = label_van(tm.tijd);
      agenda.gebeurtenissen.push_back(std::move(g));
    }
  }
  return ics_antwoord(ics_agenda(agenda), E, std::min<std::int64_t>(vandaag.rest, UUR));
}

}  // namespace tervalo::dienst
