// The mosques of one or more folders: reading them, finding one, searching.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <cstring>
#include <set>

#include "kern/vouwen.h"
#include "prive/intern.h"

namespace tervalo {

namespace fs = std::filesystem;

namespace {

std::string map_reden(const std::error_code& ec) {
  if (ec.value() == ELOOP) return "symbolische link in een lus";
  if (ec.value() == EACCES || ec.value() == EPERM) return "niet te lezen: geen toegang";
  return "niet te lezen";
}

}  // namespace

namespace {

// One step of a read, in the order met: a mosque folder to read, or a problem
// met while looking for them.
struct Stap {
  fs::path map;
  std::string slug;        // empty: only the problem
  fs::path basis_echt;
  std::vector<Probleem> problemen;
  std::shared_ptr<const Moskee::Data> data;
};

// The folders found, with the problems met on the way; a slug found in an
// earlier folder wins.
std::vector<Stap> zoek_mappen(const std::vector<fs::path>& mappen) {
  std::vector<Stap> stappen;
  auto probleem = [&](const fs::path& pad, std::string reden) {
    stappen.push_back({pad, {}, {}, {{pad, 0, std::move(reden)}}, nullptr});
  };
  std::set<std::string, std::less<>> gezien;
  for (const auto& basis : mappen) {
    std::error_code ec;
    fs::path basis_echt = fs::canonical(basis, ec);
    if (ec) {
      // A folder that does not exist holds no mosques; anything else is worth telling.
      if (ec.value() != ENOENT && ec.value() != ENOTDIR) probleem(basis, map_reden(ec));
      continue;
    }
    if (!fs::is_directory(basis_echt, ec)) continue;
    std::vector<std::string> namen;
    if (!namen_in(basis_echt, namen)) {
      probleem(basis, "map niet te lezen");
      continue;
    }
    for (const auto& naam : namen) {
      fs::path map = basis / naam;
      auto soort = fs::symlink_status(map, ec);
      if (ec) continue;  // gone meanwhile
      if (fs::is_symlink(soort)) {
        fs::path map_echt = fs::canonical(map, ec);
        if (ec) {
          if (ec.value() == ELOOP) probleem(map, map_reden(ec));
          continue;  // a dangling link is no mosque
        }
        if (!fs::is_directory(map_echt, ec)) continue;
        if (!binnen(map_echt, basis_echt)) {
          probleem(map, "link wijst buiten de map");
          continue;
        }
      } else if (!fs::is_directory(soort)) {
        continue;  // a loose file beside the mosques
      }
      if (!geldige_slug(naam)) {
        probleem(map, "ongeldige mapnaam: alleen a-z, 0-9, '-', '_' en '.'");
        continue;
      }
      if (!gezien.insert(naam).second) continue;  // an earlier folder has it
      stappen.push_back({map, naam, basis_echt, {}, nullptr});
    }
  }
  return stappen;
}

// Reads the mosque folders among `stappen`, on several threads when there are many.
void lees_mappen(std::vector<Stap>& stappen) {
  std::atomic<size_t> volgende{0};
  auto werk = [&] {
    for (size_t i; (i = volgende.fetch_add(1)) < stappen.size();) {
      Stap& s = stappen[i];
      if (s.slug.empty()) continue;
      try {
        s.data = lees_moskee_map(s.map, s.slug, s.basis_echt, s.problemen);
      } catch (const std::exception&) {  // out of memory
        s.data = nullptr;
        s.problemen.push_back({s.map, 0, "niet te lezen: te weinig geheugen"});
      }
    }
  };
  constexpr size_t PER_DRAAD = 32;  // fewer folders than this are not worth a thread
  size_t draden = std::min<size_t>({std::thread::hardware_concurrency(), stappen.size() / PER_DRAAD, 8});
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < draden; ++i) {
    try {
      helpers.emplace_back(werk);
    } catch (const std::system_error&) {
      break;  // no thread to be had: this one does it all
    }
  }
  werk();
  for (auto& t : helpers) t.join();
}

}  // namespace

MoskeeSet lees_moskeeen(const std::vector<fs::path>& mappen, const MoskeeSet* vorige) {
  MoskeeSet set;
  std::vector<Stap> stappen = zoek_mappen(mappen);
  lees_mappen(stappen);
  for (auto& s : stappen) {
    for (auto& p : s.problemen) set.problemen.push_back(std::move(p));
    if (s.slug.empty()) continue;
    if (s.data) {
      set.moskeeen.emplace_back(std::move(s.data));
    } else if (vorige) {
      if (const Moskee* oud = vorige->vind(s.slug)) set.moskeeen.push_back(*oud);
    }
  }
  std::sort(set.moskeeen.begin(), set.moskeeen.end(),
            [](const Moskee& a, const Moskee& b) { return a.slug() < b.slug(); });
  return set;
}

const Moskee* MoskeeSet::vind(std::string_view slug) const {
  auto it = std::lower_bound(moskeeen.begin(), moskeeen.end(), slug,
                             [](const Moskee& m, std::string_view s) { return m.slug() < s; });
  return it != moskeeen.end() && it->slug() == slug ? &*it : nullptr;
}

std::vector<const Moskee*> MoskeeSet::zoek(std::string_view zoekterm, size_t max) const {
  std::string gevouwen = vouw(zoekterm);
  std::vector<std::string_view> woorden;
  for (std::string_view rest = gevouwen; !rest.empty();) {
    size_t spatie = rest.find(' ');
    woorden.push_back(rest.substr(0, spatie));
    if (spatie == std::string_view::npos) break;
    rest.remove_prefix(spatie + 1);
  }
  struct Treffer {
    bool woordbegin;
    const Moskee* moskee;
  };
  std::vector<Treffer> treffers;
  for (const auto& m : moskeeen) {
    const std::string& tekst = m.data_->zoektekst;
    bool overal = true, begin = true;
    for (auto w : woorden) {
      if (tekst.find(w) == std::string::npos) {
        overal = false;
        break;
      }
      if (begin && !begint_woord(tekst, w)) begin = false;
    }
    if (overal) treffers.push_back({begin, &m});
  }
  auto volgorde = [](const Treffer& a, const Treffer& b) {
    if (a.woordbegin != b.woordbegin) return a.woordbegin;
    const auto& na = a.moskee->data_->naam_gevouwen;
    const auto& nb = b.moskee->data_->naam_gevouwen;
    if (na != nb) return na < nb;
    return a.moskee->slug() < b.moskee->slug();
  };
  size_t n = std::min(max, treffers.size());
  std::partial_sort(treffers.begin(), treffers.begin() + static_cast<std::ptrdiff_t>(n), treffers.end(), volgorde);
  std::vector<const Moskee*> uit;
  uit.reserve(n);
  for (size_t i = 0; i < n; ++i) uit.push_back(treffers[i].moskee);
  return uit;
}

namespace {

struct Stempelaar {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  void voeg(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void voeg(std::string_view t) {
    voeg(t.data(), t.size());
    voeg("\0", 1);
  }
  // Follows links: a changed target counts.
  void voeg_stat(int map, const char* naam, struct stat& st) {
    if (::fstatat(map, naam, &st, 0) != 0) {
      int fout = errno;
      voeg(&fout, sizeof fout);
      st.st_mode = 0;
      return;
    }
    std::int64_t waarden[] = {static_cast<std::int64_t>(st.st_mode), static_cast<std::int64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec,
                              st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    voeg(waarden, sizeof waarden);
  }
};

// An open folder, closed at the end of its scope.
struct OpenMap {
  int fd;
  explicit OpenMap(int f) : fd(f) {}
  ~OpenMap() {
    if (fd >= 0) ::close(fd);
  }
  OpenMap(const OpenMap&) = delete;
  OpenMap& operator=(const OpenMap&) = delete;
};

}  // namespace

bool namen_in(int fd, std::vector<std::string>& namen) {
  const int kopie = ::dup(fd);
  if (kopie < 0) return false;
  DIR* dir = ::fdopendir(kopie);
  if (!dir) {
    ::close(kopie);
    return false;
  }
  ::rewinddir(dir);
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') namen.emplace_back(e->d_name);
    errno = 0;
  }
  const bool gelukt = errno == 0;
  ::closedir(dir);
  std::sort(namen.begin(), namen.end());
  return gelukt;
}

bool namen_in(const fs::path& map, std::vector<std::string>& namen) {
  OpenMap m(::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return m.fd >= 0 && namen_in(m.fd, namen);
}

// Plain system calls relative to open folders: this runs before every search.
std::uint64_t stempel(const std::vector<fs::path>& mappen) {
  Stempelaar s;
  struct stat st{};
  for (const auto& basis : mappen) {
    s.voeg(basis.native());
    s.voeg_stat(AT_FDCWD, basis.c_str(), st);
    OpenMap b(::open(basis.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (b.fd < 0) continue;
    std::vector<std::string> namen;
    namen_in(b.fd, namen);  // what could be read counts
    for (const auto& naam : namen) {
      s.voeg(naam);
      s.voeg_stat(b.fd, naam.c_str(), st);
      if (!S_ISDIR(st.st_mode)) continue;
      OpenMap m(::openat(b.fd, naam.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (m.fd < 0) continue;
      std::vector<std::string> bestanden;
      namen_in(m.fd, bestanden);
      for (const auto& bestand : bestanden) {
        s.voeg(bestand);
        s.voeg_stat(m.fd, bestand.c_str(), st);
      }
    }
  }
  return s.h;
}

}  // namespace tervalo
