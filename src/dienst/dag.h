#pragma once
// A mosque's day as the pages, the screen and the feed use it: the table's
// row of a date with each time's moment in the mosque's zone, and the next
// prayer of that day.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "kern/berekening.h"
#include "rooster/rooster.h"

namespace tervalo::dienst {

// The five prayers of a day (sunrise is a time, not a prayer).
inline bool is_gebed(std::size_t i) { return i != 1; }

// A day's row with each time's moment, in the mosque's zone.
struct DagMomenten {
  Moskee::Rij rij;
  std::array<std::int64_t, 6> begin{};   // epoch s; 0 where none
  std::array<std::int64_t, 6> iqamah{};  // epoch s; 0 where none
};

// The moments of the day `d` of mosque `m`; nothing for a day without a row.
std::optional<DagMomenten> momenten(const Moskee& m, const Tijdzone& zone, const Datum& d);

// The next prayer after `nu` that day; none after Isha.
std::optional<std::size_t> volgende(const DagMomenten& d, std::int64_t nu);

}  // namespace tervalo::dienst
