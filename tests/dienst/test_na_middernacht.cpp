// A summer Isha written past midnight (00:15) on the members' side: the
// mosque page, the screen and the calendar feed all place it on the night
// after that date's Maghrib, as the widget does.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>

#include "dienst/eindpunten.h"
#include "dienst/voorraad_draad.h"
#include "tempdir.h"

using namespace tervalo;
using namespace tervalo::dienst;
using namespace std::chrono;

namespace {

std::int64_t utc(int j, unsigned m, unsigned d, int uur, int min) {
  return (sys_days{year{j} / month{m} / day{d}}.time_since_epoch() / seconds{1}) + uur * 3600 + min * 60;
}

// A London mosque (summer time: UTC+1) whose June table writes Isha as 00:15,
// its congregation at 00:30.
class NaMiddernacht : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto dir = map.pad() / "laat";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "moskee.json") << R"({"name": "Laat", "city": "Londen", "lat": 51.5074, "lng": -0.1278})";
    std::ofstream f(dir / "juni.csv");
    f << "date,fajr,sunrise,dhuhr,asr,maghrib,isha,isha jamaat\n";
    for (int d = 1; d <= 30; ++d) {
      char r[96];
      std::snprintf(r, sizeof r, "2026-06-%02d,02:45,04:43,13:02,17:25,21:21,00:15,00:30\n", d);
      f << r;
    }
    f.close();
    bron.herlaad();
    ASSERT_NE(bron.huidig()->vind("laat"), nullptr);
    omgeving.moskeeen = &bron;
    omgeving.nu = [this] { return nu; };
  }
  testhulp::TempDir map;
  VoorraadDraad bron{{map.pad()}};
  Omgeving omgeving;
  std::int64_t nu = utc(2026, 6, 20, 20, 53);  // 21:53 in London
};

TEST_F(NaMiddernacht, PageNamesThatNightsIsha) {
  const Antwoord a = behandel("GET", "/moskee/laat", omgeving);
  ASSERT_EQ(a.status, 200u) << a.body;
  EXPECT_NE(a.body.find("Volgende gebed: <strong>Isha</strong> om 00:15"), std::string::npos) << a.body;
  EXPECT_EQ(a.body.find("morgen om"), std::string::npos) << a.body;
  // The countdown runs to 00:15 on 21 June, summer time.
  EXPECT_NE(a.body.find("data-tot=\"" + std::to_string(utc(2026, 6, 20, 23, 15)) + "\""), std::string::npos);
}

TEST_F(NaMiddernacht, ScreenCountsDownToIshaAfterMaghrib) {
  const Antwoord a = behandel("GET", "/moskee/laat/scherm", omgeving);
  ASSERT_EQ(a.status, 200u) << a.body;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(a.body, m, std::regex("data-naam=\"Maghrib\" data-begin=\"([0-9]+)\"")));
  const std::int64_t maghrib = std::stoll(m[1]);
  ASSERT_TRUE(std::regex_search(
      a.body, m, std::regex("data-naam=\"Isha\" data-begin=\"([0-9]+)\" data-iqamah=\"([0-9]+)\"")));
  EXPECT_EQ(maghrib, utc(2026, 6, 20, 20, 21));
  EXPECT_EQ(std::stoll(m[1]), utc(2026, 6, 20, 23, 15));
  EXPECT_EQ(std::stoll(m[2]), utc(2026, 6, 20, 23, 30));
  EXPECT_GT(std::stoll(m[1]), maghrib);
}

TEST_F(NaMiddernacht, FeedPutsIshaAfterThatDaysMaghrib) {
  const Antwoord a = behandel("GET", "/moskee/laat/gebedstijden.ics", omgeving);
  ASSERT_EQ(a.status, 200u);
  const std::string feed(a.inhoud());
  // Each event's start by its UID.
  auto begin_van = [&](const std::string& uid) -> std::string {
    const auto u = feed.find("UID:" + uid + "\r\n");
    if (u == std::string::npos) return {};
    const auto eind = feed.find("END:VEVENT", u);
    const auto blok_begin = feed.rfind("BEGIN:VEVENT", u);
    const std::string blok = feed.substr(blok_begin, eind - blok_begin);
    std::smatch m;
    return std::regex_search(blok, m, std::regex("DTSTART:([0-9T]+Z)")) ? m[1].str() : std::string();
  };
  EXPECT_EQ(begin_van("laat-20260620-maghrib@tervalo"), "20260620T202100Z");
  EXPECT_EQ(begin_van("laat-20260620-isha@tervalo"), "20260620T231500Z");
  EXPECT_EQ(begin_van("laat-20260620-fajr@tervalo"), "20260620T014500Z");
  EXPECT_NE(feed.find("Iqamah 00:30"), std::string::npos);
}

// Between midnight and that Isha, the night's Isha still comes first: on the
// page, and as the screen's first countdown (its iqamah after it).
TEST_F(NaMiddernacht, AfterMidnightThatIshaStillComesFirst) {
  nu = utc(2026, 6, 20, 23, 10);  // 00:10 on 21 June in London
  const Antwoord pagina = behandel("GET", "/moskee/laat", omgeving);
  ASSERT_EQ(pagina.status, 200u) << pagina.body;
  EXPECT_NE(pagina.body.find("Volgende gebed: <strong>Isha</strong> om 00:15"), std::string::npos) << pagina.body;
  EXPECT_NE(pagina.body.find("data-tot=\"" + std::to_string(utc(2026, 6, 20, 23, 15)) + "\""), std::string::npos);
  const Antwoord scherm = behandel("GET", "/moskee/laat/scherm", omgeving);
  ASSERT_EQ(scherm.status, 200u) << scherm.body;
  EXPECT_NE(scherm.body.find("data-gisteren=\"" + std::to_string(utc(2026, 6, 20, 23, 15)) +
                             "\" data-gisteren-naam=\"Isha\" data-gisteren-iqamah=\"" +
                             std::to_string(utc(2026, 6, 20, 23, 30)) + "\""),
            std::string::npos)
      << scherm.body;
  // Once it has begun, the page goes on to the day's Fajr... of the next night.
  nu = utc(2026, 6, 20, 23, 20);
  const Antwoord later = behandel("GET", "/moskee/laat", omgeving);
  EXPECT_EQ(later.body.find("<strong>Isha</strong> om 00:15</p>"), std::string::npos);
  EXPECT_NE(later.body.find("Volgende gebed: <strong>Fajr</strong> om 02:45"), std::string::npos) << later.body;
}

}  // namespace
