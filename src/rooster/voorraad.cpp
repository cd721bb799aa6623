// Where a user's mosques are, and keeping them read.
#include "rooster/rooster.h"

namespace tervalo {

namespace fs = std::filesystem;

std::vector<fs::path> moskee_mappen(const char* xdg_data_home, const char* xdg_data_dirs, const char* home) {
  std::vector<fs::path> uit;
  const fs::path sub = fs::path("tervalo") / "moskeeen";
  if (xdg_data_home && *xdg_data_home) {
    if (fs::path(xdg_data_home).is_absolute()) uit.push_back(fs::path(xdg_data_home) / sub);
  } else if (home && *home && fs::path(home).is_absolute()) {
    uit.push_back(fs::path(home) / ".local" / "share" / sub);
  }
  std::string_view dirs = xdg_data_dirs && *xdg_data_dirs ? xdg_data_dirs : "/usr/local/share/:/usr/share/";
  while (true) {
    size_t dp = dirs.find(':');
    fs::path map(dirs.substr(0, dp));
    if (map.is_absolute()) uit.push_back(map / sub);
    if (dp == std::string_view::npos) break;
    dirs.remove_prefix(dp + 1);
  }
  for (auto& p : uit) p = p.lexically_normal();
  return uit;
}

MoskeeVoorraad::MoskeeVoorraad(std::vector<fs::path> mappen, std::function<void()> na_lezen)
    : mappen_(std::move(mappen)), na_lezen_(std::move(na_lezen)), set_(std::make_shared<const MoskeeSet>()) {}

std::shared_ptr<const MoskeeSet> MoskeeVoorraad::lees() {
  // A reading counts only when the folders' stamp is the same before and
  // after it: a file being rewritten in place (a table cut at a line end
  // reads as a shorter whole) is read again until it holds still.
  const auto vorige = set_.load();
  std::uint64_t voor = stempel(mappen_);
  for (int poging = 0; poging < MAX_POGINGEN; ++poging) {
    auto nieuw = std::make_shared<const MoskeeSet>(lees_moskeeen(mappen_, vorige.get()));
    if (na_lezen_) na_lezen_();
    const std::uint64_t na = stempel(mappen_);
    if (na == voor) {
      set_.store(nieuw);
      stempel_ = na;
      gelezen_ = true;
      return nieuw;
    }
    voor = na;
  }
  // Still changing: what was published stays; the next check reads again.
  return vorige;
}

std::shared_ptr<const MoskeeSet> MoskeeVoorraad::herlaad() {
  std::lock_guard<std::mutex> een(lees_mutex_);
  return lees();
}

bool MoskeeVoorraad::veranderd() const { return !gelezen_ || stempel(mappen_) != stempel_; }

std::shared_ptr<const MoskeeSet> MoskeeVoorraad::set() {
  std::lock_guard<std::mutex> een(lees_mutex_);
  return veranderd() ? lees() : set_.load();
}

}  // namespace tervalo
