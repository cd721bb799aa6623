#pragma once
// The next prayer as the program stands now: the clock, one snapshot of the
// day's times and the Friday-prayer setting.
#include <optional>

#include "kern/gebeden.h"

namespace tervalo {

std::optional<VolgendGebed> volgend_gebed();
// The next congregation as the program stands now: of one snapshot of the
// day's congregation times (iqamah_nu), by the rule of volgend_gebed_op.
std::optional<VolgendGebed> volgende_iqamah();

}  // namespace tervalo
