#pragma once
// A mosque's day as the pages, the screen and the feed use it: the table's
// row of a date with each time's moment in the mosque's zone (the day's rule
// past midnight of kern/dag.h applied), and the next prayer of that day.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kern/berekening.h"
#include "kern/dag.h"
#include "rooster/rooster.h"

namespace tervalo::dienst {

// Whether the time at index i of a day is a prayer (sunrise is a time, not a prayer).
inline bool is_gebed(std::size_t i) { return TIJD_SOORTEN[i].gebed; }

// A day's row with each time's moment, in epoch seconds of the mosque's zone.
struct DagEpoch {
  DagTijden rij;
  std::array<std::int64_t, AANTAL_TIJDEN> begin{};   // epoch s; 0 where none
  std::array<std::int64_t, AANTAL_TIJDEN> iqamah{};  // epoch s; 0 where none
};

// The moments of the day `d` of mosque `m`; nothing for a day without a row.
std::optional<DagEpoch> momenten(const Moskee& m, const Tijdzone& zone, const Datum& d);

// The next prayer after `nu` that day; none after Isha.
std::optional<std::size_t> volgende(const DagEpoch& d, std::int64_t nu);

// A prayer of the day before `d` still to come at `nu` (an Isha its table
// wrote past midnight, between midnight and that time); nothing else.
std::optional<std::size_t> nog_van_gisteren(const std::optional<DagEpoch>& gisteren, std::int64_t nu);

}  // namespace tervalo::dienst
