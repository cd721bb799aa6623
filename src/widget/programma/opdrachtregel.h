#pragma once
// The command-line modes beside the widget: --times for scripts and status
// bars, --help and --version.
#include <optional>
#include <ostream>

#include "kern/klok.h"

namespace tervalo {

// A strict YYYY-MM-DD calendar date (2026-02-30 is none).
std::optional<Datum> lees_datum(const char* tekst);

// Runs the mode the arguments ask for and gives its exit status; nothing when
// there are no arguments (the widget starts). Writes only to `uit` and `fout`:
// no configuration, no autostart entry, no window.
std::optional<int> voer_opdrachtregel_uit(int argc, const char* const* argv, std::ostream& uit,
                                          std::ostream& fout);

}  // namespace tervalo
