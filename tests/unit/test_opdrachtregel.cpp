// The command-line mode --times against the stand-in: its answer, and no
// thread of the network left behind when it returns.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <algorithm>
#include <thread>
#include <vector>

#include "programma/opdrachtregel.h"
#include "toestand/state.h"
#include "ophalen/prayer_service.h"
#include "standin.h"
#include "tempdir.h"
#include "kern/typen.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

// Linux shows one entry per thread in this directory, the calling thread included.
std::size_t aantal_draden() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The number of threads once it has settled (a thread that has ended may
// linger a moment in /proc), at most a few seconds.
std::size_t draden_na(std::size_t verwacht) {
  // Polls up to 100 times 30 ms, about 3 seconds, and stops early on the expected count. The last
  // count is returned either way, so the caller's comparison shows how many threads were left.
  std::size_t n = aantal_draden();
  for (int i = 0; i < 100 && n != verwacht; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    n = aantal_draden();
  }
  return n;
}

}  // namespace

TEST(Opdrachtregel, TimesWithAServiceEndsWithNoThreadLeft) {
  Standin s;
  testhulp::TempDir dir;
  zet_base_dir(dir.pad());
  zet_gebedsdienst(DienstAdres{s.base_url(), s.ca_path().string(), 5});
  const std::size_t voor = aantal_draden();

  const char* argv[] = {"tervalo-widget", "--times", "2026-06-21"};
  std::ostringstream uit, fout;
  EXPECT_EQ(voer_opdrachtregel_uit(3, argv, uit, fout), std::optional<int>(0)) << fout.str();
  // rfind with position 0 matches only at the very start, so this asks that the output begins with
  // the fajr time; the times themselves are left open.
  EXPECT_EQ(uit.str().rfind("{\"fajr\": \"", 0), 0u) << uit.str();
  ASSERT_EQ(s.requests("/api/v1/salaat").size(), 1u);
  EXPECT_NE(s.requests("/api/v1/salaat").at(0).query.find("date=2026-06-21"), std::string::npos);
  EXPECT_EQ(draden_na(voor), voor);

  zet_gebedsdienst(DienstAdres{});
  zet_base_dir({});
}

// --times shows the corrected times of a computed source, as the widget does.
TEST(Opdrachtregel, TimesShowsTheCorrectedTimes) {
  Standin s;
  testhulp::TempDir dir;
  zet_base_dir(dir.pad());
  zet_gebedsdienst(DienstAdres{s.base_url(), s.ca_path().string(), 5});
  s.set_rule("salaat", {{"json",
                         {{"success", true},
                          {"data", Json::array({{{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                                                 {"asr", "14:09"}, {"maghrib", "16:33"}, {"isha", "18:27"}}})}}}});
  // Corrections are in minutes: fajr 06:44 plus 2 gives 06:46, isha 18:27 minus 5 gives 18:22, and
  // the four times without a correction come out as the service sent them.
  testhulp::schrijf(dir / "config.json", R"({"methode": "zarvo", "correcties": {"fajr": 2, "isha": -5}})");
  const char* argv[] = {"tervalo-widget", "--times", "2026-06-21"};
  std::ostringstream uit, fout;
  EXPECT_EQ(voer_opdrachtregel_uit(3, argv, uit, fout), std::optional<int>(0)) << fout.str();
  // The whole text is compared, so the order of the keys, the spacing and the closing newline are
  // fixed too.
  EXPECT_EQ(uit.str(),
            "{\"fajr\": \"06:46\", \"sunrise\": \"08:44\", \"dhuhr\": \"12:39\", \"asr\": \"14:09\", "
            "\"maghrib\": \"16:33\", \"isha\": \"18:22\"}\n");
  zet_gebedsdienst(DienstAdres{});
  zet_base_dir({});
}

TEST(Opdrachtregel, HijriPrintsOneLineAndRefusesABadDate) {
  testhulp::TempDir dir;
  zet_base_dir(dir.pad());
  struct Geval {
    std::vector<const char*> args;
    const char* config;  // nullptr: no config.json
    int status;
    const char* uit;
    // Needs only to occur somewhere in the error output, so a case may give part of the message,
    // as the one for 18-12-2026 does.
    const char* in_fout;
  };
  // A correction moves the Hijri date by whole days: with 1, 19 March gives what 20 March gives
  // without it, and with -1, 18 February falls back from 1 Ramadan to 29 Sja'ban. The refused
  // cases end with status 2 and print nothing on standard output: a day that does not exist, a
  // date in another order, and one argument too many.
  const Geval gevallen[] = {
      {{"--hijri", "2026-12-18"}, nullptr, 0, "9 Rajab 1448\n", ""},
      {{"--hijri", "2026-02-18"}, nullptr, 0, "1 Ramadan 1447\n", ""},
      {{"--hijri", "2026-03-20"}, nullptr, 0, "1 Sjawwal 1447\n", ""},
      {{"--hijri", "2026-03-19"}, R"({"hijri_correctie": 1})", 0, "1 Sjawwal 1447\n", ""},
      {{"--hijri", "2026-02-18"}, R"({"hijri_correctie": -1})", 0, "29 Sja'ban 1447\n", ""},
      {{"--hijri", "2026-02-30"}, nullptr, 2, "", "\"2026-02-30\" is geen geldige datum"},
      {{"--hijri", "18-12-2026"}, nullptr, 2, "", "is geen geldige datum"},
      {{"--hijri", "2026-12-18", "extra"}, nullptr, 2, "", "--hijri neemt hoogstens één datum"},
  };
  for (const auto& g : gevallen) {
    // Without this the correction of an earlier case would still apply to the next case that has
    // no config.
    std::filesystem::remove(dir / "config.json");
    if (g.config) testhulp::schrijf(dir / "config.json", g.config);
    // The program name takes the first place, as in a real argv, and the count passed on includes
    // it.
    std::vector<const char*> argv{"tervalo-widget"};
    argv.insert(argv.end(), g.args.begin(), g.args.end());
    std::ostringstream uit, fout;
    EXPECT_EQ(voer_opdrachtregel_uit(static_cast<int>(argv.size()), argv.data(), uit, fout), std::optional<int>(g.status))
        << g.args[1] << " " << fout.str();
    EXPECT_EQ(uit.str(), g.uit) << g.args[1];
    EXPECT_NE(fout.str().find(g.in_fout), std::string::npos) << fout.str();
  }
  // without a date: today's, one line
  std::filesystem::remove(dir / "config.json");
  const char* argv[] = {"tervalo-widget", "--hijri"};
  std::ostringstream uit, fout;
  EXPECT_EQ(voer_opdrachtregel_uit(2, argv, uit, fout), std::optional<int>(0));
  const std::string regel = uit.str();
  // Today's date changes with the clock, so only the number of lines is checked, not the text.
  EXPECT_EQ(std::count(regel.begin(), regel.end(), '\n'), 1) << regel;
  zet_base_dir({});
}
