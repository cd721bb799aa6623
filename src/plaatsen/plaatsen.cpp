// geonames.h first: it brings in GIO, whose `signals` must not meet Qt's macro.
// Only its declarations are used: the library itself is opened at first use.
#include <geonames.h>

#include "plaatsen/plaatsen.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "kern/vouwen.h"
#include "plaatsen/mo_bestand.h"

namespace tervalo {
namespace {

constexpr double GRAAD = M_PI / 180.0;

// The functions of libgeonames and of the GLib it brings, opened at the
// first use: a program that links this library loads neither at start-up, and
// without libgeonames the gazetteer is empty.
struct Bibliotheek {
  decltype(&geonames_get_n_cities) get_n_cities;
  decltype(&geonames_get_city) get_city;
  decltype(&geonames_city_free) city_free;
  decltype(&geonames_city_get_name) city_get_name;
  decltype(&geonames_city_get_state) city_get_state;
  decltype(&geonames_city_get_country) city_get_country;
  decltype(&geonames_city_get_timezone) city_get_timezone;
  decltype(&geonames_city_get_latitude) city_get_latitude;
  decltype(&geonames_city_get_longitude) city_get_longitude;
  decltype(&geonames_city_get_population) city_get_population;
  decltype(&geonames_query_cities_sync) query_cities_sync;
  decltype(&g_variant_get_type_string) variant_get_type_string;
  decltype(&g_variant_get_child_value) variant_get_child_value;
  decltype(&g_variant_get_string) variant_get_string;
  decltype(&g_variant_unref) variant_unref;
  decltype(&g_error_free) error_free;
  decltype(&g_free) free;
  decltype(&g_utf8_validate) utf8_validate;
};

constexpr const char* BIBLIOTHEEK = "libgeonames.so.0";

std::optional<Bibliotheek> open_bibliotheek() {
  void* h = dlopen(BIBLIOTHEEK, RTLD_NOW | RTLD_LOCAL);
  if (!h) return std::nullopt;
  Bibliotheek b{};
  bool compleet = true;
  auto zoek = [&](auto& functie, const char* naam) {
    functie = reinterpret_cast<std::remove_reference_t<decltype(functie)>>(dlsym(h, naam));
    compleet = compleet && functie;
  };
  zoek(b.get_n_cities, "geonames_get_n_cities");
  zoek(b.get_city, "geonames_get_city");
  zoek(b.city_free, "geonames_city_free");
  zoek(b.city_get_name, "geonames_city_get_name");
  zoek(b.city_get_state, "geonames_city_get_state");
  zoek(b.city_get_country, "geonames_city_get_country");
  zoek(b.city_get_timezone, "geonames_city_get_timezone");
  zoek(b.city_get_latitude, "geonames_city_get_latitude");
  zoek(b.city_get_longitude, "geonames_city_get_longitude");
  zoek(b.city_get_population, "geonames_city_get_population");
  zoek(b.query_cities_sync, "geonames_query_cities_sync");
  zoek(b.variant_get_type_string, "g_variant_get_type_string");
  zoek(b.variant_get_child_value, "g_variant_get_child_value");
  zoek(b.variant_get_string, "g_variant_get_string");
  zoek(b.variant_unref, "g_variant_unref");
  zoek(b.error_free, "g_error_free");
  zoek(b.free, "g_free");
  zoek(b.utf8_validate, "g_utf8_validate");
  // The library stays loaded for the life of the process, as its data does.
  if (!compleet) return std::nullopt;
  return b;
}

// A text of the library, "" for none.
std::string_view tekst_van(const char* t) { return t ? std::string_view(t) : std::string_view(); }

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
  const double breedte = lat * GRAAD, lengte = lng * GRAAD;
  return {std::cos(breedte) * std::cos(lengte), std::cos(breedte) * std::sin(lengte),
          std::sin(breedte)};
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
  std::optional<Bibliotheek> bib;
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
  g.bib = open_bibliotheek();
  if (!g.bib) return g;
  const Bibliotheek& bib = *g.bib;
  const gint n = std::max(bib.get_n_cities(), 0);
  g.lat.reserve(n);
  g.lng.reserve(n);
  g.inwoners.reserve(n);
  g.zone.reserve(n);
  g.namen.begin.reserve(n + 1);
  g.gevouwen.begin.reserve(n + 1);
  std::unordered_map<std::string, uint16_t> zone_nr;
  for (gint i = 0; i < n; ++i) {
    GeonamesCity* stad = bib.get_city(i);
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
    const std::string_view naam = tekst_van(bib.city_get_name(stad));
    g.namen.voeg_toe(naam);
    g.gevouwen.voeg_toe(vouw(naam));
    g.lat.push_back(bib.city_get_latitude(stad));
    g.lng.push_back(bib.city_get_longitude(stad));
    g.inwoners.push_back(bib.city_get_population(stad));
    auto [it, nieuw] = zone_nr.try_emplace(std::string(tekst_van(bib.city_get_timezone(stad))),
                                           static_cast<uint16_t>(g.zones.size()));
    if (nieuw) g.zones.push_back(it->first);
    g.zone.push_back(it->second);
    bib.city_free(stad);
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

// The names of the places in other languages, from the catalogues libgeonames
// ships for its translations (keyed by the place's geonames id): read at the
// first search by name, not for the nearest place.
struct Bijnamen {
  Tekstrij gevouwen;             // sorted, the most inhabitants first within one name
  std::vector<uint32_t> plaats;  // of gevouwen[i]
  // Dutch names of countries and provinces, folded: "NL" -> "nederland",
  // "NL.06" -> "noord brabant".
  std::unordered_map<std::string, std::string> gebied;
};

// The widget's own language first, then the languages of the places a user
// is likely to type in their own spelling ("Köln", "İstanbul", "Sevilla").
constexpr const char* TALEN[] = {"nl", "de", "fr", "es", "it", "pt", "sv", "da", "fi",
                                 "pl", "cs", "hu", "ro", "hr", "bs", "sq", "tr", "az",
                                 "id", "ms", "ar", "fa", "ur", "fy", "af"};
constexpr const char* TAALMAP = "/usr/share/locale";

// The fields of a place as the library stores them: id, name, admin1 code,
// state, country code, country, time zone, population, latitude, longitude.
constexpr const char* STADTYPE = "(sssssssudd)";

std::string veld(const Bibliotheek& bib, GeonamesCity* stad, gsize nr) {
  if (!stad || std::strcmp(bib.variant_get_type_string(stad), STADTYPE) != 0) return {};
  GVariant* v = bib.variant_get_child_value(stad, nr);
  std::string tekst(tekst_van(bib.variant_get_string(v, nullptr)));
  bib.variant_unref(v);
  return tekst;
}

Bijnamen lees_bijnamen(const Gazetteer& g) {
  Bijnamen b;
  if (!g.bib) return b;
  const Bibliotheek& bib = *g.bib;
  // The library's index of each geonames id, sorted by id.
  std::vector<std::pair<uint32_t, uint32_t>> op_id;
  op_id.reserve(g.namen.size());
  for (uint32_t i = 0; i < g.namen.size(); ++i) {
    GeonamesCity* stad = bib.get_city(static_cast<gint>(i));
    if (!stad) continue;
    const std::string id = veld(bib, stad, 0);
    bib.city_free(stad);
    uint32_t nr = 0;
    const auto [eind, fout] = std::from_chars(id.data(), id.data() + id.size(), nr);
    if (fout == std::errc{} && eind == id.data() + id.size()) op_id.emplace_back(nr, i);
  }
  std::sort(op_id.begin(), op_id.end());

  Tekstrij ruw;
  std::vector<uint32_t> plaats;
  for (const char* taal : TALEN) {
    const auto pad = std::filesystem::path(TAALMAP) / taal / "LC_MESSAGES" / "geonames.mo";
    for (auto& [sleutel, vertaling] : lees_mo(pad)) {
      std::string gevouwen = vouw(vertaling);
      if (gevouwen.empty()) continue;
      uint32_t nr = 0;
      const auto [eind, fout] =
          std::from_chars(sleutel.data(), sleutel.data() + sleutel.size(), nr);
      if (fout == std::errc{} && eind == sleutel.data() + sleutel.size()) {
        const auto it = std::lower_bound(op_id.begin(), op_id.end(), std::make_pair(nr, 0u));
        if (it == op_id.end() || it->first != nr || gevouwen == g.gevouwen[it->second]) continue;
        ruw.voeg_toe(gevouwen);
        plaats.push_back(it->second);
      } else if (taal == TALEN[0]) {
        b.gebied.emplace(std::move(sleutel), std::move(gevouwen));
      }
    }
  }
  // Sorted by name, the most inhabitants first; one entry for a name that
  // several languages share.
  std::vector<uint32_t> volgorde(plaats.size());
  std::iota(volgorde.begin(), volgorde.end(), 0u);
  std::sort(volgorde.begin(), volgorde.end(), [&](uint32_t l, uint32_t r) {
    if (const auto c = ruw[l].compare(ruw[r]); c != 0) return c < 0;
    if (g.inwoners[plaats[l]] != g.inwoners[plaats[r]])
      return g.inwoners[plaats[l]] > g.inwoners[plaats[r]];
    return plaats[l] < plaats[r];
  });
  for (size_t k = 0; k < volgorde.size(); ++k) {
    const uint32_t i = volgorde[k];
    if (k > 0 && plaats[volgorde[k - 1]] == plaats[i] && ruw[volgorde[k - 1]] == ruw[i]) continue;
    b.gevouwen.voeg_toe(ruw[i]);
    b.plaats.push_back(plaats[i]);
  }
  b.gevouwen.tekens.shrink_to_fit();
  b.gevouwen.begin.shrink_to_fit();
  b.plaats.shrink_to_fit();
  return b;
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
    // Give back to the system what reading left free on the heap.
    malloc_trim(0);
    g_gazetteer = &g;
  });
  return *g_gazetteer;
}

std::once_flag g_bijnamen_eenmaal;
const Bijnamen* g_bijnamen = nullptr;

const Bijnamen& bijnamen(const Gazetteer& g) {
  std::call_once(g_bijnamen_eenmaal, [&g] {
    static Bijnamen b;
    try {
      b = lees_bijnamen(g);
    } catch (...) {
      b = Bijnamen{};
    }
    malloc_trim(0);
    g_bijnamen = &b;
  });
  return *g_bijnamen;
}

// Whether `woorden` stands in `tekst` as whole words (both folded):
// "maine" in "state of maine", not "es" in "essex".
bool bevat_woorden(std::string_view tekst, std::string_view woorden) {
  for (size_t p = tekst.find(woorden); p != std::string_view::npos;
       p = tekst.find(woorden, p + 1)) {
    const size_t eind = p + woorden.size();
    if ((p == 0 || tekst[p - 1] == ' ') && (eind == tekst.size() || tekst[eind] == ' '))
      return true;
  }
  return false;
}

// How many of the parts after the name (", Nederland", ", Noord-Brabant, NL")
// name the place's country or province, in English, in Dutch or by code.
int past_bij(uint32_t i, const std::vector<std::string>& delen, const Bibliotheek& bib,
             const Bijnamen& b) {
  if (delen.empty()) return 0;
  GeonamesCity* stad = bib.get_city(static_cast<gint>(i));
  if (!stad) return 0;
  const std::string code = veld(bib, stad, 4);
  std::vector<std::string> namen = {vouw(code), vouw(tekst_van(bib.city_get_country(stad))),
                                    vouw(tekst_van(bib.city_get_state(stad)))};
  for (const std::string& sleutel : {code, code + "." + veld(bib, stad, 2)})
    if (const auto it = b.gebied.find(sleutel); it != b.gebied.end()) namen.push_back(it->second);
  bib.city_free(stad);
  int score = 0;
  for (const std::string& deel : delen)
    if (std::any_of(namen.begin(), namen.end(),
                    [&](const std::string& n) { return bevat_woorden(n, deel); }))
      ++score;
  return score;
}

// The library's own search (it matches the beginnings of words, "Frankfurt"
// finds Frankfurt am Main, and names in the language of the process's
// locale); its first answer, in its own order.
std::optional<uint32_t> vraag_bibliotheek(const std::string& tekst, const Gazetteer& g) {
  if (!g.bib) return std::nullopt;
  const Bibliotheek& bib = *g.bib;
  // GLib's folding expects UTF-8.
  if (!bib.utf8_validate(tekst.data(), static_cast<gssize>(tekst.size()), nullptr))
    return std::nullopt;
  guint aantal = 0;
  GError* fout = nullptr;
  gint* gevonden =
      bib.query_cities_sync(tekst.c_str(), GEONAMES_QUERY_DEFAULT, &aantal, nullptr, &fout);
  std::optional<uint32_t> beste;
  if (gevonden && !fout) {
    for (guint k = 0; k < aantal; ++k) {
      const gint i = gevonden[k];
      if (i < 0 || static_cast<size_t>(i) >= g.namen.size() || !std::isfinite(g.lat[i])) continue;
      beste = static_cast<uint32_t>(i);
      break;
    }
  }
  if (fout) bib.error_free(fout);
  bib.free(gevonden);
  return beste;
}

}  // namespace

std::optional<Plaats> zoek_plaats(std::string_view naam) {
  try {
    const size_t komma = naam.find(',');
    const std::string sleutel = vouw(naam.substr(0, komma));
    if (sleutel.empty()) return std::nullopt;
    std::vector<std::string> delen;
    for (size_t begin = komma; begin != std::string_view::npos;) {
      const size_t eind = naam.find(',', begin + 1);
      if (std::string deel = vouw(naam.substr(begin + 1, eind - begin - 1)); !deel.empty())
        delen.push_back(std::move(deel));
      begin = eind;
    }
    const Gazetteer& g = gazetteer();
    if (g.namen.size() == 0) return std::nullopt;
    const Bijnamen& b = bijnamen(g);

    // Places of that name, by their own name or by a name in another language
    // ("Sevilla" is a town in Colombia and Seville's Spanish name).
    std::vector<uint32_t> kandidaten;
    for (auto it =
             std::lower_bound(g.op_naam.begin(), g.op_naam.end(), std::string_view(sleutel),
                              [&](uint32_t i, std::string_view s) { return g.gevouwen[i] < s; });
         it != g.op_naam.end() && g.gevouwen[*it] == sleutel; ++it)
      kandidaten.push_back(*it);
    size_t laag = 0, hoog = b.plaats.size();
    while (laag < hoog) {
      const size_t midden = (laag + hoog) / 2;
      if (b.gevouwen[midden] < sleutel)
        laag = midden + 1;
      else
        hoog = midden;
    }
    for (size_t k = laag; k < b.plaats.size() && b.gevouwen[k] == sleutel; ++k)
      if (std::find(kandidaten.begin(), kandidaten.end(), b.plaats[k]) == kandidaten.end())
        kandidaten.push_back(b.plaats[k]);
    if (kandidaten.empty()) {
      if (const auto i = vraag_bibliotheek(sleutel, g)) return g.plaats(*i);
      return std::nullopt;
    }
    // The country or province after the name decides between places of one
    // name; otherwise the one with the most inhabitants.
    std::stable_sort(kandidaten.begin(), kandidaten.end(),
                     [&](uint32_t l, uint32_t r) { return g.inwoners[l] > g.inwoners[r]; });
    uint32_t beste = kandidaten.front();
    if (delen.empty() || kandidaten.size() == 1) return g.plaats(beste);
    int beste_score = past_bij(beste, delen, *g.bib, b);
    for (size_t k = 1; k < kandidaten.size(); ++k) {
      const int score = past_bij(kandidaten[k], delen, *g.bib, b);
      if (score > beste_score) {
        beste = kandidaten[k];
        beste_score = score;
      }
    }
    return g.plaats(beste);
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
