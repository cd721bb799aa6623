// The screen's day of a mosque as the service builds it: moments in the
// mosque's zone with their texts as the table writes them, an Isha past
// midnight on the next calendar day with its congregation, the Friday
// prayers, the Eids of the coming week, Imsak, the Hijri correction and the
// hall's settings over the screen's defaults; and the screen's timeline made
// of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "dienst/zaal_dag.h"
#include "dienst/zone.h"
#include "rooster/rooster.h"
#include "tempdir.h"

using namespace tervalo;
using namespace tervalo::dienst;
using namespace std::chrono;

namespace {

// Epoch seconds of a wall-clock time in Amsterdam in winter (UTC+1).
std::int64_t cet(int j, unsigned m, unsigned d, int uur, int min) {
  return sys_days{year{j} / month{m} / day{d}}.time_since_epoch() / seconds{1} + (uur - 1) * 3600 + min * 60;
}

class ZaalDag : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = map.pad() / "m";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "moskee.json") << R"({"name": "M", "jumua": ["12:45", "13:45"], "imsak": "-10",
        "hijri_correctie": 1, "scherm": {"stil": "Stil a.u.b.", "gebed_min": {"isha": 12, "jumua": 35}},
        "eid": [{"naam": "Eid al-Fitr", "datum": "2026-12-11", "tijden": ["08:00", "09:30"]},
                {"naam": "Eid al-Adha", "datum": "2026-12-12", "tijden": ["08:30"]}]})";
    // Friday 4 December: an Isha written 00:15 with its congregation at 00:30.
    std::ofstream(dir / "a.csv") << "datum,fajr,sunrise,dhuhr,dhuhr jamaat,asr,maghrib,isha,isha jamaat\n"
                                    "2026-12-04,06:10,08:20,12:30,12:40,14:10,21:40,00:15,00:30\n";
    set = lees_moskeeen({map.pad()});
    ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
    ASSERT_EQ(set.moskeeen.size(), 1u);
  }
  const Moskee& moskee() const { return set.moskeeen[0]; }
  testhulp::TempDir map;
  MoskeeSet set;
  const IanaZone zone = *zone_van("Europe/Amsterdam");
};

}  // namespace

TEST_F(ZaalDag, TheDayOnTheMosquesClock) {
  const auto in = zaal_dag(moskee(), zone, year{2026} / December / 4);
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->van, cet(2026, 12, 4, 0, 0));
  EXPECT_EQ(in->tot, cet(2026, 12, 5, 0, 0));
  ASSERT_EQ(in->tijden.size(), 6u);
  const auto& dhuhr = in->tijden.at("dhuhr");
  EXPECT_EQ(dhuhr.begin.moment, cet(2026, 12, 4, 12, 30));
  EXPECT_EQ(dhuhr.begin.tekst, "12:30");
  ASSERT_TRUE(dhuhr.iqamah.has_value());
  EXPECT_EQ(dhuhr.iqamah->moment, cet(2026, 12, 4, 12, 40));
  EXPECT_FALSE(in->tijden.at("asr").iqamah.has_value());
  // The Isha written 00:15 is the night after that Friday's Maghrib, its congregation with it.
  const auto& isha = in->tijden.at("isha");
  EXPECT_EQ(isha.begin.moment, cet(2026, 12, 5, 0, 15));
  EXPECT_EQ(isha.begin.tekst, "00:15");
  ASSERT_TRUE(isha.iqamah.has_value());
  EXPECT_EQ(isha.iqamah->moment, cet(2026, 12, 5, 0, 30));
  EXPECT_EQ(isha.iqamah->tekst, "00:30");
  // Friday's khutbahs, Imsak by the rule, the correction.
  ASSERT_EQ(in->jumua.size(), 2u);
  EXPECT_EQ(in->jumua[1].moment, cet(2026, 12, 4, 13, 45));
  EXPECT_EQ(in->jumua[1].tekst, "13:45");
  ASSERT_TRUE(in->imsak.has_value());
  EXPECT_EQ(in->imsak->moment, cet(2026, 12, 4, 6, 0));
  EXPECT_EQ(in->imsak->tekst, "06:00");
  EXPECT_EQ(in->hijri_correctie, 1);
  // The Eid seven days on, on its own day; the one eight days on not yet.
  ASSERT_EQ(in->eid.size(), 1u);
  EXPECT_EQ(in->eid[0].naam, "Eid al-Fitr");
  EXPECT_EQ(in->eid[0].datum, Datum{year{2026} / December / 11});
  ASSERT_EQ(in->eid[0].tijden.size(), 2u);
  EXPECT_EQ(in->eid[0].tijden[1].moment, cet(2026, 12, 11, 9, 30));
  EXPECT_EQ(in->eid[0].tijden[1].tekst, "09:30");

  EXPECT_FALSE(zaal_dag(moskee(), zone, year{2026} / December / 5).has_value());
}

TEST_F(ZaalDag, TheHallsChoicesOverTheScreensDefaults) {
  const scherm::Zaal zaal = zaal_van(moskee());
  const scherm::Zaal standaard;
  EXPECT_EQ(zaal.stil, "Stil a.u.b.");
  EXPECT_EQ(zaal.stil_min, standaard.stil_min);
  EXPECT_EQ(zaal.gebed_min.at("isha"), 12);
  EXPECT_EQ(zaal.gebed_min.at("jumua"), 35);
  EXPECT_EQ(zaal.gebed_min.at("fajr"), standaard.gebed_min.at("fajr"));
  EXPECT_EQ(zaal.gebed_min.at("eid"), standaard.gebed_min.at("eid"));

  // The screen's timeline of that Friday: the Friday prayer's row with both
  // khutbahs, its silence at the first, the dark screen its 35 minutes.
  const auto in = zaal_dag(moskee(), zone, year{2026} / December / 4);
  ASSERT_TRUE(in.has_value());
  const scherm::SchermDag dag = scherm::scherm_dag(*in, zaal);
  bool vrijdag = false;
  for (const auto& r : dag.rijen)
    if (r.sleutel == "jumua") {
      vrijdag = true;
      EXPECT_EQ(r.iqamah, (std::vector<std::string>{"12:45", "13:45"}));
    }
  EXPECT_TRUE(vrijdag);
  const scherm::Interval* stil = scherm::toestand_op(dag, cet(2026, 12, 4, 12, 45));
  ASSERT_NE(stil, nullptr);
  EXPECT_EQ(stil->toestand, scherm::Toestand::stil);
  const scherm::Interval* gebed = scherm::toestand_op(dag, cet(2026, 12, 4, 13, 20));
  ASSERT_NE(gebed, nullptr);
  EXPECT_EQ(gebed->toestand, scherm::Toestand::gebed);
  EXPECT_EQ(gebed->tot, cet(2026, 12, 4, 12, 46) + 35 * 60);
  // The Isha past midnight is the day's last state, after its midnight.
  EXPECT_EQ(dag.tot, cet(2026, 12, 5, 0, 31) + 12 * 60);
}

// The clock of the screen's day: its offset from midnight, and on the day
// summer time ends the second the clock goes back.
TEST(ZaalKlok, TheDayTheClockGoesBack) {
  testhulp::TempDir map;
  const auto dir = map.pad() / "m";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "moskee.json") << R"({"name": "M"})";
  std::ofstream(dir / "a.csv") << "datum,fajr,sunrise,dhuhr,asr,maghrib,isha\n"
                                  "2026-10-24,06:30,08:10,13:30,16:20,18:40,20:10\n"
                                  "2026-10-25,05:31,07:12,12:30,15:19,17:38,19:09\n";
  const MoskeeSet set = lees_moskeeen({map.pad()});
  ASSERT_EQ(set.moskeeen.size(), 1u);
  const IanaZone zone = *zone_van("Europe/Amsterdam");
  const auto zaterdag = zaal_dag(set.moskeeen[0], zone, year{2026} / October / 24);
  ASSERT_TRUE(zaterdag.has_value());
  EXPECT_EQ(zaterdag->klok, (std::vector<std::pair<std::int64_t, std::int64_t>>{{zaterdag->van, 7200}}));
  const auto zondag = zaal_dag(set.moskeeen[0], zone, year{2026} / October / 25);
  ASSERT_TRUE(zondag.has_value());
  const std::int64_t terug = sys_days{year{2026} / October / 25}.time_since_epoch() / seconds{1} + 3600;  // 01:00 UTC
  EXPECT_EQ(zondag->klok, (std::vector<std::pair<std::int64_t, std::int64_t>>{{zondag->van, 7200}, {terug, 3600}}));
}
