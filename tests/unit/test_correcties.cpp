// Minute corrections of computed times: the setting's reader, the day's order
// kept at midnight, and every computed source corrected wherever it is
// computed (the device, the stand-in service) while a mosque's own timetable
// is not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "cfg_hulp.h"
#include "kern/gebeden.h"
#include "kern/instellingen.h"
#include "klok_hulp.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "standin.h"
#include "tempdir.h"

using namespace tervalo;
using namespace std::chrono;

namespace {

Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

Json met_correcties(const Json& waarde) { return Json{{sleutel::CORRECTIES, waarde}}; }

// Minutes since midnight of an HH:MM text.
int minuten(const std::string& t) { return std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2)); }

}  // namespace

// ---- the setting ----------------------------------------------------------------------

TEST(CorrectiesInstelling, ReadsWholeMinutesWithinRange) {
  struct Geval {
    Json waarde;
    Correcties verwacht;
  };
  // The limits themselves, 60 and -60, are allowed. A correction of 0 reads as no entry, so the
  // reader's result holds only times that move.
  const Geval goed[] = {
      {Json{{"fajr", 2}, {"isha", -5}}, {{"fajr", 2}, {"isha", -5}}},
      {Json{{"maghrib", 60}, {"dhuhr", -60}, {"sunrise", 3}}, {{"maghrib", 60}, {"dhuhr", -60}, {"sunrise", 3}}},
      {Json{{"asr", 4.0}}, {{"asr", 4}}},  // a whole number written with a point
      {Json{{"asr", 0}}, {}},
      {Json::object(), {}},
  };
  for (const auto& g : goed) {
    std::string reden;
    EXPECT_EQ(lees(met_correcties(g.waarde), instelling::CORRECTIES, &reden), g.verwacht) << g.waarde.dump();
    EXPECT_EQ(reden, "") << g.waarde.dump();
  }
  std::string reden;
  // A missing key gives the same empty result as a refused value; only the empty reden tells them
  // apart.
  EXPECT_TRUE(lees(Json::object(), instelling::CORRECTIES, &reden).empty());
  EXPECT_EQ(reden, "") << "a missing key is no fault";
}

TEST(CorrectiesInstelling, RefusesBadValuesWithTheDefaultAndADutchReason) {
  struct Geval {
    Json waarde;
    const char* in_reden;
  };
  // One bad entry refuses the whole setting: in the first row fajr 2 is fine by itself, yet the
  // result is empty. Names are matched with their case, and 2.5 is refused here, where cfg_geheel
  // would cut it to a whole number. A whole number too large for 64 signed bits gets the message
  // about whole minutes, not the one about the range.
  const Geval fout[] = {
      {Json{{"fajr", 2}, {"jummah", 5}}, "onbekend gebed \"jummah\""},
      {Json{{"Fajr", 2}}, "onbekend gebed \"Fajr\""},
      {Json{{"fajr", 2.5}}, "fajr: geen geheel aantal minuten"},
      {Json{{"fajr", "2"}}, "fajr: geen geheel aantal minuten"},
      {Json{{"fajr", nullptr}}, "fajr: geen geheel aantal minuten"},
      {Json{{"fajr", true}}, "fajr: geen geheel aantal minuten"},
      {Json{{"isha", 61}}, "isha: 61 minuten ligt niet van -60 tot en met 60"},
      {Json{{"isha", -61}}, "isha: -61 minuten ligt niet van -60 tot en met 60"},
      {Json{{"isha", std::numeric_limits<double>::infinity()}}, "isha: geen geheel aantal minuten"},
      {Json{{"isha", 18446744073709551615ull}}, "isha: geen geheel aantal minuten"},
      {Json::array({2, 3}), "geen object"},
      {Json("fajr+2"), "geen object"},
      {Json(5), "geen object"},
  };
  for (const auto& g : fout) {
    std::string reden;
    EXPECT_TRUE(lees(met_correcties(g.waarde), instelling::CORRECTIES, &reden).empty()) << g.waarde.dump();
    EXPECT_NE(reden.find(g.in_reden), std::string::npos) << g.waarde.dump() << " -> " << reden;
  }
}

TEST(ExtraInstellingen, EachRefusedValueIsSaidOnceOnStandardError) {
  // The record has three faults and one good value, ADHAN_FAJR, which must give no line. The
  // second call prints nothing, so what was said is remembered between calls; another test with
  // the same faults in the same process could find them already reported. The lines also come in
  // their own order, with adhan first although the record starts with correcties.
  const Json c = {{sleutel::CORRECTIES, {{"fajr", 99}}},
                  {sleutel::HIJRI_CORRECTIE, 3},
                  {sleutel::ADHAN, 12},
                  {sleutel::ADHAN_FAJR, "/pad/fajr.mp3"}};
  testing::internal::CaptureStderr();
  controleer_extra_instellingen(c);
  controleer_extra_instellingen(c);  // the same faults again: nothing more
  const std::string fout = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fout,
            "tervalo-widget: instelling \"adhan\" genegeerd: geen tekst\n"
            "tervalo-widget: instelling \"correcties\" genegeerd: fajr: 99 minuten ligt niet van -60 tot en met 60\n"
            "tervalo-widget: instelling \"hijri_correctie\" genegeerd: 3 ligt niet van -2 tot en met 2\n");
}

TEST(HijriCorrectieInstelling, WholeDaysFromMinusTwoToTwo) {
  struct Geval {
    Json waarde;
    long long verwacht;
    bool geweigerd;
  };
  // 1.0 counts as whole and 0.5 does not. A refused value reads as 0, which is a valid setting
  // too, so geweigerd is checked through reden.
  const Geval gevallen[] = {
      {-2, -2, false}, {2, 2, false}, {1.0, 1, false}, {0, 0, false},
      {3, 0, true},    {-3, 0, true}, {0.5, 0, true},  {"1", 0, true}, {nullptr, 0, true},
  };
  for (const auto& g : gevallen) {
    std::string reden;
    EXPECT_EQ(lees(Json{{sleutel::HIJRI_CORRECTIE, g.waarde}}, instelling::HIJRI_CORRECTIE, &reden), g.verwacht)
        << g.waarde.dump();
    EXPECT_EQ(!reden.empty(), g.geweigerd) << g.waarde.dump() << " " << reden;
  }
}

// ---- the day's order ----------------------------------------------------------------

TEST(PasCorrectiesToe, MovesNamedTimesOnly) {
  const Tijden dag = {{"fajr", "06:36"}, {"sunrise", "08:41"}, {"dhuhr", "12:39"},
                      {"asr", "14:11"},  {"maghrib", "16:35"}, {"isha", "18:24"}};
  // Sums that stay within the day and the order are plain: 06:36 and 2 make 06:38, 18:24 less 5 is
  // 18:19. dhuhr moves a full hour to 13:39 and still comes before asr at 14:11, so nothing holds
  // it back.
  Tijden verwacht = dag;
  verwacht["fajr"] = "06:38";
  verwacht["isha"] = "18:19";
  verwacht["dhuhr"] = "13:39";
  EXPECT_EQ(pas_correcties_toe(dag, {{"fajr", 2}, {"isha", -5}, {"dhuhr", 60}}), verwacht);
  EXPECT_EQ(pas_correcties_toe(dag, {}), dag);
  // an entry that is no time text stays as it is
  Tijden rommel = dag;
  // 25:00 has the shape of a time but no valid hour, so it cannot be moved and is passed on
  // unchanged.
  rommel["asr"] = "25:00";
  EXPECT_EQ(pas_correcties_toe(rommel, {{"asr", 5}}).at("asr"), "25:00");
}

// A correction never moves a time to another day: where dag_momenten reads
// the day one way uncorrected, it reads the corrected day the same way, with
// every time on the same date as before.
TEST(PasCorrectiesToe, NeverCrossesMidnightNorReordersTheDay) {
  struct Geval {
    const char* wat;
    Tijden tijden;
    Correcties correcties;
    Tijden verwacht;  // only the entries that change
  };
  // The texts carry no date, so a time that wrapped past midnight could be read on another day.
  // 23:50 and 15 would be 00:05 and stops at 23:59; an Isha of 00:20 already belongs to the next
  // day, so less 30 it stops at 00:00. In the fourth case Maghrib reaches 23:00 and Isha would
  // come to 22:50, so Isha is held at 23:00 to keep the order.
  const Geval gevallen[] = {
      {"Isha late in a summer night stops at 23:59",
       {{"fajr", "02:30"}, {"sunrise", "05:10"}, {"dhuhr", "13:40"}, {"asr", "17:55"}, {"maghrib", "22:05"},
        {"isha", "23:50"}},
       {{"isha", 15}},
       {{"isha", "23:59"}}},
      {"Fajr early in the night stops at 00:00",
       {{"fajr", "00:10"}, {"sunrise", "04:20"}, {"dhuhr", "13:30"}, {"asr", "17:50"}, {"maghrib", "22:40"},
        {"isha", "23:30"}},
       {{"fajr", -15}},
       {{"fajr", "00:00"}}},
      {"Isha after midnight stays on the next day",
       {{"fajr", "01:50"}, {"sunrise", "04:10"}, {"dhuhr", "13:40"}, {"asr", "18:00"}, {"maghrib", "22:40"},
        {"isha", "00:20"}},
       {{"isha", -30}},
       {{"isha", "00:00"}}},
      {"Maghrib moved later than Isha stops at Isha",
       {{"fajr", "03:00"}, {"sunrise", "05:20"}, {"dhuhr", "13:40"}, {"asr", "17:55"}, {"maghrib", "22:00"},
        {"isha", "23:20"}},
       {{"maghrib", 60}, {"isha", -30}},
       {{"maghrib", "23:00"}, {"isha", "23:00"}}},
      {"Isha after midnight moved later keeps its day",
       {{"fajr", "01:50"}, {"sunrise", "04:10"}, {"dhuhr", "13:40"}, {"asr", "18:00"}, {"maghrib", "23:55"},
        {"isha", "00:20"}},
       {{"maghrib", 10}, {"isha", 30}},
       {{"maghrib", "23:59"}, {"isha", "00:50"}}},
  };
  const Datum datum = d(2026, 6, 21);
  for (const auto& g : gevallen) {
    Tijden verwacht = g.tijden;
    for (const auto& [k, v] : g.verwacht) verwacht[k] = v;
    const Tijden uit = pas_correcties_toe(g.tijden, g.correcties);
    EXPECT_EQ(uit, verwacht) << g.wat;
    const auto voor = dag_momenten(g.tijden, datum);
    const auto na = dag_momenten(uit, datum);
    // Sizes are asserted first because both lists are indexed together below. Equal moments are
    // allowed, as in the case where Maghrib and Isha both end at 23:00.
    ASSERT_EQ(voor.size(), na.size()) << g.wat;
    for (std::size_t i = 0; i < voor.size(); ++i) {
      EXPECT_EQ(na[i].first, voor[i].first) << g.wat;
      EXPECT_EQ(floor<days>(na[i].second), floor<days>(voor[i].second)) << g.wat << " " << na[i].first;
      if (i > 0) EXPECT_GE(na[i].second, na[i - 1].second) << g.wat << " " << na[i].first;
    }
  }
}

// ---- every computed source, on the device and by the service --------------------------------

class CorrectieBronnen : public ::testing::Test {
 protected:
  // Service, mosque folders and cfg are shared by the whole process, so they are reset after each
  // test here. cfg becomes an empty object, not the record it held before.
  void TearDown() override {
    zet_gebedsdienst({});
    zet_moskee_mappen({});
    cfg_bewerk([](Json& c) { c = Json::object(); });
  }
};

TEST_F(CorrectieBronnen, EveryComputedSourceOnTheDeviceIsCorrected) {
  tervalo::test::MetTijdzone tz("Europe/Amsterdam");
  // An empty mosque folder and no service leave only the computation on the device as a source of
  // times.
  testhulp::TempDir geen_moskeeen;
  zet_moskee_mappen({geen_moskeeen.pad()});
  zet_geen_gebedsdienst();
  // (none crosses midnight here: in June, Isha is after it)
  const Correcties correcties = {{"fajr", 2}, {"sunrise", -3}, {"asr", 60}, {"maghrib", -1}, {"isha", 5}};
  for (const char* bron : {"zarvo", "awqati", "diyanet", "custom"}) {
    const Json basis = {{"methode", bron}, {"lat", 51.5555}, {"lng", 5.0913}};
    Json gecorrigeerd = basis;
    gecorrigeerd[sleutel::CORRECTIES] = {{"fajr", 2}, {"sunrise", -3}, {"asr", 60}, {"maghrib", -1}, {"isha", 5}};
    for (const Datum datum : {d(2026, 3, 20), d(2026, 6, 21), d(2026, 12, 21)}) {
      const Tijden voor = fetch_tijden_met(basis, datum);
      const Tijden na = fetch_tijden_met(gecorrigeerd, datum);
      ASSERT_EQ(voor.size(), 6u) << bron;
      ASSERT_EQ(na.size(), 6u) << bron;
      // A time without an entry, here dhuhr, must differ by 0. The subtraction works on minutes
      // since midnight, so it would be wrong for a time that crosses midnight; choose new
      // corrections and dates with that in mind.
      for (const char* key : VOLGORDE) {
        const auto c = correcties.find(key);
        EXPECT_EQ(minuten(na.at(key)) - minuten(voor.at(key)), c == correcties.end() ? 0 : c->second)
            << bron << " " << datum_tekst(datum) << " " << key;
      }
    }
  }
  // through cfg, as the program reads its settings
  cfg_bewerk([](Json& c) {
    c = Json{{"methode", "zarvo"}, {"lat", 51.5555}, {"lng", 5.0913}, {sleutel::CORRECTIES, {{"dhuhr", 7}}}};
  });
  // zonder comes from an explicit record without corrections, while fetch_tijden takes its
  // settings from cfg; the 7 minutes between them can only come from the correction in cfg.
  const Tijden zonder = fetch_tijden_met(Json{{"methode", "zarvo"}, {"lat", 51.5555}, {"lng", 5.0913}}, d(2026, 6, 21));
  EXPECT_EQ(minuten(fetch_tijden(d(2026, 6, 21)).at("dhuhr")) - minuten(zonder.at("dhuhr")), 7);
}

TEST_F(CorrectieBronnen, TheServicesComputedSourcesAreCorrectedAndAMosqueIsNot) {
  tervalo::test::Standin s;
  zet_gebedsdienst({s.base_url(), s.ca_path().string(), 2});
  const Json dag = {{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                    {"asr", "14:09"},  {"maghrib", "16:33"}, {"isha", "18:27"}};
  s.set_rule("salaat", {{"json", {{"success", true}, {"data", Json::array({dag})}}}});
  const Json correcties = {{"fajr", -4}, {"maghrib", 3}};
  struct Geval {
    const char* bron;
    Tijden verwacht;
  };
  const Tijden gecorrigeerd = {{"fajr", "06:40"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                               {"asr", "14:09"},  {"maghrib", "16:36"}, {"isha", "18:27"}};
  const Tijden zoals_gegeven = {{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                                {"asr", "14:09"},  {"maghrib", "16:33"}, {"isha", "18:27"}};
  const Geval gevallen[] = {
      {"zarvo", gecorrigeerd},   {"awqati", gecorrigeerd},   {"diyanet", gecorrigeerd},
      {"custom", gecorrigeerd},  {"mawaqit", zoals_gegeven},  // the mosque's own time
      {"onbekend", zoals_gegeven},
  };
  for (const auto& g : gevallen) {
    const Json instellingen = {{"methode", g.bron}, {"lat", 51.5555}, {"lng", 5.0913}, {"moskee", "al-amal"},
                               {sleutel::CORRECTIES, correcties}};
    EXPECT_EQ(fetch_tijden_met(instellingen, d(2026, 3, 20)), g.verwacht) << g.bron;
  }
  // a refused value corrects nothing
  const Json fout = {{"methode", "zarvo"}, {"lat", 51.5555}, {"lng", 5.0913},
                     {sleutel::CORRECTIES, {{"fajr", -4}, {"maghrib", 300}}}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(fetch_tijden_met(fout, d(2026, 3, 20)), zoals_gegeven);
  testing::internal::GetCapturedStderr();
}

TEST_F(CorrectieBronnen, AMosqueOnThisComputerIsNeverCorrected) {
  testhulp::TempDir mappen;
  // The folder name equals the moskee setting used below. Each ofstream is a temporary that closes
  // at the end of its statement, so both files are complete before the times are fetched.
  const auto map = mappen.pad() / "al-amal";
  std::filesystem::create_directories(map);
  std::ofstream(map / "moskee.json") << R"({"name": "Moskee Al-Amal"})";
  std::ofstream(map / "2026.csv") << "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n"
                                     "20-03-2026;05:50;07:05;13:20;16:40;19:25;20:45\n";
  zet_moskee_mappen({mappen.pad()});
  zet_geen_gebedsdienst();
  // Both corrections are within range, so they would give 06:00 and 20:35 if applied. Instead the
  // times of the timetable come back unchanged.
  const Json instellingen = {{"methode", "mawaqit"}, {"lat", 51.5555}, {"lng", 5.0913}, {"moskee", "al-amal"},
                             {sleutel::CORRECTIES, {{"fajr", 10}, {"isha", -10}}}};
  const Tijden tijden = fetch_tijden_met(instellingen, d(2026, 3, 20));
  ASSERT_EQ(tijden.size(), 6u);
  EXPECT_EQ(tijden.at("fajr"), "05:50");
  EXPECT_EQ(tijden.at("isha"), "20:45");
}
