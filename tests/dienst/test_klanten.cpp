// The widget's own clients (fetch_tijden_met, fetch_moskeen, fetch_moskee_details)
// against the real service over TLS, as the widget runs them, and the same
// checks against the stand-in: the service answers what the clients read.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>

#include "toestand/state.h"
#include "dienst_proces.h"
#include "klok_hulp.h"
#include "moskee_hulp.h"
#include "kern/berekening.h"
#include "ophalen/prayer_service.h"
#include "kern/gebeden.h"
#include "standin.h"
#include "tempdir.h"

using namespace tervalo;
using namespace std::chrono;

namespace {

// Runs the widget's fetch functions over TLS against services the fixtures start, and compares
// what comes back with fixed times, with times computed on the device, or with an empty result.
// Each fixture writes its mosque files first where the service reads them, then starts the
// service, then points the clients at it through zet_gebedsdienst. That setting is shared by the
// whole process, so every TearDown resets it. Failure cases expect an empty schedule or object,
// not an exception.
Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }
Json tilburg(const char* methode) { return Json{{"methode", methode}, {"lat", 51.5555}, {"lng", 5.0913}}; }

// Returns void because ASSERT_EQ can only leave a void function. It ends just this helper, so the
// calling test goes on to its next source.
void zes_tijden(const Tijden& t, const std::string& wie) {
  ASSERT_EQ(t.size(), 6u) << wie;
  // Takes 00:00 to 23:59 with both digits of the hour: "9:05" and "24:00" fail.
  const std::regex hhmm("^([01][0-9]|2[0-3]):[0-5][0-9]$");
  for (const char* k : VOLGORDE) EXPECT_TRUE(std::regex_match(t.at(k), hhmm)) << wie << " " << k;
}

// What both services must give the clients: a day of six times for each
// computed source, and the empty result for a source nobody knows.
class BeideDiensten : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (std::string(GetParam()) == "tervalo-dienst") {
      tervalo::test::schrijf_moskee(map.pad(), "al-noor", "Moskee Al-Noor", "Tilburg", "13:30");
      echt = std::make_unique<tervalo::test::DienstProces>(map.pad());
      zet_gebedsdienst({echt->basis(), echt->ca().string(), 5});
    } else {
      standin = std::make_unique<tervalo::test::Standin>();
      zet_gebedsdienst({standin->base_url(), standin->ca_path().string(), 5});
    }
  }
  // Runs before the members are destroyed, so the clients no longer point at the service when it
  // goes.
  void TearDown() override { zet_gebedsdienst({}); }
  // Declared before the services and so destroyed after them: the directory outlives the process
  // that was given it.
  testhulp::TempDir map;
  std::unique_ptr<tervalo::test::DienstProces> echt;
  std::unique_ptr<tervalo::test::Standin> standin;
};

TEST_P(BeideDiensten, ComputedSourcesGiveSixTimes) {
  for (const char* bron : {"zarvo", "awqati", "diyanet"})
    zes_tijden(fetch_tijden_met(tilburg(bron), d(2026, 3, 20)), std::string(GetParam()) + " " + bron);
  Json custom = tilburg("custom");
  custom["fajr_angle"] = 9.0;
  custom["isha_angle"] = 12.0;
  zes_tijden(fetch_tijden_met(custom, d(2026, 3, 20)), GetParam());
  // Without a date the day is not fixed here, so only the form of the times can be checked.
  zes_tijden(fetch_tijden_met(tilburg("zarvo"), std::nullopt), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Diensten, BeideDiensten, ::testing::Values("tervalo-dienst", "stand-in"));

class EchteDienst : public ::testing::Test {
 protected:
  void SetUp() override {
    tervalo::test::schrijf_moskee(map.pad(), "al-noor", "Moskee Al-Noor", "Tilburg", "13:30");
    tervalo::test::schrijf_moskee(map.pad(), "cafe-moskee", "Moskee Café", "Breda", "13:05", 5, 2);
    tervalo::test::schrijf_moskee(map.pad(), "fatih", "Fatih Camii", "Amsterdam", "12:45", 31, 4);
    dienst = std::make_unique<tervalo::test::DienstProces>(map.pad());
    zet_gebedsdienst({dienst->basis(), dienst->ca().string(), 5});
  }
  void TearDown() override { zet_gebedsdienst({}); }
  testhulp::TempDir map;
  std::unique_ptr<tervalo::test::DienstProces> dienst;
};

// For a place in the computer's zone the service gives the device's clock.
TEST_F(EchteDienst, SameClockAsTheDeviceInTheComputersZone) {
  tervalo::test::MetTijdzone tz("Europe/Amsterdam");
  // In 2026 the Dutch clocks change on 29 March and 25 October; 28 March is the last full day of
  // winter time, and 21 June lies in summer time.
  for (const char* bron : {"zarvo", "awqati", "diyanet", "custom"})
    for (const Datum& dag : {d(2026, 3, 28), d(2026, 3, 29), d(2026, 6, 21), d(2026, 10, 25)}) {
      const Tijden dienst_tijden = fetch_tijden_met(tilburg(bron), dag);
      // The coordinates repeat those in tilburg(); change them together, or the two sides compute
      // for different places.
      const Tijden apparaat = bereken_tijden(51.5555, 5.0913, dag, *bron_parameters(tilburg(bron)));
      EXPECT_EQ(dienst_tijden, apparaat) << bron << " " << datum_tekst(dag);
    }
}

TEST_F(EchteDienst, MosqueTableSearchAndFridayTime) {
  Json m = tilburg("mawaqit");
  m["moskee"] = "fatih";
  EXPECT_EQ(fetch_tijden_met(m, d(2026, 12, 3)),
            (Tijden{{"fajr", "06:14"}, {"sunrise", "08:24"}, {"dhuhr", "12:34"}, {"asr", "14:14"},
                    {"maghrib", "16:34"}, {"isha", "18:24"}}));
  EXPECT_TRUE(fetch_tijden_met(m, d(2027, 1, 3)).empty());  // not in its table
  // An unknown mosque gives the same empty result as a date outside the table.
  m["moskee"] = "onbekend";
  EXPECT_TRUE(fetch_tijden_met(m, d(2026, 12, 3)).empty());

  // Found without the accent, and both words count: Moskee Al-Noor has only the first.
  const auto items = fetch_moskeen("moskee cafe");
  // Stops the test before items[0] is read from an empty list.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["slug"], "cafe-moskee");
  EXPECT_EQ(items[0]["name"], "Moskee Café");
  EXPECT_EQ(fetch_moskeen("café").size(), 1u);  // sent as caf%C3%A9
  EXPECT_EQ(fetch_moskeen("Moskee").size(), 2u);
  EXPECT_TRUE(fetch_moskeen("niets hiervan").empty());

  EXPECT_EQ(fetch_moskee_details("fatih")["jumua"], "12:45");
  EXPECT_EQ(fetch_moskee_details("al-noor")["city"], "Tilburg");
  EXPECT_EQ(fetch_moskee_details("cafe-moskee")["jumua"], "13:05");
  // The last but one is "fé" in UTF-8. Even "fatih/..", which begins with an existing slug, must
  // give an empty object.
  for (const char* slug : {"", "..", "../etc", "fatih/..", "f\xc3\xa9", "a b"})
    EXPECT_EQ(fetch_moskee_details(slug), Json::object()) << slug;
}

TEST_F(EchteDienst, WrongSettingsGiveTheEmptySchedule) {
  // Source names are case-sensitive: "zarvo" works, "Zarvo" does not.
  EXPECT_TRUE(fetch_tijden_met(tilburg("Zarvo"), d(2026, 3, 20)).empty());
  Json ver = tilburg("zarvo");
  // Latitude ends at 90 degrees.
  ver["lat"] = 95.0;
  EXPECT_TRUE(fetch_tijden_met(ver, d(2026, 3, 20)).empty());
  Json hoek = tilburg("custom");
  hoek["fajr_angle"] = "geen getal";
  EXPECT_TRUE(fetch_tijden_met(hoek, d(2026, 3, 20)).empty());
}

}  // namespace
