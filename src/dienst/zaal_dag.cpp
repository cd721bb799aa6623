/*
 * Converts one table row of a mosque, with its Friday prayers, Eids and settings, into what the
 * hall's screen takes. zaal_dag() turns each wall-clock time into an epoch second through the zone
 * and keeps the clock text beside it. klok_van() adds the offsets that hold during the day, so the
 * screen can show a clock change.
 */
#include "dienst/zaal_dag.h"

#include <chrono>

#include "dienst/zone.h"
#include "kern/dag.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {
namespace {

// A time of `datum` at `minuten` after its midnight (1440 and more: later),
// with its text on the clock.
scherm::Tijd tijd_op(const Tijdzone& zone, const Datum& datum, int minuten) {
  // The moment uses the full minutes and the text only the part within a day: 1450 is ten minutes
  // past the next midnight, shown as minute 10.
  return scherm::Tijd{epoch_van(zone, datum, minuten), tijd_tekst(minuten % 1440)};
}

// The clock of [van, tot): its offset at `van` and, when it is changed within
// the day, the first second of the new offset.
std::vector<std::pair<std::int64_t, std::int64_t>> klok_van(const Tijdzone& zone, std::int64_t van, std::int64_t tot) {
  const auto eerst = zone.verschuiving(van);
  if (!eerst) return {};
  std::vector<std::pair<std::int64_t, std::int64_t>> uit = {{van, *eerst}};
  const auto laatst = zone.verschuiving(tot - 1);
  // Equal offsets at both ends are taken as a day without a change.
  if (!laatst || *laatst == *eerst) return uit;
  std::int64_t oud = van, nieuw = tot - 1;  // zone.verschuiving(oud) == *eerst, (nieuw) != *eerst
  // Halves the range until the two are one second apart, so `nieuw` is the first second of the new
  // offset. A day of 86400 seconds takes about 17 steps.
  while (nieuw - oud > 1) {
    const std::int64_t midden = oud + (nieuw - oud) / 2;
    (zone.verschuiving(midden) == eerst ? oud : nieuw) = midden;
  }
  uit.emplace_back(nieuw, *laatst);
  return uit;
}

}  // namespace

std::optional<scherm::DagInvoer> zaal_dag(const Moskee& m, const Tijdzone& zone, const Datum& datum) {
  const auto rij = m.dag(datum);
  if (!rij) return std::nullopt;
  scherm::DagInvoer uit;
  uit.datum = datum;
  const Datum morgen{std::chrono::sys_days{datum} + std::chrono::days{1}};
  uit.van = epoch_van(zone, datum, 0);
  // The next date's midnight rather than 86400 seconds later, since a day with a clock change
  // lasts 23 or 25 hours.
  uit.tot = epoch_van(zone, morgen, 0);
  const DagMomenten momenten = momenten_van(*rij);
  for (const TijdMoment& t : momenten.tijden) {
    const std::size_t i = index_van(t.tijd);
    scherm::DagTijd dt{{epoch_van(zone, t.begin), tijd_tekst(rij->begin[i])}, std::nullopt};
    if (t.iqamah) dt.iqamah = scherm::Tijd{epoch_van(zone, *t.iqamah), tijd_tekst(rij->iqamah[i] % 1440)};
    uit.tijden.emplace(sleutel_van(t.tijd), std::move(dt));
  }
  for (const int k : m.jumua()) uit.jumua.push_back(tijd_op(zone, datum, k));
  for (const EidDag& e : m.eid()) {
    if (!eid_over(e.datum, datum)) continue;
    scherm::Eid eid{e.naam, e.datum, {}};
    // Counted from the Eid's own date, which can be later than `datum`.
    for (const int t : e.tijden) eid.tijden.push_back(tijd_op(zone, e.datum, t));
    uit.eid.push_back(std::move(eid));
  }
  if (momenten.imsak) uit.imsak = scherm::Tijd{epoch_van(zone, *momenten.imsak), tijd_tekst(rij->imsak)};
  uit.hijri_correctie = m.hijri_correctie();
  uit.klok = klok_van(zone, uit.van, uit.tot);
  return uit;
}

scherm::Zaal zaal_van(const Moskee& m) {
  scherm::Zaal uit;
  const SchermKeuzes& k = m.scherm();
  // An unset choice leaves the screen's default in place.
  if (k.stil) uit.stil = *k.stil;
  if (k.stil_min) uit.stil_min = *k.stil_min;
  for (const auto& [sleutel, minuten] : k.gebed_min) uit.gebed_min[sleutel] = minuten;
  return uit;
}

}  // namespace tervalo::dienst
