#pragma once
// Program-wide state shared by the GUI thread, the reminder thread and the
// settings' workers. Every piece has one owner and one rule for sharing:
//  - cfg: one mutex, which the thread that holds it may take again (the
//    write of the file reads cfg inside the change that calls it); changed
//    only through cfg_transactie (wijzig_instellingen, on the GUI thread) and
//    cfg_vervang (loading); readers copy what they need under one hold
//    (cfg_kopie / cfg_met).
//  - tijden: an immutable map, published by one atomic swap; readers take one
//    snapshot per piece of work (tijden_nu). Beside it, swapped with it, the
//    day's congregation times (iqamah_nu): the one place the program keeps them.
//  - notif_verstuurd: its own mutex; never held while a notification is sent.
//  - tasks for the GUI thread: one way in, post_naar_gui; the floating window
//    receives them while it exists, and a post without it is dropped.
#include <filesystem>
#include <functional>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "kern/typen.h"

namespace tervalo {

// Canonical path of the running executable (every symbolic link resolved, so
// a program started through a link in a bin directory names its real place),
// read afresh at each call. Throws std::filesystem::filesystem_error when no
// program is found there.
std::filesystem::path programma_pad();
// The same for an executable link of /proc (tests pass another link). A file
// replaced while it runs (an install over a running copy) shows in that link
// as its old place followed by " (deleted)": the program now at that place
// is the answer.
std::filesystem::path programma_pad_van(const std::filesystem::path& link);

// The settings folder, and config.json inside it. Beside the program (make run,
// make install), or, in a build for a system-wide install, which cannot write
// beside /usr/bin/tervalo-widget (CMake option TERVALO_PAKKET, which defines
// TERVALO_INSTELLINGEN_XDG), in the user's XDG folder (xdg_instellingen_map).
std::filesystem::path BASE_DIR();
std::filesystem::path CONFIG_FILE();
// Tests point the settings folder elsewhere; an empty path restores the default.
void zet_base_dir(const std::filesystem::path& dir);

enum class InstellingenPlek { programma_map, xdg };
InstellingenPlek instellingen_plek();
// Tests choose the place; the build's choice is the default.
void zet_instellingen_plek(InstellingenPlek plek);
// $XDG_CONFIG_HOME/tervalo when that is an absolute path (the XDG rule: a
// relative one is ignored), else <home>/.config/tervalo; empty when home is not
// absolute either. Null pointers stand for unset variables.
std::filesystem::path xdg_instellingen_map(const char* xdg_config_home, const char* home);
// Before a save: in the XDG place, makes the settings folder and any missing
// parent, for the user alone (0700), as the XDG rules ask. Beside the program
// nothing is made (a missing program directory stays an error). A folder that
// cannot be made is left to the save to report.
void maak_instellingen_map();

// ---- cfg ----------------------------------------------------------------------
// Copy of the whole record under one hold (any thread).
Json cfg_kopie();
// Runs f(record) under one hold and returns its result: several readings
// that must agree, on any thread.
template <class F>
auto cfg_met(F&& f);
// Replaces the whole record: the file just read (laad_config), tests.
void cfg_vervang(Json record);
// Changes the record with `wijzig`, then calls `bewaar`, which keeps the
// changed record (it reads it with cfg_met or cfg_kopie on this thread),
// both under one hold, so that no other thread sees a change that is not
// kept; when either throws, the record is put back as it was and the error
// thrown on. wijzig_instellingen (toestand/config.h) is built on it, with
// sla_config_op to keep; nothing else changes the record.
void cfg_transactie(const std::function<void(Json&)>& wijzig, const std::function<void()>& bewaar);

namespace detail {
std::recursive_mutex& cfg_mutex();
const Json& cfg_record();  // hold cfg_mutex()
}  // namespace detail

template <class F>
auto cfg_met(F&& f) {
  std::lock_guard<std::recursive_mutex> hold(detail::cfg_mutex());
  return f(detail::cfg_record());
}

// ---- tijden ----------------------------------------------------------------
// A day as it is fetched: its times, and the congregation (iqamah) time of
// each prayer whose source, a mosque, gives one (prayer key -> HH:MM; empty
// for every other source). A fetch of times alone converts to one.
struct OpgehaaldeDag {
  Tijden tijden;
  Tijden iqamah;
  OpgehaaldeDag() = default;
  OpgehaaldeDag(Tijden t, Tijden i = {}) : tijden(std::move(t)), iqamah(std::move(i)) {}
};

TijdenPtr tijden_nu();                 // one snapshot; never null
// The congregation times published with the current times; one snapshot,
// never null (empty when the day has none).
TijdenPtr iqamah_nu();
// Replaces the whole map, and the congregation times with it, at once,
// recording the local date they were fetched for (today when not given).
void tijden_publiceer(Tijden nieuw, std::optional<std::chrono::year_month_day> datum = std::nullopt,
                      Tijden iqamah = {});
// The date the current map was fetched for; nothing before the first publication.
std::optional<std::chrono::year_month_day> tijden_datum();

// ---- notif_verstuurd ---------------------------------------------------------
bool notif_verstuurd_bevat(const std::string& key);
void notif_verstuurd_voeg_toe(const std::string& key);
void notif_verstuurd_leeg();

// ---- tasks for the GUI thread ------------------------------------------------
// The one way from another thread to the windows: the reminder thread's
// refresh of the floating window, and the answers of the settings' workers.
using GuiTaak = std::function<void()>;
using GuiPoster = std::function<void(GuiTaak)>;
// The floating window installs the poster that queues a task on the GUI
// thread when it appears, and clears it (an empty one) when it goes.
void zet_gui_poster(GuiPoster poster);
// Queues a task for the GUI thread; returns false (task dropped) when no
// floating window exists. Never throws. A task that is queued runs only
// while the window still exists; one that refers to a window or tab of its
// own checks there that it still exists.
bool post_naar_gui(GuiTaak taak);

}  // namespace tervalo
