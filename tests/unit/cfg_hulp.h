#pragma once
// Tests put any record in memory, as a hand-edited file would give it: odd
// types, missing keys, extra keys. The program itself changes the record only
// through its typed write path.
#include <string>
#include <utility>

#include "toestand/state.h"

namespace tervalo {

template <class F>
void cfg_bewerk(F&& f) {
  Json c = cfg_kopie();
  f(c);
  cfg_vervang(std::move(c));
}

inline void cfg_ruw(const std::string& key, const Json& waarde) {
  cfg_bewerk([&](Json& c) { c[key] = waarde; });
}

}  // namespace tervalo
