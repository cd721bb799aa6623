/*
 * Keeps one set of locally stored mosques in memory and reads it again when the stamp of its
 * folders differs. The folders are those given to zet_moskee_mappen or, when there are none, the
 * XDG data directories with the user's own first. g_mutex guards the folders, the set and its
 * stamp together.
 */
#include "prayer/lokale_moskeeen.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace tervalo {
namespace fs = std::filesystem;
namespace {

std::mutex g_mutex;
std::vector<fs::path> g_mappen;  // set by tests; empty: the default
std::shared_ptr<const MoskeeSet> g_set;
std::uint64_t g_stempel = 0;

std::string omgeving(const char* naam) {
  const char* w = std::getenv(naam);
  return w ? std::string(w) : std::string();
}

std::vector<fs::path> standaard_mappen() {
  std::vector<fs::path> mappen;
  // A relative path in these variables is to be ignored.
  std::string data_home = omgeving("XDG_DATA_HOME");
  if (data_home.empty() || data_home.front() != '/') {
    const std::string home = omgeving("HOME");
    if (!home.empty()) data_home = home + "/.local/share";
  }
  if (!data_home.empty()) mappen.push_back(fs::path(data_home) / "tervalo" / "moskeeen");
  std::string dirs = omgeving("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  size_t begin = 0;
  while (begin <= dirs.size()) {
    // The last piece has no colon: find gives npos, min makes that the length, and begin then
    // passes the end. In "/a:b:/c" the pieces start at 0, 3 and 5, and the relative "b" is
    // skipped.
    const size_t eind = std::min(dirs.find(':', begin), dirs.size());
    const std::string map = dirs.substr(begin, eind - begin);
    if (!map.empty() && map.front() == '/') mappen.push_back(fs::path(map) / "tervalo" / "moskeeen");
    begin = eind + 1;
  }
  return mappen;
}

}  // namespace

std::vector<fs::path> moskee_mappen() {
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (!g_mappen.empty()) return g_mappen;
  }
  return standaard_mappen();
}

void zet_moskee_mappen(std::vector<fs::path> mappen) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_mappen = std::move(mappen);
  // Without a set the next lokale_moskeeen reads afresh, whatever the stamp. Callers still holding
  // the old set keep it alive.
  g_set.reset();
  g_stempel = 0;
}

bool heeft_moskee_map() {
  for (const fs::path& map : moskee_mappen()) {
    std::error_code fout;
    if (fs::is_directory(map, fout)) return true;
  }
  return false;
}

std::shared_ptr<const MoskeeSet> lokale_moskeeen() {
  // moskee_mappen locks g_mutex itself, and a std::mutex cannot be locked twice by one thread, so
  // this call comes before the lock below.
  const std::vector<fs::path> mappen = moskee_mappen();
  const std::uint64_t nu = stempel(mappen);
  std::lock_guard<std::mutex> hold(g_mutex);
  if (!g_set || nu != g_stempel) {
    g_set = std::make_shared<const MoskeeSet>(lees_moskeeen(mappen));
    g_stempel = nu;
  }
  return g_set;
}

}  // namespace tervalo
