#pragma once
// A mosque's day as the prayer hall's screen takes it (scherm/tijdlijn.h):
// its times as moments on the mosque's clock, its Friday prayers, its Eids,
// its Imsak, its Hijri correction and the hall's settings.
#include <optional>

#include "kern/berekening.h"
#include "kern/klok.h"
#include "rooster/rooster.h"
#include "scherm/tijdlijn.h"

namespace tervalo::dienst {

// The screen's input for `datum` of mosque `m` on the clock of `zone`: each
// time an epoch second with its text as the table writes it, an Isha past
// midnight (and its congregation) on the next calendar day by momenten_van;
// the Friday prayer's khutbahs and the Eids of the seven days from `datum`
// on their own dates. Nothing when the table has no row for `datum`.
std::optional<scherm::DagInvoer> zaal_dag(const Moskee& m, const Tijdzone& zone, const Datum& datum);

// The hall's settings: the screen's defaults with the mosque's choices over them.
scherm::Zaal zaal_van(const Moskee& m);

}  // namespace tervalo::dienst
