#pragma once
// The next prayer as the program stands now: the clock, one snapshot of the
// day's times and the Friday-prayer setting.
#include <optional>

#include "kern/gebeden.h"

namespace tervalo {

std::optional<VolgendGebed> volgend_gebed();

}  // namespace tervalo
