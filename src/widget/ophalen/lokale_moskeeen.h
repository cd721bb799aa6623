#pragma once
// Mosques on this computer: the timetable folders of the user and of the
// system, read when first needed (never at start-up) and read again when a
// file in them changed, so a mosque that publishes next month's table needs
// no restart.
#include <filesystem>
#include <memory>
#include <vector>

#include "rooster/rooster.h"

namespace tervalo {

// $XDG_DATA_HOME/tervalo/moskeeen (default ~/.local/share/tervalo/moskeeen),
// then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with
// /tervalo/moskeeen; a slug found twice: the first wins.
std::vector<std::filesystem::path> moskee_mappen();
// Tests point the folders elsewhere; an empty list restores the default.
void zet_moskee_mappen(std::vector<std::filesystem::path> mappen);

// Whether any of the folders exists.
bool heeft_moskee_map();

// The current set; read (again) when the folders changed since the last read
// (a mosque whose files broke meanwhile keeps its last good version). Any
// thread; never null.
std::shared_ptr<const MoskeeSet> lokale_moskeeen();

}  // namespace tervalo
