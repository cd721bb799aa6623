// The mosques of one or more folders: reading them, finding one, searching.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "core/vouwen.h"
#include "rooster/intern.h"

namespace tervalo {

namespace fs = std::filesystem;

namespace {

// The names in a folder, ordered (hidden ones left out); false when it cannot be read.
bool namen_in(const fs::path& map, std::vector<std::string>& namen) {
  std::error_code ec;
  for (fs::directory_iterator it(map, ec), eind; !ec && it != eind; it.increment(ec)) {
    std::string naam = it->path().filename().string();
    if (!naam.empty() && naam[0] != '.') namen.push_back(std::move(naam));
  }
  std::sort(namen.begin(), namen.end());
  return !ec;
}

std::string map_reden(const std::error_code& ec) {
  if (ec.value() == ELOOP) return "symbolische link in een lus";
  if (ec.value() == EACCES || ec.value() == EPERM) return "niet te lezen: geen toegang";
  return "niet te lezen";
}

}  // namespace

MoskeeSet lees_moskeeen(const std::vector<fs::path>& mappen, const MoskeeSet* vorige) {
  MoskeeSet set;
  std::set<std::string, std::less<>> gezien;
  for (const auto& basis : mappen) {
    std::error_code ec;
    fs::path basis_echt = fs::canonical(basis, ec);
    if (ec) {
      // A folder that does not exist holds no mosques; anything else is worth telling.
      if (ec.value() != ENOENT && ec.value() != ENOTDIR) set.problemen.push_back({basis, 0, map_reden(ec)});
      continue;
    }
    if (!fs::is_directory(basis_echt, ec)) continue;
    std::vector<std::string> namen;
    if (!namen_in(basis_echt, namen)) {
      set.problemen.push_back({basis, 0, "map niet te lezen"});
      continue;
    }
    for (const auto& naam : namen) {
      fs::path map = basis / naam;
      auto soort = fs::symlink_status(map, ec);
      if (ec) continue;  // gone meanwhile
      fs::path map_echt = basis_echt / naam;
      if (fs::is_symlink(soort)) {
        map_echt = fs::canonical(map, ec);
        if (ec) {
          if (ec.value() == ELOOP) set.problemen.push_back({map, 0, map_reden(ec)});
          continue;  // a dangling link is no mosque
        }
        if (!fs::is_directory(map_echt, ec)) continue;
        if (!binnen(map_echt, basis_echt)) {
          set.problemen.push_back({map, 0, "link wijst buiten de map"});
          continue;
        }
      } else if (!fs::is_directory(soort)) {
        continue;  // a loose file beside the mosques
      }
      if (!geldige_slug(naam)) {
        set.problemen.push_back({map, 0, "ongeldige mapnaam: alleen a-z, 0-9, '-', '_' en '.'"});
        continue;
      }
      if (!gezien.insert(naam).second) continue;  // an earlier folder has it
      auto data = lees_moskee_map(map, naam, basis_echt, set.problemen);
      if (data) {
        set.moskeeen.emplace_back(std::move(data));
      } else if (vorige) {
        if (const Moskee* oud = vorige->vind(naam)) set.moskeeen.push_back(*oud);
      }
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
  void voeg_stat(const fs::path& p) {
    struct stat st{};
    if (::stat(p.c_str(), &st) != 0) {
      int fout = errno;
      voeg(&fout, sizeof fout);
      return;
    }
    std::int64_t waarden[] = {static_cast<std::int64_t>(st.st_mode), static_cast<std::int64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec,
                              st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
    voeg(waarden, sizeof waarden);
  }
};

}  // namespace

std::uint64_t stempel(const std::vector<fs::path>& mappen) {
  Stempelaar s;
  for (const auto& basis : mappen) {
    s.voeg(basis.native());
    s.voeg_stat(basis);
    std::vector<std::string> namen;
    if (!namen_in(basis, namen)) continue;
    for (const auto& naam : namen) {
      fs::path map = basis / naam;
      s.voeg(naam);
      s.voeg_stat(map);
      std::vector<std::string> bestanden;
      std::error_code ec;
      if (!fs::is_directory(map, ec) || !namen_in(map, bestanden)) continue;
      for (const auto& b : bestanden) {
        s.voeg(b);
        s.voeg_stat(map / b);
      }
    }
  }
  return s.h;
}

}  // namespace tervalo
