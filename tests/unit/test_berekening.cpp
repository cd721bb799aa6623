// On-device prayer times: agreement with the reference library over places,
// seasons, time-zone changes and sources; the sources read from the settings;
// bad input and the polar regions giving a clear result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "toestand/state.h"
#include "kern/klok.h"
#include "klok_hulp.h"
#include "kern/berekening.h"
#include "kern/bronnen.h"
#include "kern/gebeden.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::MetTijdzone;

namespace {

Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

constexpr double TILBURG_LAT = 51.5555;
constexpr double TILBURG_LNG = 5.0913;
const Datum GEWONE_DAG = d(2026, 12, 17);

std::set<std::string> sleutels(const Tijden& t) {
  std::set<std::string> s;
  for (const auto& [k, v] : t) s.insert(k);
  return s;
}

const std::set<std::string> ALLE = {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"};

std::set<std::string> zonder(std::set<std::string> s, const std::string& k) {
  s.erase(k);
  return s;
}

// Minutes of the day of an "HH:MM" text.
int minuten(const std::string& t) {
  return std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2));
}

// Distance in minutes between two clock times, across midnight as well.
int afstand(const std::string& a, const std::string& b) {
  const int v = std::abs(minuten(a) - minuten(b)) % 1440;
  return std::min(v, 1440 - v);
}

Tijden tilburg(const Json& instellingen, const Datum& datum = GEWONE_DAG) {
  const auto bron = bron_parameters(instellingen);
  if (!bron) return {};
  return bereken_tijden(TILBURG_LAT, TILBURG_LNG, datum, *bron);
}

BronParameters zarvo() { return bron_parameters(Json{{"methode", "zarvo"}}).value(); }

}  // namespace

// The reference: the `adhan` library with the sources' parameters, each time
// on the clock of the place's own zone (tools/adhan_fixture/maak_fixture.mjs).
TEST(Tijdberekening, AgreesWithTheReferenceLibrary) {
  std::ifstream in(TERVALO_SOURCE_DIR "/tests/unit/data/berekening_adhan.json");
  ASSERT_TRUE(in) << "fixture missing";
  const Json fixture = Json::parse(in);
  const Json& gevallen = fixture.at("gevallen");
  ASSERT_GE(gevallen.size(), 100u);

  int tijden = 0, gelijk = 0, grootste = 0;
  std::set<std::string> zones, bronnen;
  for (const Json& g : gevallen) {
    const std::string tz = g.at("tz").get<std::string>();
    const std::string datum_tekst = g.at("datum").get<std::string>();
    const std::string wat = g.at("plaats").get<std::string>() + " " + datum_tekst + " " +
                            g.at("instellingen").dump();
    int j = 0;
    unsigned m = 0, dg = 0;
    ASSERT_EQ(std::sscanf(datum_tekst.c_str(), "%d-%u-%u", &j, &m, &dg), 3) << wat;

    MetTijdzone zone(tz.c_str());
    const auto bron = bron_parameters(g.at("instellingen"));
    ASSERT_TRUE(bron) << wat;
    const Tijden uit =
        bereken_tijden(g.at("lat").get<double>(), g.at("lng").get<double>(), d(j, m, dg), *bron);

    Tijden verwacht;
    for (const auto& [k, v] : g.at("tijden").items()) verwacht[k] = v.get<std::string>();
    EXPECT_EQ(sleutels(uit), sleutels(verwacht)) << wat;
    for (const auto& [k, v] : verwacht) {
      auto it = uit.find(k);
      if (it == uit.end()) continue;
      ++tijden;
      const int verschil = afstand(it->second, v);
      grootste = std::max(grootste, verschil);
      if (verschil == 0) ++gelijk;
      EXPECT_LE(verschil, 1) << wat << " " << k << ": " << it->second << ", reference " << v;
    }
    zones.insert(tz);
    bronnen.insert(g.at("instellingen").at("methode").get<std::string>());
  }
  const double aandeel = tijden ? static_cast<double>(gelijk) / tijden : 0;
  std::printf("reference: %d times in %zu cases, %d identical (%.2f%%), largest diff. %d min\n",
              tijden, gevallen.size(), gelijk, 100 * aandeel, grootste);
  RecordProperty("identiek_procent", std::to_string(100 * aandeel));
  RecordProperty("grootste_verschil_min", grootste);
  EXPECT_GE(aandeel, 0.95);
  EXPECT_GE(zones.size(), 10u);
  EXPECT_EQ(bronnen, (std::set<std::string>{"awqati", "custom", "diyanet", "zarvo"}));
}

TEST(TijdberekeningBron, SourcesThatCannotBeComputedHereGiveNothing) {
  const Json gevallen[] = {
      {{"methode", "mawaqit"}, {"moskee", "x"}},
      {{"methode", "Zarvo"}},  // names are compared exactly
      {{"methode", "onbekend"}},
      {{"methode", ""}},
      {{"methode", 3}},
      {{"methode", nullptr}},
      {{"methode", Json::array({"zarvo"})}},
      {{"lat", 51.5}},  // no methode at all
      Json::array({"zarvo"}),
      Json("zarvo"),
  };
  for (const Json& g : gevallen) EXPECT_FALSE(bron_parameters(g).has_value()) << g.dump();
}

// The service's way in: the source's id and the request's angles give what
// the same values in settings give; the angles reach only the source that
// takes them.
TEST(TijdberekeningBron, IdAndAnglesGiveWhatTheSettingsGive) {
  for (const Bron& b : BRONNEN) {
    const auto uit = bron_parameters(b.id, 16.5, 14);
    const auto via = bron_parameters(Json{{"methode", std::string(b.id)}, {"fajr_angle", 16.5}, {"isha_angle", 14}});
    ASSERT_EQ(uit.has_value(), b.berekend) << b.id;
    ASSERT_EQ(via.has_value(), b.berekend) << b.id;
    if (!uit) continue;
    EXPECT_EQ(uit->fajr_hoek, via->fajr_hoek) << b.id;
    EXPECT_EQ(uit->isha_hoek, via->isha_hoek) << b.id;
    EXPECT_EQ(uit->fajr_hoek, b.hoeken ? 16.5 : b.fajr_hoek) << b.id;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(uit->correctie[i], via->correctie[i]) << b.id;
  }
  EXPECT_FALSE(bron_parameters("Custom", 16.5, 14).has_value());
}

TEST(TijdberekeningBron, CustomAnglesMissingNullOrTextAreRead) {
  MetTijdzone zone("Europe/Amsterdam");
  // missing and null give 9 and 12
  const Tijden standaard = tilburg({{"methode", "custom"}, {"fajr_angle", 9}, {"isha_angle", 12}});
  ASSERT_EQ(sleutels(standaard), ALLE);
  EXPECT_EQ(tilburg({{"methode", "custom"}}), standaard);
  EXPECT_EQ(tilburg({{"methode", "custom"}, {"fajr_angle", nullptr}, {"isha_angle", nullptr}}),
            standaard);
  // a text that reads wholly as a number is that number; whole and fractional numbers alike
  const Tijden getal =
      tilburg({{"methode", "custom"}, {"fajr_angle", 16.5}, {"isha_angle", 15.0}});
  EXPECT_EQ(tilburg({{"methode", "custom"}, {"fajr_angle", " 16.5 "}, {"isha_angle", "15"}}),
            getal);
  EXPECT_EQ(tilburg({{"methode", "custom"}, {"fajr_angle", 16.5}, {"isha_angle", 15}}), getal);
  EXPECT_NE(getal.at("fajr"), standaard.at("fajr"));
  EXPECT_NE(getal.at("isha"), standaard.at("isha"));
  // the angles of custom are not used by the other sources
  EXPECT_EQ(tilburg({{"methode", "zarvo"}, {"fajr_angle", 9}, {"isha_angle", 12}}),
            tilburg({{"methode", "zarvo"}}));
}

TEST(TijdberekeningBron, UnusableAngleLeavesOnlyItsOwnKeyOut) {
  MetTijdzone zone("Europe/Amsterdam");
  const Tijden goed = tilburg({{"methode", "custom"}});
  ASSERT_EQ(sleutels(goed), ALLE);
  const Json slecht[] = {0,    90,    -5,   90.5, 1e300, "abc",           "16,5", "",
                         true, false, Json::array({16}), Json::object({{"x", 1}}),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity()};
  for (const Json& hoek : slecht) {
    for (const std::string sleutel : {"fajr", "isha"}) {
      const Tijden uit = tilburg({{"methode", "custom"}, {sleutel + "_angle", hoek}});
      EXPECT_EQ(sleutels(uit), zonder(ALLE, sleutel)) << sleutel << " " << hoek.dump();
      // the other keys are those of the default angles
      for (const auto& [k, v] : uit) EXPECT_EQ(v, goed.at(k)) << sleutel << " " << hoek.dump();
    }
  }
}

TEST(Tijdberekening, BadCoordinatesGiveTheEmptySchedule) {
  MetTijdzone zone("Europe/Amsterdam");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Geval {
    double lat, lng;
  };
  const Geval slecht[] = {{nan, 5}, {51, nan}, {inf, 5}, {-inf, 5}, {51, inf}, {51, -inf},
                          {91, 5},  {-90.0001, 5}, {51, -181}, {51, 180.5}, {1e308, 1e308}};
  for (const auto& g : slecht)
    EXPECT_TRUE(bereken_tijden(g.lat, g.lng, GEWONE_DAG, zarvo()).empty()) << g.lat << " " << g.lng;
  // the edges themselves are places
  for (const auto& g : {Geval{90, 180}, Geval{-90, -180}, Geval{0, 180}, Geval{0, -180}})
    EXPECT_TRUE(bereken_tijden(g.lat, g.lng, GEWONE_DAG, zarvo()).count("dhuhr")) << g.lat;
}

TEST(Tijdberekening, ParametersOutsideTheirRangeLeaveTheirKeyOut) {
  MetTijdzone zone("Europe/Amsterdam");
  BronParameters b = zarvo();
  b.asr_schaduw = 0;
  EXPECT_EQ(sleutels(bereken_tijden(TILBURG_LAT, TILBURG_LNG, GEWONE_DAG, b)), zonder(ALLE, "asr"));
  b = zarvo();
  b.correctie[4] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(sleutels(bereken_tijden(TILBURG_LAT, TILBURG_LNG, GEWONE_DAG, b)),
            zonder(ALLE, "maghrib"));
  // an adjustment moves its own key only, by that many minutes
  b = zarvo();
  b.correctie[1] = 90;
  const Tijden gewoon = bereken_tijden(TILBURG_LAT, TILBURG_LNG, GEWONE_DAG, zarvo());
  const Tijden verschoven = bereken_tijden(TILBURG_LAT, TILBURG_LNG, GEWONE_DAG, b);
  EXPECT_EQ(minuten(verschoven.at("sunrise")) - minuten(gewoon.at("sunrise")), 90);
  for (const char* k : {"fajr", "dhuhr", "asr", "maghrib", "isha"})
    EXPECT_EQ(verschoven.at(k), gewoon.at(k)) << k;
}

// Svalbard, 78 degrees north: the sun neither rises in December nor sets in June.
TEST(Tijdberekening, PolarNightAndDayLeaveOutWhatTheSunDoesNotGive) {
  MetTijdzone zone("Arctic/Longyearbyen");
  struct Geval {
    Datum datum;
    std::set<std::string> sleutels;
  };
  const Geval gevallen[] = {
      // the sun stays below the horizon but does pass 18 and 17 degrees below it
      {d(2026, 12, 21), {"fajr", "dhuhr", "isha"}},
      {d(2026, 1, 10), {"fajr", "dhuhr", "isha"}},
      // the sun stays above the horizon; Asr's altitude is reached
      {d(2026, 6, 21), {"dhuhr", "asr"}},
      {d(2026, 5, 1), {"dhuhr", "asr"}},
  };
  for (const auto& g : gevallen)
    EXPECT_EQ(sleutels(bereken_tijden(78.2232, 15.6267, g.datum, zarvo())), g.sleutels)
        << datum_tekst(g.datum);
}

// Every place on earth in every month, in zones near and far from the
// places' solar time: a schedule of valid clock texts, complete up to 60
// degrees, whatever can be computed up to the poles, in the order of the day.
TEST(Tijdberekening, WholeGlobeEveryMonthGivesValidSchedules) {
  const std::regex klok("([01][0-9]|2[0-3]):[0-5][0-9]");
  // every 7.5 degrees, the polar circles, and next to the poles where the sun
  // skims the horizon around the equinoxes
  std::vector<double> breedtes = {-89, -66.5, 66.5, 89};
  for (double lat = -90; lat <= 90; lat += 7.5) breedtes.push_back(lat);
  int geteld = 0;
  for (const char* tz : {"UTC", "Pacific/Kiritimati", "America/Adak"}) {
    MetTijdzone zone(tz);
    for (double lat : breedtes) {
      for (double lng = -180; lng <= 180; lng += 45) {
        for (unsigned maand = 1; maand <= 12; ++maand) {
          const Datum datum = d(2026, maand, 21);
          const Tijden t = bereken_tijden(lat, lng, datum, zarvo());
          const std::string wat = std::string(tz) + " " + std::to_string(lat) + " " +
                                  std::to_string(lng) + " " + datum_tekst(datum);
          ++geteld;
          ASSERT_TRUE(t.count("dhuhr")) << wat;
          for (const auto& [k, v] : t) {
            EXPECT_TRUE(ALLE.count(k)) << wat << " " << k;
            EXPECT_TRUE(std::regex_match(v, klok)) << wat << " " << k << "=" << v;
          }
          if (std::fabs(lat) <= 60) {
            EXPECT_EQ(sleutels(t), ALLE) << wat;
          }
          // Minutes from Dhuhr, within half a day either side. Sunrise, Asr
          // and sunset keep to their side of the transit everywhere (rounded,
          // next to the poles they can share Dhuhr's minute). Beyond 85
          // degrees, where the sun skims the horizon for days, the method's
          // one correction step need not keep their order, and a night's share
          // can put Fajr more than half a day before Dhuhr.
          auto na_dhuhr = [&](const char* k) {
            int v = (minuten(t.at(k)) - minuten(t.at("dhuhr")) + 1440) % 1440;
            return v > 720 ? v - 1440 : v;
          };
          if (t.count("sunrise")) {
            EXPECT_LE(na_dhuhr("sunrise"), 0) << wat;
          }
          for (const char* k : {"asr", "maghrib"}) {
            if (t.count(k)) {
              EXPECT_GE(na_dhuhr(k), 0) << wat << " " << k;
            }
          }
          if (std::fabs(lat) >= 85) continue;
          auto bij = [&](const char* a, const char* b) { return t.count(a) && t.count(b); };
          if (t.count("fajr")) {
            EXPECT_LT(na_dhuhr("fajr"), 0) << wat;
          }
          if (t.count("isha")) {
            EXPECT_GT(na_dhuhr("isha"), 0) << wat;
          }
          if (bij("fajr", "sunrise")) {
            EXPECT_LE(na_dhuhr("fajr"), na_dhuhr("sunrise")) << wat;
          }
          if (bij("asr", "maghrib")) {
            EXPECT_LE(na_dhuhr("asr"), na_dhuhr("maghrib")) << wat;
          }
          if (bij("maghrib", "isha")) {
            EXPECT_LE(na_dhuhr("maghrib"), na_dhuhr("isha")) << wat;
          }
          if (std::fabs(lat) <= 60) {
            EXPECT_LT(na_dhuhr("sunrise"), 0) << wat;
            EXPECT_LT(0, na_dhuhr("asr")) << wat;
            EXPECT_LT(na_dhuhr("asr"), na_dhuhr("maghrib")) << wat;
          }
        }
      }
    }
  }
  EXPECT_EQ(geteld, 3 * 29 * 9 * 12);
}

// Kiritimati keeps UTC+14 at 157 degrees west, nearly a day ahead of its solar
// time: a date there is the solar day that a zone of UTC-10 calls the day before.
TEST(Tijdberekening, ZoneAcrossTheDateLineGetsTheSolarDayOfItsOwnDate) {
  const double lat = 1.87, lng = -157.4;
  const Datum datum = d(2026, 12, 24), dag_ervoor = d(2026, 12, 23);
  Tijden west_zelfde, west_ervoor, kiritimati;
  {
    MetTijdzone zone("<-10>10");
    west_zelfde = bereken_tijden(lat, lng, datum, zarvo());
    west_ervoor = bereken_tijden(lat, lng, dag_ervoor, zarvo());
  }
  {
    MetTijdzone zone("Pacific/Kiritimati");
    kiritimati = bereken_tijden(lat, lng, datum, zarvo());
  }
  ASSERT_NE(west_zelfde, west_ervoor);  // the two solar days differ somewhere
  EXPECT_EQ(kiritimati, west_ervoor);
  EXPECT_EQ(minuten(kiritimati.at("dhuhr")) / 60, 12);
}

// The computation follows the zone set for each call, with its own rules for
// the date: the same instant of sunrise on both sides of the change of clocks.
TEST(Tijdberekening, FollowsTheZoneOfEachCall) {
  const Datum zomer = d(2026, 7, 1);
  Tijden amsterdam, utc, london;
  {
    MetTijdzone zone("Europe/Amsterdam");
    amsterdam = bereken_tijden(TILBURG_LAT, TILBURG_LNG, zomer, zarvo());
  }
  {
    MetTijdzone zone("UTC");
    utc = bereken_tijden(TILBURG_LAT, TILBURG_LNG, zomer, zarvo());
  }
  {
    MetTijdzone zone("Europe/London");
    london = bereken_tijden(TILBURG_LAT, TILBURG_LNG, zomer, zarvo());
  }
  for (const char* k : VOLGORDE) {
    EXPECT_EQ((minuten(amsterdam.at(k)) - minuten(utc.at(k)) + 1440) % 1440, 120) << k;
    EXPECT_EQ((minuten(london.at(k)) - minuten(utc.at(k)) + 1440) % 1440, 60) << k;
  }
}
