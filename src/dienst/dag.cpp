#include "dienst/dag.h"

#include "dienst/zone.h"

namespace tervalo::dienst {

std::optional<DagMomenten> momenten(const Moskee& m, const Tijdzone& zone, const Datum& d) {
  const auto rij = m.rij(d);
  if (!rij) return std::nullopt;
  DagMomenten uit{*rij, {}, {}};
  for (std::size_t i = 0; i < 6; ++i) {
    if (rij->begin[i] >= 0) uit.begin[i] = epoch_van(zone, d, rij->begin[i]);
    if (rij->iqamah[i] >= 0) uit.iqamah[i] = epoch_van(zone, d, rij->iqamah[i]);
  }
  return uit;
}

std::optional<std::size_t> volgende(const DagMomenten& d, std::int64_t nu) {
  for (std::size_t i = 0; i < 6; ++i)
    if (is_gebed(i) && d.begin[i] > nu) return i;
  return std::nullopt;
}

}  // namespace tervalo::dienst
