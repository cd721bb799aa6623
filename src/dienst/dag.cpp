/*
 * Turns a mosque's day into epoch seconds in a given zone, and finds the first prayer in it that
 * is still to begin.
 */
#include "dienst/dag.h"

#include "dienst/zone.h"

namespace tervalo::dienst {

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

std::optional<std::size_t> volgende(const DagEpoch& d, std::int64_t nu) {
  // Strictly later: a prayer beginning exactly at nu is no longer the next one. Times that are not
  // prayers are skipped.
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i)
    if (is_gebed(i) && d.begin[i] > nu) return i;
  return std::nullopt;
}

// A day's prayer can begin after midnight, so yesterday's may still be ahead; without a table for
// yesterday there is none.
std::optional<std::size_t> nog_van_gisteren(const std::optional<DagEpoch>& gisteren, std::int64_t nu) {
  if (!gisteren) return std::nullopt;
  return volgende(*gisteren, nu);
}

}  // namespace tervalo::dienst
