/*
 * Holds the program-wide state in file-local variables, with separate mutexes for the settings
 * place, the settings record, the times, the sent keys and the GUI poster. Callers get copies,
 * shared pointers to immutable maps, or a callback run under the lock. A save looks up the
 * settings folder while it holds the record's mutex, so code that holds g_base_mutex must not take
 * the record's.
 */
#include "toestand/state.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <string>
#include <string_view>
#include <system_error>

#include "kern/klok.h"

namespace tervalo {
namespace {

std::mutex g_base_mutex;
std::filesystem::path g_base_override;
#ifdef TERVALO_INSTELLINGEN_XDG
InstellingenPlek g_plek = InstellingenPlek::xdg;
#else
InstellingenPlek g_plek = InstellingenPlek::programma_map;
#endif

// Recursive because the save called from cfg_transactie reads the record again on the same thread;
// a plain mutex would deadlock there.
std::recursive_mutex g_cfg_mutex;
Json g_cfg = Json::object();

std::mutex g_tijden_mutex;
TijdenPtr g_tijden = std::make_shared<const Tijden>();
TijdenPtr g_iqamah = std::make_shared<const Tijden>();
std::optional<Datum> g_tijden_datum;

std::mutex g_notif_mutex;
std::set<std::string> g_notif;

std::mutex g_poster_mutex;
GuiPoster g_poster;

std::filesystem::path exe_dir() {
  try {
    return programma_pad().parent_path();
  } catch (const std::exception&) {
    std::error_code ec;
    return std::filesystem::current_path(ec);
  }
}

}  // namespace

std::filesystem::path programma_pad_van(const std::filesystem::path& link) {
  std::error_code ec;
  auto echt = std::filesystem::canonical(link, ec);
  // Resolving the link as it stands comes first, so a program whose real name ends in " (deleted)"
  // keeps that name.
  if (!ec) return echt;
  static constexpr std::string_view WEG = " (deleted)";
  std::string doel = std::filesystem::read_symlink(link).string();
  // "/opt/x/prog (deleted)" becomes "/opt/x/prog"; the canonical call after it throws when no file
  // is there.
  if (doel.size() > WEG.size() && doel.ends_with(WEG)) doel.resize(doel.size() - WEG.size());
  return std::filesystem::canonical(doel);
}

std::filesystem::path programma_pad() { return programma_pad_van("/proc/self/exe"); }

std::filesystem::path xdg_instellingen_map(const char* xdg_config_home, const char* home) {
  if (xdg_config_home != nullptr && std::filesystem::path(xdg_config_home).is_absolute())
    return std::filesystem::path(xdg_config_home) / "tervalo";
  if (home != nullptr && std::filesystem::path(home).is_absolute())
    return std::filesystem::path(home) / ".config" / "tervalo";
  return {};
}

namespace {
// The XDG folder of this process's user: HOME, else the password database.
std::filesystem::path eigen_xdg_map() {
  const char* home = std::getenv("HOME");
  // A relative HOME counts as unset, just as in xdg_instellingen_map. If the password database
  // gives no absolute path either, the folder falls back to the program's own.
  if (home == nullptr || !std::filesystem::path(home).is_absolute()) {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  auto map = xdg_instellingen_map(std::getenv("XDG_CONFIG_HOME"), home);
  return map.empty() ? exe_dir() : map;
}
}  // namespace

std::filesystem::path BASE_DIR() {
  std::lock_guard<std::mutex> hold(g_base_mutex);
  if (!g_base_override.empty()) return g_base_override;
  if (g_plek == InstellingenPlek::xdg) return eigen_xdg_map();
  // Worked out once, at the first call that gets here, so a later change of the working directory
  // or the executable cannot move the folder. The override and the XDG place are looked up again
  // at each call.
  static const std::filesystem::path dir = exe_dir();
  return dir;
}

InstellingenPlek instellingen_plek() {
  std::lock_guard<std::mutex> hold(g_base_mutex);
  return g_plek;
}

void zet_instellingen_plek(InstellingenPlek plek) {
  std::lock_guard<std::mutex> hold(g_base_mutex);
  g_plek = plek;
}

void maak_instellingen_map() {
  if (instellingen_plek() != InstellingenPlek::xdg) return;
  std::filesystem::path deel;
  for (const auto& stuk : BASE_DIR()) {
    deel /= stuk;
    // For /home/u/.config/tervalo this tries /, /home, /home/u and so on; parts that exist answer
    // EEXIST and are passed over, keeping their mode. Any other error ends the walk quietly.
    if (::mkdir(deel.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::filesystem::path CONFIG_FILE() { return BASE_DIR() / "config.json"; }

void zet_base_dir(const std::filesystem::path& dir) {
  std::lock_guard<std::mutex> hold(g_base_mutex);
  g_base_override = dir;
}

namespace detail {
std::recursive_mutex& cfg_mutex() { return g_cfg_mutex; }
const Json& cfg_record() { return g_cfg; }
}  // namespace detail

Json cfg_kopie() {
  std::lock_guard<std::recursive_mutex> hold(g_cfg_mutex);
  return g_cfg;
}

void cfg_vervang(Json record) {
  std::lock_guard<std::recursive_mutex> hold(g_cfg_mutex);
  // After the swap the parameter holds the old record, which is freed once the lock is released.
  g_cfg.swap(record);
}

void cfg_transactie(const std::function<void(Json&)>& wijzig, const std::function<void()>& bewaar) {
  std::lock_guard<std::recursive_mutex> hold(g_cfg_mutex);
  // A full copy taken before the change, because wijzig edits g_cfg in place and may throw
  // halfway; putting the copy back also undoes changes when only bewaar failed.
  Json voor = g_cfg;
  try {
    wijzig(g_cfg);
    bewaar();
  } catch (...) {
    g_cfg = std::move(voor);
    throw;
  }
}

TijdenPtr tijden_nu() {
  std::lock_guard<std::mutex> hold(g_tijden_mutex);
  return g_tijden;
}

TijdenPtr iqamah_nu() {
  std::lock_guard<std::mutex> hold(g_tijden_mutex);
  return g_iqamah;
}

void tijden_publiceer(Tijden nieuw, std::optional<Datum> datum, Tijden iqamah) {
  auto ptr = std::make_shared<const Tijden>(std::move(nieuw));
  auto iqamah_ptr = std::make_shared<const Tijden>(std::move(iqamah));
  // The allocations and the clock reading come before the lock, so the hold covers little more
  // than two pointer swaps, and an exception up to here leaves the published times as they were.
  const Datum voor = datum.value_or(vandaag());
  std::lock_guard<std::mutex> hold(g_tijden_mutex);
  g_tijden.swap(ptr);
  g_iqamah.swap(iqamah_ptr);
  g_tijden_datum = voor;
  // the old maps are released after the lock, when the pointers go out of scope
}

std::optional<Datum> tijden_datum() {
  std::lock_guard<std::mutex> hold(g_tijden_mutex);
  return g_tijden_datum;
}

bool notif_verstuurd_bevat(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_notif_mutex);
  return g_notif.count(key) > 0;
}

void notif_verstuurd_voeg_toe(const std::string& key) {
  std::lock_guard<std::mutex> hold(g_notif_mutex);
  g_notif.insert(key);
}

void notif_verstuurd_leeg() {
  std::lock_guard<std::mutex> hold(g_notif_mutex);
  g_notif.clear();
}

void zet_gui_poster(GuiPoster poster) {
  std::lock_guard<std::mutex> hold(g_poster_mutex);
  g_poster = std::move(poster);
}

bool post_naar_gui(GuiTaak taak) {
  try {
    std::lock_guard<std::mutex> hold(g_poster_mutex);
    if (!g_poster) return false;
    // The poster runs under the mutex, so zet_gui_poster cannot replace it during the call. It
    // must therefore not call either function itself on this thread: the mutex is not recursive.
    g_poster(std::move(taak));
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace tervalo
