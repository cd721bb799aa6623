// The gazetteer: places by typed name, and the nearest place to a point with
// its time zone, checked against a full scan over every place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plaatsen/mo_bestand.h"
#include "plaatsen/plaatsen.h"
#include "tempdir.h"

using namespace tervalo;

namespace {

double graden_naar_rad(double g) { return g * M_PI / 180.0; }

// Great-circle distance in km (haversine).
double afstand_km(double lat1, double lng1, double lat2, double lng2) {
  const double d_breedte = graden_naar_rad(lat2 - lat1), d_lengte = graden_naar_rad(lng2 - lng1);
  const double a = std::sin(d_breedte / 2) * std::sin(d_breedte / 2) +
                   std::cos(graden_naar_rad(lat1)) * std::cos(graden_naar_rad(lat2)) *
                       std::sin(d_lengte / 2) * std::sin(d_lengte / 2);
  return 2 * 6371.0 * std::asin(std::min(1.0, std::sqrt(a)));
}

// The distance to the nearest place by a scan over all of them.
double kleinste_afstand(const std::vector<Plaats>& alle, double lat, double lng) {
  double beste = INFINITY;
  for (const Plaats& p : alle) beste = std::min(beste, afstand_km(lat, lng, p.lat, p.lng));
  return beste;
}

struct NaamGeval {
  const char* invoer;
  const char* naam;  // as the gazetteer writes it
  double lat, lng;
  const char* zone;
};

// Whether the process has libgeonames loaded.
bool geonames_geladen() {
  std::ifstream in("/proc/self/maps");
  std::string regel;
  while (std::getline(in, regel))
    if (regel.find("libgeonames") != std::string::npos) return true;
  return false;
}

}  // namespace

// First in this file, so first in the process also when the whole program
// runs (ctest runs each test in a process of its own): linking the gazetteer
// loads nothing; its first use loads the library.
TEST(PlaatsenLaden, NothingLoadedBeforeFirstUse) {
  EXPECT_FALSE(geonames_geladen());
  ASSERT_TRUE(dichtstbij(51.5555, 5.0913));
  EXPECT_TRUE(geonames_geladen());
}

TEST(Plaatsen, FoundByName) {
  const std::vector<NaamGeval> gevallen = {
      {"Tilburg", "Tilburg", 51.5555, 5.0913, "Europe/Amsterdam"},
      {"Tilburg, Nederland", "Tilburg", 51.5555, 5.0913, "Europe/Amsterdam"},
      {"  TILBURG  ", "Tilburg", 51.5555, 5.0913, "Europe/Amsterdam"},
      {"Goes", "Goes", 51.5042, 3.8889, "Europe/Amsterdam"},
      {"goes, Zeeland", "Goes", 51.5042, 3.8889, "Europe/Amsterdam"},
      {"Malmö", "Malmo", 55.6059, 13.0007, "Europe/Stockholm"},
      {"malmo", "Malmo", 55.6059, 13.0007, "Europe/Stockholm"},
      {"Reykjavík", "Reykjavik", 64.1355, -21.8954, "Atlantic/Reykjavik"},
      {"'s-Hertogenbosch", "'s-Hertogenbosch", 51.6992, 5.3042, "Europe/Amsterdam"},
      // Of the places of one name the one with the most inhabitants, unless
      // the text after the comma names the country or province of another.
      {"Portland", "Portland", 45.5234, -122.6762, "America/Los_Angeles"},
      {"Valencia", "Valencia", 10.1620, -68.0077, "America/Caracas"},
      {"Valencia, Spain", "Valencia", 39.4697, -0.3774, "Europe/Madrid"},
      {"valencia, spanje", "Valencia", 39.4697, -0.3774, "Europe/Madrid"},
      {"Valencia, ES", "Valencia", 39.4697, -0.3774, "Europe/Madrid"},
      {"Portland, Maine", "Portland", 43.6574, -70.2589, "America/New_York"},
      {"Portland, Nederland", "Portland", 45.5234, -122.6762, "America/Los_Angeles"},
      // Names in Dutch and in the place's own language.
      {"Den Haag", "The Hague", 52.0767, 4.2986, "Europe/Amsterdam"},
      {"Köln", "Cologne", 50.9333, 6.95, "Europe/Berlin"},
      {"koln", "Cologne", 50.9333, 6.95, "Europe/Berlin"},
      {"Keulen", "Cologne", 50.9333, 6.95, "Europe/Berlin"},
      {"Mekka", "Makkah al Mukarramah", 21.4266, 39.8256, "Asia/Riyadh"},
      {"İstanbul", "Istanbul", 41.0138, 28.9497, "Europe/Istanbul"},
      // A place's own name and another's name in another language: the bigger.
      {"Sevilla", "Seville", 37.3828, -5.9732, "Europe/Madrid"},
      {"Sevilla, Colombia", "Sevilla", 4.2643, -75.9309, "America/Bogota"},
      {"Middelburg", "Middelburg", -25.7751, 29.4648, "Africa/Johannesburg"},
      {"Middelburg, Zeeland", "Middelburg", 51.5, 3.6139, "Europe/Amsterdam"},
      {"Frankfurt", "Frankfurt am Main", 50.1155, 8.6842, "Europe/Berlin"},
      // The library's own search where no name is equal: word beginnings.
      {"Alphen", "Alphen aan den Rijn", 52.1292, 4.6555, "Europe/Amsterdam"},
  };
  for (const auto& g : gevallen) {
    const auto p = zoek_plaats(g.invoer);
    ASSERT_TRUE(p) << g.invoer;
    EXPECT_EQ(p->naam, g.naam) << g.invoer;
    EXPECT_NEAR(p->lat, g.lat, 1e-3) << g.invoer;
    EXPECT_NEAR(p->lng, g.lng, 1e-3) << g.invoer;
    EXPECT_EQ(p->tijdzone, g.zone) << g.invoer;
  }
}

TEST(Plaatsen, NothingForUnknownOrEmptyNames) {
  for (const char* naam : {"Xyzzyplaats", "", "   ", ",", ", Tilburg", "---", "\xff\xfe"})
    EXPECT_EQ(zoek_plaats(naam), std::nullopt) << naam;
}

TEST(Plaatsen, NearestPlaceAndItsZone) {
  struct Geval {
    const char* waar;
    double lat, lng;
    const char* naam;  // nullptr: only the zone is checked
    const char* zone;
  };
  const std::vector<Geval> gevallen = {
      {"Amsterdam", 52.3676, 4.9041, "Amsterdam", "Europe/Amsterdam"},
      {"Istanbul", 41.0082, 28.9784, nullptr, "Europe/Istanbul"},
      {"New York", 40.7128, -74.0060, "New York", "America/New_York"},
      // Just west of the date line: the nearest place is east of it, in Fiji
      // at a longitude near +179.
      {"Pacific by Fiji", -16.5, -179.99, nullptr, "Pacific/Fiji"},
      {"Pacific by Tonga", -21.2, -176.0, nullptr, "Pacific/Tongatapu"},
  };
  for (const auto& g : gevallen) {
    const auto p = dichtstbij(g.lat, g.lng);
    ASSERT_TRUE(p) << g.waar;
    if (g.naam) {
      EXPECT_EQ(p->naam, g.naam) << g.waar;
    }
    EXPECT_EQ(p->tijdzone, g.zone) << g.waar << ": " << p->naam;
  }
}

// Near the Spanish border the nearest place is across it: Elvas (Portugal)
// gets Badajoz and Madrid's clock, an hour ahead of Lisbon's.
TEST(Plaatsen, ElvasGetsTheNeighboursZone) {
  const auto p = dichtstbij(38.8815, -7.1628);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->naam, "Badajoz");
  EXPECT_EQ(p->tijdzone, "Europe/Madrid");
}

// The index against a full scan, on points where a grid or a tree in
// latitude and longitude goes wrong: both sides of the date line, the poles,
// the prime meridian, open ocean.
TEST(Plaatsen, NearestEqualsAFullScan) {
  const auto alle = alle_plaatsen();
  ASSERT_GT(alle.size(), 20000u);
  std::vector<std::pair<double, double>> punten = {
      {90, 0},         {90, 180},       {89.99, -45},     {-90, 0},       {-89.99, 120},
      {-75, 179.999},  {0, 180},        {0, -180},        {-16.5, 180},   {-16.5, -180},
      {64.7, 179.99},  {64.7, -179.99}, {52, -0.001},     {52, 0.001},    {0, 0},
      {-48.9, -123.4}, {30, -40},       {71, -8},         {-54.8, -68.3}, {78.2, 15.6},
      {-21.1, -175.2}, {13.4, 144.8},   {51.5555, 5.0913}};
  // And a regular sweep over the globe.
  for (double lat = -88; lat <= 88; lat += 8)
    for (double lng = -177.5; lng < 180; lng += 15) punten.emplace_back(lat, lng);
  for (const auto& [lat, lng] : punten) {
    const auto p = dichtstbij(lat, lng);
    ASSERT_TRUE(p) << lat << "," << lng;
    EXPECT_NEAR(afstand_km(lat, lng, p->lat, p->lng), kleinste_afstand(alle, lat, lng), 1e-6)
        << lat << "," << lng << " gave " << p->naam;
  }
  // At a pole every longitude is the same point.
  EXPECT_EQ(dichtstbij(90, 0)->naam, dichtstbij(90, 137)->naam);
  EXPECT_EQ(dichtstbij(-90, -180)->naam, dichtstbij(-90, 60)->naam);
}

TEST(Plaatsen, NearestOfNonFiniteCoordinatesIsNothing) {
  EXPECT_EQ(dichtstbij(NAN, 5), std::nullopt);
  EXPECT_EQ(dichtstbij(52, INFINITY), std::nullopt);
  EXPECT_EQ(dichtstbij(-INFINITY, NAN), std::nullopt);
}

// The first use from several threads at once reads the gazetteer once and
// gives every thread the same answer.
TEST(Plaatsen, FirstUseFromManyThreads) {
  std::vector<std::optional<Plaats>> uitkomst(8);
  std::vector<std::thread> draden;
  for (size_t i = 0; i < uitkomst.size(); ++i)
    draden.emplace_back([&uitkomst, i] {
      uitkomst[i] = i % 2 ? dichtstbij(41.0082, 28.9784) : zoek_plaats("Istanbul");
    });
  for (auto& d : draden) d.join();
  for (const auto& u : uitkomst) {
    ASSERT_TRUE(u);
    EXPECT_EQ(u->tijdzone, "Europe/Istanbul");
  }
}

// ---- the catalogues of names in other languages ---------------------------------

namespace {

using Paren = std::vector<std::pair<std::string, std::string>>;

void zet_getal(std::string& data, size_t plek, uint32_t getal, bool big_endian) {
  for (int k = 0; k < 4; ++k)
    data[plek + k] = static_cast<char>(getal >> (big_endian ? 24 - 8 * k : 8 * k));
}

// A catalogue as msgfmt writes one: header, the two tables, then the texts.
std::string maak_mo(const Paren& paren, bool big_endian = false) {
  const size_t n = paren.size();
  std::string data(28 + 16 * n, '\0');
  zet_getal(data, 0, 0x950412de, big_endian);
  zet_getal(data, 8, static_cast<uint32_t>(n), big_endian);
  zet_getal(data, 12, 28, big_endian);
  zet_getal(data, 16, static_cast<uint32_t>(28 + 8 * n), big_endian);
  for (size_t i = 0; i < n; ++i) {
    for (int kant = 0; kant < 2; ++kant) {
      const std::string& t = kant ? paren[i].second : paren[i].first;
      const size_t tabel = kant ? 28 + 8 * n : 28;
      zet_getal(data, tabel + 8 * i, static_cast<uint32_t>(t.size()), big_endian);
      zet_getal(data, tabel + 8 * i + 4, static_cast<uint32_t>(data.size()), big_endian);
      data += t;
      data += '\0';
    }
  }
  return data;
}

}  // namespace

TEST(MoBestand, ReadsBothByteOrdersAndRefusesWhatIsNoCatalogue) {
  testhulp::TempDir dir;
  const Paren paren = {
      {"", "Project-Id-Version: x\n"}, {"2747373", "Den Haag"}, {"NL", "Nederland"}};
  const Paren zonder_kop(paren.begin() + 1, paren.end());
  const auto pad = dir / "geonames.mo";

  testhulp::schrijf(pad, maak_mo(paren));
  EXPECT_EQ(lees_mo(pad), zonder_kop);
  testhulp::schrijf(pad, maak_mo(paren, true));
  EXPECT_EQ(lees_mo(pad), zonder_kop);

  std::string goed = maak_mo(paren);
  struct Geval {
    const char* wat;
    std::string inhoud;
    Paren verwacht;
  };
  std::string andere_magie = goed;
  andere_magie[0] = 'x';
  std::string te_veel = goed;
  zet_getal(te_veel, 8, 0x10000000, false);
  std::string buiten = goed;  // the translation of "2747373" points past the end
  zet_getal(buiten, 28 + 8 * 3 + 8 + 4, 0xfffffff0, false);
  std::string te_lang = goed;  // its length runs past the end
  zet_getal(te_lang, 28 + 8 * 3 + 8, static_cast<uint32_t>(goed.size()), false);
  const std::vector<Geval> gevallen = {
      {"empty", "", {}},
      {"shorter than the header", goed.substr(0, 19), {}},
      {"another magic number", andere_magie, {}},
      {"more entries than the file holds", te_veel, {}},
      {"an entry past the end", buiten, {{"NL", "Nederland"}}},
      {"a length past the end", te_lang, {{"NL", "Nederland"}}},
      {"cut off in the texts", goed.substr(0, goed.size() - 12), {{"2747373", "Den Haag"}}},
  };
  for (const auto& g : gevallen) {
    testhulp::schrijf(pad, g.inhoud);
    EXPECT_EQ(lees_mo(pad), g.verwacht) << g.wat;
  }
  EXPECT_TRUE(lees_mo(dir / "missing.mo").empty());
  EXPECT_TRUE(lees_mo(dir.pad()).empty());
}
