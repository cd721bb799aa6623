#include "ophalen/lokale_moskeeen.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace tervalo {
namespace fs = std::filesystem;
namespace {

std::mutex g_mutex;
std::vector<fs::path> g_mappen;           // set by tests; empty: the default
std::shared_ptr<MoskeeVoorraad> g_voorraad;  // the stock of the folders it was made for

std::vector<fs::path> standaard_mappen() {
  // A relative XDG_DATA_HOME is invalid and ignored: the default under HOME then.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && !fs::path(data_home).is_absolute()) data_home = nullptr;
  return moskee_mappen(data_home, std::getenv("XDG_DATA_DIRS"), std::getenv("HOME"));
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
  g_voorraad.reset();
}

bool heeft_moskee_map() {
  for (const fs::path& map : moskee_mappen()) {
    std::error_code fout;
    if (fs::is_directory(map, fout)) return true;
  }
  return false;
}

std::shared_ptr<const MoskeeSet> lokale_moskeeen() {
  const std::vector<fs::path> mappen = moskee_mappen();
  std::shared_ptr<MoskeeVoorraad> voorraad;
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    // The environment can name other folders than last time (tests do).
    if (!g_voorraad || g_voorraad->mappen() != mappen) g_voorraad = std::make_shared<MoskeeVoorraad>(mappen);
    voorraad = g_voorraad;
  }
  return voorraad->set();
}

}  // namespace tervalo
