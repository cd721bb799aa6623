#pragma once
// Program-wide state shared by the GUI thread, the reminder thread and the
// settings' workers. Every piece has one owner and one rule for sharing:
//  - cfg: one mutex; changed on the GUI thread only; other threads copy what
//    they need under one hold (cfg_kopie / cfg_met).
//  - tijden: an immutable map, published by one atomic swap; readers take one
//    snapshot per piece of work (tijden_nu).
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

#include <nlohmann/json.hpp>

namespace tervalo {

using Json = nlohmann::ordered_json;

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

// Directory of the running executable, and config.json inside it.
std::filesystem::path BASE_DIR();
std::filesystem::path CONFIG_FILE();
// Tests point the program directory elsewhere; an empty path restores the default.
void zet_base_dir(const std::filesystem::path& dir);

// ---- cfg -------------------------------------------------------------------
std::mutex& cfg_mutex();
Json& cfg_onbewaakt();  // the record itself; hold cfg_mutex() or be the GUI thread reading

// Copy of the whole record under one hold (any thread).
Json cfg_kopie();
// Runs f(cfg) under one hold and returns its result (reads on other threads,
// and every change on the GUI thread, a save's several changes in one call).
template <class F>
auto cfg_met(F&& f) -> decltype(f(std::declval<Json&>())) {
  std::lock_guard<std::mutex> hold(cfg_mutex());
  return f(cfg_onbewaakt());
}
// Sets one key under the mutex.
void cfg_zet(const std::string& key, const Json& value);

// ---- tijden ----------------------------------------------------------------
// prayer key -> time text (HH:MM as the service gave it)
using Tijden = std::map<std::string, std::string>;
using TijdenPtr = std::shared_ptr<const Tijden>;

TijdenPtr tijden_nu();                 // one snapshot; never null
// Replaces the whole map at once, recording the local date it was fetched for
// (today when not given).
void tijden_publiceer(Tijden nieuw, std::optional<std::chrono::year_month_day> datum = std::nullopt);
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
