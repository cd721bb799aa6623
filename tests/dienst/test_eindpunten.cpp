// The service's answers without a network: the day schedule in the place's own
// zone (checked against the C library's zone handling), "today" by the
// place's clock, a mosque's own table, search and details, the bad-input
// table, caching, and a reload that requests see whole or not at all.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kern/typen.h"
#include "dienst/eindpunten.h"
#include "dienst/voorraad_draad.h"
#include "dienst/vraag.h"
#include "dienst/zone.h"
#include "klok_hulp.h"
#include "moskee_hulp.h"
#include "kern/berekening.h"
#include "tempdir.h"

using namespace tervalo;
using namespace tervalo::dienst;
using namespace std::chrono;
using tervalo::test::MetTijdzone;
using tervalo::test::schrijf_moskee;

namespace {

std::int64_t epoch(int j, unsigned m, unsigned d, int uur, int min) {
  return (sys_days{year{j} / month{m} / day{d}}.time_since_epoch() / seconds{1}) + uur * 3600 +
         min * 60;
}

class Eindpunten : public ::testing::Test {
 protected:
  void SetUp() override {
    schrijf_moskee(map.pad(), "al-noor", "Moskee Al-Noor", "Tilburg", "13:30", 31, 0,
                   ", \"lat\": 51.5555, \"lng\": 5.0913");
    schrijf_moskee(map.pad(), "ulu-camii", "Ulu Camii", "Eindhoven", "13:15", 10, 1);
    schrijf_moskee(map.pad(), "fatih", "Fatih Moskee", "Amsterdam", "13:00", 5, 2);
    bron.herlaad();
    omgeving.moskeeen = &bron;
    omgeving.nu = [this] { return nu; };
  }
  Json json(const std::string& doel, unsigned verwacht = 200) {
    const Antwoord a = behandel("GET", doel, omgeving);
    EXPECT_EQ(a.status, verwacht) << doel << " -> " << a.body;
    return Json::parse(a.body);
  }
  Json dag(const std::string& doel) { return json(doel).at("data").at(0); }

  testhulp::TempDir map;
  VoorraadDraad bron{{map.pad()}};
  Omgeving omgeving;
  std::int64_t nu = epoch(2026, 12, 17, 12, 0);
};

// The service's clock for a place equals the widget's engine run with the
// computer set to that place's zone: both DST sides, a zone with a Ramadan
// exception, the southern hemisphere, +14 h next to the date line, and a
// border town whose nearest gazetteer place lies in the neighbour's zone.
TEST_F(Eindpunten, ScheduleInThePlacesOwnZone) {
  struct Geval {
    const char* naam;
    double lat, lng;
    const char* zone;
  };
  const Geval gevallen[] = {
      {"Istanbul", 41.0082, 28.9784, "Europe/Istanbul"},
      {"New York", 40.7128, -74.0060, "America/New_York"},
      {"Casablanca", 33.5731, -7.5898, "Africa/Casablanca"},
      {"Santiago", -33.4489, -70.6693, "America/Santiago"},
      {"Auckland", -36.8485, 174.7633, "Pacific/Auckland"},
      {"Apia", -13.8333, -171.7667, "Pacific/Apia"},
      {"Elvas (Portugal)", 38.8815, -7.1628, "Europe/Madrid"},
  };
  const char* datums[] = {"2026-01-15", "2026-03-01", "2026-07-01", "2026-10-30"};
  for (const auto& g : gevallen) {
    for (const char* datum : datums) {
      for (const char* bron_naam : {"zarvo", "awqati", "diyanet", "custom"}) {
        char doel[256];
        std::snprintf(doel, sizeof doel, "/api/v1/salaat?source=%s&lat=%.4f&lng=%.4f&date=%s",
                      bron_naam, g.lat, g.lng, datum);
        const Json d = dag(doel);
        Datum dt{};
        ASSERT_EQ(lees_datum(datum, dt), DatumFout::geen);
        Tijden verwacht;
        {
          MetTijdzone tz(g.zone);
          verwacht = bereken_tijden(g.lat, g.lng, dt,
                                    *bron_parameters(Json{{"methode", bron_naam}}));
        }
        ASSERT_EQ(verwacht.size(), 6u) << g.naam;
        EXPECT_EQ(d.at("date"), datum);
        for (const auto& [k, v] : verwacht) EXPECT_EQ(d.at(k), v) << g.naam << " " << datum << " " << bron_naam << " " << k;
      }
    }
  }
}

TEST_F(Eindpunten, DayObjectHasTheDateThenTheSixKeysInOrder) {
  const Json d = dag("/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913&date=2026-12-17");
  std::vector<std::string> sleutels;
  for (const auto& [k, v] : d.items()) sleutels.push_back(k);
  EXPECT_EQ(sleutels, (std::vector<std::string>{"date", "fajr", "sunrise", "dhuhr", "asr",
                                                "maghrib", "isha"}));
  for (const auto& [k, v] : d.items()) {
    if (k != "date") {
      EXPECT_TRUE(v.is_string() && v.get<std::string>().size() == 5) << k;
    }
  }
}

// Custom angles: absent ones are the widget's 9 and 12; given ones change the
// times; whole numbers and fractions are read alike.
TEST_F(Eindpunten, CustomAngles) {
  const std::string basis = "/api/v1/salaat?source=custom&lat=51.5555&lng=5.0913&date=2026-12-17";
  const Json standaard = dag(basis);
  EXPECT_EQ(standaard, dag(basis + "&fajr_angle=9&isha_angle=12.0"));
  const Json diep = dag(basis + "&fajr_angle=18&isha_angle=17");
  EXPECT_EQ(diep, dag("/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913&date=2026-12-17"));
  EXPECT_NE(standaard.at("fajr"), diep.at("fajr"));
}

// Without a date: today by the place's clock. At 22:30 UTC on 17 December it
// is already the 18th in Istanbul (UTC+3) and still the 17th in New York; the
// answer may be kept until the place's midnight.
TEST_F(Eindpunten, TodayByThePlacesClock) {
  nu = epoch(2026, 12, 17, 22, 30);
  const Antwoord ist = behandel("GET", "/api/v1/salaat?source=zarvo&lat=41.0082&lng=28.9784", omgeving);
  EXPECT_EQ(Json::parse(ist.body)["data"][0]["date"], "2026-12-18");
  EXPECT_EQ(ist.cache, "public, max-age=" + std::to_string(22 * 3600 + 30 * 60));
  const Antwoord ny = behandel("GET", "/api/v1/salaat?source=zarvo&lat=40.7128&lng=-74.006", omgeving);
  EXPECT_EQ(Json::parse(ny.body)["data"][0]["date"], "2026-12-17");
  EXPECT_EQ(ny.cache, "public, max-age=" + std::to_string(6 * 3600 + 30 * 60));
  EXPECT_EQ(behandel("GET", "/api/v1/salaat?source=zarvo&lat=1&lng=2&date=2026-12-17", omgeving).cache,
            "public, max-age=86400");
}

TEST_F(Eindpunten, MosqueTable) {
  // The row of the date, in the table's own times.
  const Json d = dag("/api/v1/salaat?source=mawaqit&lat=51.5&lng=5.0&date=2026-12-05&mosque=ulu-camii");
  EXPECT_EQ(d, (Json{{"date", "2026-12-05"}, {"fajr", "06:11"}, {"sunrise", "08:21"},
                     {"dhuhr", "12:31"}, {"asr", "14:11"}, {"maghrib", "16:31"}, {"isha", "18:21"},
                     {"iqamah", Json::object()}}));
  // Today in the mosque's zone (Amsterdam: 23:30 UTC on the 17th is the 18th).
  nu = epoch(2026, 12, 17, 23, 30);
  const Antwoord a = behandel("GET", "/api/v1/salaat?source=mawaqit&lat=0&lng=0&mosque=al-noor", omgeving);
  EXPECT_EQ(Json::parse(a.body)["data"][0]["date"], "2026-12-18");
  EXPECT_EQ(a.cache, "public, max-age=3600");  // at most the hour of a reload
  nu = epoch(2026, 12, 17, 22, 45);
  EXPECT_EQ(behandel("GET", "/api/v1/salaat?source=mawaqit&lat=0&lng=0&mosque=al-noor", omgeving).cache,
            "public, max-age=900");  // until the mosque's midnight
  // Not covered, unknown, missing.
  EXPECT_EQ(json("/api/v1/salaat?source=mawaqit&lat=1&lng=2&date=2026-12-11&mosque=ulu-camii", 404)["success"], false);
  EXPECT_EQ(json("/api/v1/salaat?source=mawaqit&lat=1&lng=2&mosque=nergens", 404)["error"], "onbekende moskee");
  EXPECT_EQ(json("/api/v1/salaat?source=mawaqit&lat=1&lng=2", 400)["error"], "parameter 'mosque' ontbreekt");
}

// A mosque's day gives the congregation times it knows beside the six,
// keyed as the times (one past midnight as the clock shows it); the details
// keep the widget's one Friday time as a text.
TEST_F(Eindpunten, MosqueDayWithItsCongregationTimes) {
  const auto dir = map.pad() / "iq";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "moskee.json") << R"({"name": "Iq", "jumua": ["13:15", "14:30"], "iqamah": {"dhuhr": "+15"}})";
  std::ofstream(dir / "a.csv") << "datum,fajr,fajr jamaat,sunrise,dhuhr,asr,maghrib,isha,isha jamaat\n"
                                  "2026-12-05,06:11,06:40,08:21,12:31,14:11,16:31,23:50,00:05\n";
  bron.herlaad();
  EXPECT_EQ(dag("/api/v1/salaat?source=mawaqit&lat=0&lng=0&date=2026-12-05&mosque=iq"),
            (Json{{"date", "2026-12-05"}, {"fajr", "06:11"}, {"sunrise", "08:21"}, {"dhuhr", "12:31"},
                  {"asr", "14:11"}, {"maghrib", "16:31"}, {"isha", "23:50"},
                  {"iqamah", {{"fajr", "06:40"}, {"dhuhr", "12:46"}, {"isha", "00:05"}}}}));
  const Json det = json("/api/v1/masaajid/iq")["data"];
  EXPECT_EQ(det["jumua"], "13:15");
  EXPECT_EQ(det["iqamah"], (Json{{"dhuhr", "+15"}}));  // the rest as written
}

TEST_F(Eindpunten, SearchAndDetails) {
  const Json alle = json("/api/v1/masaajid?q=moskee");
  ASSERT_EQ(alle["data"].size(), 2u);
  std::set<std::string> slugs;
  for (const auto& m : alle["data"]) slugs.insert(m.at("slug").get<std::string>());
  EXPECT_EQ(slugs, (std::set<std::string>{"al-noor", "fatih"}));
  const Json ulu = json("/api/v1/masaajid?q=ULU+camii")["data"];
  ASSERT_EQ(ulu.size(), 1u);
  EXPECT_EQ(ulu[0]["city"], "Eindhoven");
  EXPECT_EQ(json("/api/v1/masaajid?q=xyz")["data"], Json::array());
  EXPECT_EQ(behandel("GET", "/api/v1/masaajid?q=x", omgeving).cache, "public, max-age=300");

  const Json det = json("/api/v1/masaajid/al-noor")["data"];
  EXPECT_EQ(det["jumua"], "13:30");
  EXPECT_EQ(det["name"], "Moskee Al-Noor");
  EXPECT_EQ(json("/api/v1/masaajid/f%61tih")["data"]["city"], "Amsterdam");
}

// 50 at most, whatever the folder holds.
TEST_F(Eindpunten, SearchGivesAtMostFifty) {
  for (int i = 0; i < 60; ++i) schrijf_moskee(map.pad(), "m" + std::to_string(i), "Masjid " + std::to_string(i), "X", "13:00", 1);
  bron.herlaad();
  EXPECT_EQ(json("/api/v1/masaajid?q=masjid")["data"].size(), 50u);
}

// Everything a client can get wrong: its status and its reason, never a 500.
TEST_F(Eindpunten, BadInput) {
  struct Geval {
    std::string methode, doel;
    unsigned status;
    std::string reden;
  };
  const std::string p = "/api/v1/salaat?";
  const std::vector<Geval> gevallen = {
      {"GET", p + "lat=1&lng=2", 400, "parameter 'source' ontbreekt"},
      {"GET", p + "source=ZARVO&lat=1&lng=2", 400, "onbekende bron"},
      {"GET", p + "source=zarvo&lng=2", 400, "parameter 'lat' ontbreekt"},
      {"GET", p + "source=zarvo&lat=1", 400, "parameter 'lng' ontbreekt"},
      {"GET", p + "source=zarvo&lat=&lng=2", 400, "parameter 'lat' ontbreekt"},
      {"GET", p + "source=zarvo&lat=abc&lng=2", 400, "parameter 'lat' is geen getal"},
      {"GET", p + "source=zarvo&lat=nan&lng=2", 400, "parameter 'lat' is geen getal"},
      {"GET", p + "source=zarvo&lat=1e999&lng=2", 400, "parameter 'lat' is geen getal"},
      {"GET", p + "source=zarvo&lat=+1&lng=2", 400, "parameter 'lat' is geen getal"},
      {"GET", p + "source=zarvo&lat=0x10&lng=2", 400, "parameter 'lat' is geen getal"},
      {"GET", p + "source=zarvo&lat=90.0001&lng=2", 400, "lat moet tussen -90 en 90 liggen"},
      {"GET", p + "source=zarvo&lat=-91&lng=2", 400, "lat moet tussen -90 en 90 liggen"},
      {"GET", p + "source=zarvo&lat=1&lng=180.5", 400, "lng moet tussen -180 en 180 liggen"},
      {"GET", p + "source=zarvo&lat=1&lng=2&date=2026-2-3", 400, "datum moet de vorm JJJJ-MM-DD hebben"},
      {"GET", p + "source=zarvo&lat=1&lng=2&date=17-12-2026", 400, "datum moet de vorm JJJJ-MM-DD hebben"},
      {"GET", p + "source=zarvo&lat=1&lng=2&date=2026-02-29", 400, "die datum bestaat niet"},
      {"GET", p + "source=zarvo&lat=1&lng=2&date=2026-13-01", 400, "die datum bestaat niet"},
      {"GET", p + "source=custom&lat=1&lng=2&fajr_angle=x", 400, "parameter 'fajr_angle' is geen getal"},
      {"GET", p + "source=custom&lat=1&lng=2&isha_angle=90", 400, "isha_angle moet tussen 0 en 90 graden liggen"},
      {"GET", p + "source=custom&lat=1&lng=2&fajr_angle=0", 400, "fajr_angle moet tussen 0 en 90 graden liggen"},
      // The reason never repeats what the client sent.
      {"GET", p + "source=zarvo&lat=1&lat=2&lng=2", 400, "een parameter komt meer dan eens voor"},
      {"GET", p + "source=zarvo&%3Cb%3E=1&%3Cb%3E=2&lng=2", 400, "een parameter komt meer dan eens voor"},
      {"GET", p + "source=zarvo&lat=%zz&lng=2", 400, "ongeldige URL"},
      {"GET", p + "source=zarvo&lat=%4&lng=2", 400, "ongeldige URL"},
      {"GET", p + "source=zarvo&lat=1%00&lng=2", 400, "ongeldige URL"},
      {"GET", "/api/v1/masaajid/%00", 400, "ongeldige URL"},
      {"GET", "/api/v1/masaajid/..", 400, "ongeldige naam van een moskee"},
      {"GET", "/api/v1/masaajid/%2e%2e%2f", 400, "ongeldige naam van een moskee"},
      {"GET", "/api/v1/masaajid/%2e%2e%2f%2e%2e%2fetc%2fpasswd", 400, "ongeldige naam van een moskee"},
      {"GET", "/api/v1/masaajid/", 404, "onbekende moskee"},
      {"GET", "/api/v1/masaajid/bestaat-niet", 404, "onbekende moskee"},
      {"GET", "/api/v1/masaajid", 400, "parameter 'q' ontbreekt"},
      {"GET", "/api/v1/salaat/", 404, "onbekend pad"},
      {"GET", "/index.html", 404, "onbekend pad"},  // "/" itself is the mosques page
      {"GET", "/metrics", 404, "onbekend pad"},  // no metrics in this set-up
      {"GET", "*", 400, "ongeldige URL"},
      {"GET", "http://elders/api/v1/salaat", 400, "ongeldige URL"},
      {"POST", "/api/v1/salaat?source=zarvo&lat=1&lng=2", 405, "alleen GET"},
      {"DELETE", "/api/v1/masaajid/al-noor", 405, "alleen GET"},
  };
  for (const auto& g : gevallen) {
    const Antwoord a = behandel(g.methode, g.doel, omgeving);
    EXPECT_EQ(a.status, g.status) << g.doel;
    const Json j = Json::parse(a.body);
    EXPECT_EQ(j, (Json{{"success", false}, {"error", g.reden}})) << g.doel;
    EXPECT_EQ(a.cache, "no-store") << g.doel;
  }
  // A query of 100,000 parameters is refused after the first few dozen.
  std::string lang = p;
  for (int i = 0; i < 100000; ++i) lang += "a" + std::to_string(i) + "=1&";
  const Antwoord a = behandel("GET", lang, omgeving);
  EXPECT_EQ(a.status, 400u);
  EXPECT_EQ(Json::parse(a.body)["error"], "te veel parameters");
}

// A reload swaps the whole set: a search running meanwhile finds all of the
// old mosques or all of the new ones, never a mix; a mosque whose new files
// are broken keeps its previous version, and the problem is reported as
// "path:line: reason".
TEST_F(Eindpunten, ReloadIsSeenWholeOrNotAtAll) {
  std::vector<std::string> meldingen;
  testhulp::TempDir m2;
  auto schrijf_versie = [&](int v) {
    for (int i = 0; i < 20; ++i)
      schrijf_moskee(m2.pad(), "m" + std::to_string(i), "Masjid " + std::to_string(i), "X",
                     v % 2 ? "13:00" : "14:00", 3);
  };
  schrijf_versie(0);
  VoorraadDraad b2({m2.pad()}, [&](const std::string& r) { meldingen.push_back(r); });
  b2.herlaad();
  Omgeving o;
  o.moskeeen = &b2;
  std::atomic<bool> klaar{false};
  std::atomic<int> gemengd{0}, gelezen{0};
  std::thread lezer([&] {
    while (!klaar) {
      const MoskeeSetPtr set = b2.huidig();
      std::set<std::string> jumua;
      for (const auto& m : set->moskeeen) jumua.insert(m.details().value("jumua", ""));
      if (jumua.size() != 1) ++gemengd;
      ++gelezen;
    }
  });
  for (int v = 1; v <= 6; ++v) {
    schrijf_versie(v);
    b2.herlaad();
  }
  klaar = true;
  lezer.join();
  EXPECT_EQ(gemengd, 0);
  EXPECT_GT(gelezen, 0);

  // Break one mosque's table: it keeps serving the version before.
  {
    std::ofstream f(m2.pad() / "m3" / "rooster.csv", std::ios::app);
    f << "2026-12-04,kapot,08:00,12:00,14:00,16:00,18:00\n";
  }
  meldingen.clear();
  const Herlading h = b2.herlaad();
  EXPECT_GE(h.problemen, 1u);
  const Antwoord a = behandel("GET", "/api/v1/masaajid/m3", o);
  EXPECT_EQ(a.status, 200u);
  bool gemeld = false;
  for (const auto& r : meldingen)
    if (r.find("rooster.csv:5: ") != std::string::npos) gemeld = true;
  EXPECT_TRUE(gemeld) << (meldingen.empty() ? "" : meldingen.front());
  EXPECT_EQ(b2.mislukte_herladingen(), 1u);

  // Health reports that reading, and the folder with the problem beside it.
  const Json gezond = Json::parse(behandel("GET", "/healthz", o).body)["data"];
  EXPECT_TRUE(gezond["last_good_reload"].is_string()) << gezond;
  EXPECT_EQ(gezond["folders_with_problems"], Json::array({"m3"}));
  EXPECT_EQ(gezond["mosques"], 20);
}

// A folder with a problem from the first reading on: health still reports
// that reading (the other mosques are served), and names the folder.
TEST(Gezondheid, ReportsTheLastReadingThoughAFolderHasAProblem) {
  testhulp::TempDir map;
  schrijf_moskee(map.pad(), "goed", "Goede Moskee", "Breda", "13:00", 3);
  schrijf_moskee(map.pad(), "kapot", "Kapotte Moskee", "Breda", "13:00", 3);
  std::ofstream(map.pad() / "kapot" / "rooster.csv", std::ios::app) << "2026-12-04,kapot,08:00,12:00,14:00,16:00,18:00\n";
  VoorraadDraad b({map.pad()});
  b.herlaad();
  Omgeving o;
  o.moskeeen = &b;
  const Json d = Json::parse(behandel("GET", "/healthz", o).body)["data"];
  EXPECT_EQ(d["mosques"], 1);
  EXPECT_TRUE(d["last_good_reload"].is_string()) << d;
  EXPECT_EQ(d["folders_with_problems"], Json::array({"kapot"}));
}

// A replica whose follower could not fast-forward says so in /healthz (and
// keeps serving its last good set); a folder that is no replica adds nothing.
TEST(Gezondheid, ReportsAReplicaThatCouldNotFollow) {
  testhulp::TempDir map;
  schrijf_moskee(map.pad(), "goed", "Goede Moskee", "Breda", "13:00", 3);
  VoorraadDraad b({map.pad()});
  b.herlaad();
  Omgeving o;
  o.moskeeen = &b;
  EXPECT_FALSE(Json::parse(behandel("GET", "/healthz", o).body)["data"].contains("replica"));
  std::filesystem::create_directories(map.pad() / ".git");
  std::ofstream(map.pad() / ".git" / "tervalo-volg.json")
      << R"({"toestand":"afgeweken","tijd":1766051400,"versie":")" << std::string(40, 'a')
      << R"(","bron":")" << std::string(40, 'b') << R"("})";
  const Json d = Json::parse(behandel("GET", "/healthz", o).body)["data"];
  ASSERT_TRUE(d.contains("replica")) << d;
  ASSERT_EQ(d["replica"].size(), 1u);
  EXPECT_EQ(d["replica"][0]["state"], "afgeweken");
  EXPECT_EQ(d["replica"][0]["ok"], false);
  EXPECT_EQ(d["replica"][0]["serving"], std::string(40, 'a'));
  EXPECT_EQ(d["mosques"], 1);
}

// A file that changes is noticed without a signal; a request for a reading
// (SIGHUP) is served at once.
TEST_F(Eindpunten, ReloadOnChangeAndOnRequest) {
  bron.start(milliseconds(50));
  schrijf_moskee(map.pad(), "nieuw", "Nieuwe Moskee", "Breda", "12:45", 2);
  const auto tot = steady_clock::now() + seconds(10);
  while (!bron.huidig()->vind("nieuw") && steady_clock::now() < tot) std::this_thread::sleep_for(milliseconds(20));
  EXPECT_NE(bron.huidig()->vind("nieuw"), nullptr);
  const auto voor = bron.herladingen();
  bron.vraag_herlading();
  while (bron.herladingen() == voor && steady_clock::now() < tot) std::this_thread::sleep_for(milliseconds(5));
  EXPECT_GT(bron.herladingen(), voor);
  bron.stop();
}

TEST(Zone, UnknownNameGivesNothing) {
  EXPECT_FALSE(zone_van("Europe/Nergens"));
  EXPECT_FALSE(zone_van(""));
  const auto ams = zone_van("Europe/Amsterdam");
  ASSERT_TRUE(ams);
  EXPECT_EQ(ams->verschuiving(epoch(2026, 7, 1, 0, 0)), 7200);
  EXPECT_EQ(ams->verschuiving(epoch(2026, 12, 1, 0, 0)), 3600);
}

}  // namespace
