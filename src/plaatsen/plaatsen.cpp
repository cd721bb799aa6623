// geonames.h first: it brings in GIO, whose `signals` must not meet Qt's macro.
#include <geonames.h>

#include "plaatsen/plaatsen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "core/vouwen.h"

namespace tervalo {
namespace {

constexpr double GRAAD = M_PI / 180.0;

// Names back to back in one string; entry i runs from begin[i] to begin[i + 1].
struct Tekstrij {
  std::string tekens;
  std::vector<uint32_t> begin{0};

  void voeg_toe(std::string_view s) {
    tekens.append(s);
    begin.push_back(static_cast<uint32_t>(tekens.size()));
  }
  std::string_view operator[](size_t i) const {
    return std::string_view(tekens).substr(begin[i], begin[i + 1] - begin[i]);
  }
  size_t size() const { return begin.size() - 1; }
};

// A point on the unit sphere: the straight-line (chord) distance between two
// of them orders places exactly as the great-circle distance does, with no
// seam at the date line and no crowding at the poles.
struct Punt {
  double x, y, z;
};

Punt op_bol(double lat, double lng) {
  const double φ = lat * GRAAD, λ = lng * GRAAD;
  return {std::cos(φ) * std::cos(λ), std::cos(φ) * std::sin(λ), std::sin(φ)};
}

double as(const Punt& p, int a) { return a == 0 ? p.x : a == 1 ? p.y : p.z; }

double afstand2(const Punt& a, const Punt& b) {
  const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

struct Knoop {
  Punt punt;
  uint32_t plaats;  // the library's index
};

// Everything read from the library, once; read-only afterwards.
struct Gazetteer {
  // By the library's index.
  Tekstrij namen;
  std::vector<double> lat, lng;
  std::vector<uint32_t> inwoners;
  std::vector<uint16_t> zone;  // into zones
  std::vector<std::string> zones;

  // The name index: folded names, and the places sorted by folded name, the
  // most inhabitants first within one name.
  Tekstrij gevouwen;
  std::vector<uint32_t> op_naam;

  // A balanced k-d tree over the points, stored implicitly: the median of
  // [begin, end) is at its middle, split on the axis of its depth modulo 3.
  std::vector<Knoop> boom;

  Plaats plaats(uint32_t i) const {
    return Plaats{std::string(namen[i]), lat[i], lng[i], zones[zone[i]]};
  }
};

void bouw_boom(std::vector<Knoop>& k, size_t begin, size_t eind, int diepte) {
  if (eind - begin < 2) return;
  const size_t midden = begin + (eind - begin) / 2;
  const int a = diepte % 3;
  const auto b = k.begin();
  std::nth_element(b + static_cast<std::ptrdiff_t>(begin), b + static_cast<std::ptrdiff_t>(midden),
                   b + static_cast<std::ptrdiff_t>(eind),
                   [a](const Knoop& l, const Knoop& r) { return as(l.punt, a) < as(r.punt, a); });
  bouw_boom(k, begin, midden, diepte + 1);
  bouw_boom(k, midden + 1, eind, diepte + 1);
}

struct Zoeker {
  const std::vector<Knoop>& k;
  Punt doel;
  size_t beste = SIZE_MAX;
  double beste_d2 = INFINITY;

  void zoek(size_t begin, size_t eind, int diepte) {
    if (begin >= eind) return;
    const size_t midden = begin + (eind - begin) / 2;
    const double d2 = afstand2(k[midden].punt, doel);
    if (d2 < beste_d2) {
      beste_d2 = d2;
      beste = midden;
    }
    const int a = diepte % 3;
    const double verschil = as(doel, a) - as(k[midden].punt, a);
    const bool links_eerst = verschil < 0;
    if (links_eerst)
      zoek(begin, midden, diepte + 1);
    else
      zoek(midden + 1, eind, diepte + 1);
    if (verschil * verschil < beste_d2) {
      if (links_eerst)
        zoek(midden + 1, eind, diepte + 1);
      else
        zoek(begin, midden, diepte + 1);
    }
  }
};

Gazetteer lees_gazetteer() {
  Gazetteer g;
  const gint n = std::max(geonames_get_n_cities(), 0);
  g.lat.reserve(n);
  g.lng.reserve(n);
  g.inwoners.reserve(n);
  g.zone.reserve(n);
  g.namen.begin.reserve(n + 1);
  g.gevouwen.begin.reserve(n + 1);
  std::unordered_map<std::string, uint16_t> zone_nr;
  for (gint i = 0; i < n; ++i) {
    GeonamesCity* stad = geonames_get_city(i);
    if (!stad) {
      // Keep the indices aligned with the library's: a place that cannot be
      // read is one that no name finds and that is never nearest.
      g.namen.voeg_toe("");
      g.gevouwen.voeg_toe("");
      g.lat.push_back(NAN);
      g.lng.push_back(NAN);
      g.inwoners.push_back(0);
      g.zone.push_back(0);
      if (g.zones.empty()) g.zones.emplace_back();
      continue;
    }
    const char* naam = geonames_city_get_name(stad);
    const char* zone = geonames_city_get_timezone(stad);
    g.namen.voeg_toe(naam ? naam : "");
    g.gevouwen.voeg_toe(vouw(naam ? naam : ""));
    g.lat.push_back(geonames_city_get_latitude(stad));
    g.lng.push_back(geonames_city_get_longitude(stad));
    g.inwoners.push_back(geonames_city_get_population(stad));
    auto [it, nieuw] = zone_nr.try_emplace(zone ? zone : "", static_cast<uint16_t>(g.zones.size()));
    if (nieuw) g.zones.push_back(it->first);
    g.zone.push_back(it->second);
    geonames_city_free(stad);
  }
  g.namen.tekens.shrink_to_fit();
  g.gevouwen.tekens.shrink_to_fit();

  g.op_naam.resize(g.namen.size());
  std::iota(g.op_naam.begin(), g.op_naam.end(), 0u);
  std::sort(g.op_naam.begin(), g.op_naam.end(), [&](uint32_t l, uint32_t r) {
    if (const auto c = g.gevouwen[l].compare(g.gevouwen[r]); c != 0) return c < 0;
    if (g.inwoners[l] != g.inwoners[r]) return g.inwoners[l] > g.inwoners[r];
    return l < r;
  });

  for (uint32_t i = 0; i < g.lat.size(); ++i) {
    if (!std::isfinite(g.lat[i]) || !std::isfinite(g.lng[i])) continue;
    g.boom.push_back({op_bol(g.lat[i], g.lng[i]), i});
  }
  g.boom.shrink_to_fit();
  bouw_boom(g.boom, 0, g.boom.size(), 0);
  return g;
}

std::once_flag g_eenmaal;
const Gazetteer* g_gazetteer = nullptr;

// The gazetteer, read on the first call; an empty one when reading failed.
const Gazetteer& gazetteer() {
  std::call_once(g_eenmaal, [] {
    static Gazetteer g;
    try {
      g = lees_gazetteer();
    } catch (...) {
      g = Gazetteer{};
    }
    g_gazetteer = &g;
  });
  return *g_gazetteer;
}

// The library's own search (it matches word beginnings, and names in the
// language of the process's locale); its first answer.
std::optional<uint32_t> vraag_bibliotheek(const std::string& tekst, const Gazetteer& g) {
  guint aantal = 0;
  GError* fout = nullptr;
  gint* gevonden = geonames_query_cities_sync(tekst.c_str(), GEONAMES_QUERY_DEFAULT, &aantal,
                                              nullptr, &fout);
  std::optional<uint32_t> beste;
  if (gevonden && !fout) {
    for (guint k = 0; k < aantal; ++k) {
      const gint i = gevonden[k];
      if (i < 0 || static_cast<size_t>(i) >= g.namen.size() || !std::isfinite(g.lat[i])) continue;
      if (!beste || g.inwoners[i] > g.inwoners[*beste]) beste = static_cast<uint32_t>(i);
    }
  }
  if (fout) g_error_free(fout);
  g_free(gevonden);
  return beste;
}

}  // namespace

std::optional<Plaats> zoek_plaats(std::string_view naam) {
  try {
    const std::string_view voor_komma = naam.substr(0, naam.find(','));
    const std::string sleutel = vouw(voor_komma);
    if (sleutel.empty()) return std::nullopt;
    const Gazetteer& g = gazetteer();
    const auto eerste = std::lower_bound(
        g.op_naam.begin(), g.op_naam.end(), std::string_view(sleutel),
        [&](uint32_t i, std::string_view s) { return g.gevouwen[i] < s; });
    if (eerste != g.op_naam.end() && g.gevouwen[*eerste] == sleutel) return g.plaats(*eerste);
    if (g.namen.size() == 0) return std::nullopt;
    if (const auto i = vraag_bibliotheek(sleutel, g)) return g.plaats(*i);
    return std::nullopt;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Plaats> dichtstbij(double lat, double lng) {
  try {
    if (!std::isfinite(lat) || !std::isfinite(lng)) return std::nullopt;
    const Gazetteer& g = gazetteer();
    if (g.boom.empty()) return std::nullopt;
    Zoeker z{g.boom, op_bol(lat, lng)};
    z.zoek(0, g.boom.size(), 0);
    return g.plaats(g.boom[z.beste].plaats);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<Plaats> alle_plaatsen() {
  const Gazetteer& g = gazetteer();
  std::vector<Plaats> alle;
  alle.reserve(g.namen.size());
  for (uint32_t i = 0; i < g.namen.size(); ++i)
    if (std::isfinite(g.lat[i]) && std::isfinite(g.lng[i])) alle.push_back(g.plaats(i));
  return alle;
}

}  // namespace tervalo
