// The timetable reader and the folder check pass over the .git of a mosque
// folder that is a repository (and the follower's status file in it); a
// publication changes the folders' stamp, so a service on the folder reloads.
#include <gtest/gtest.h>

#include "geschiedenis/archief.h"
#include "geschiedenis/volgstatus.h"
#include "rooster/rooster.h"
#include "tempdir.h"

namespace tervalo {
namespace {

namespace fs = std::filesystem;

std::string rooster(int minuten) {
  std::string s = "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
  for (int d = 1; d <= 31; ++d) {
    char regel[80];
    std::snprintf(regel, sizeof regel, "2026-12-%02d,06:%02d,08:20,12:30,14:10,16:30,18:20\n", d, 10 + minuten);
    s += regel;
  }
  return s;
}

TEST(MapMetGit, DeLezerEnDeControleGaanStilOverGit) {
  testhulp::TempDir tmp;
  const fs::path map = tmp / "moskeeen";
  for (const std::string slug : {"al-noor", "fatih"}) {
    fs::create_directories(map / slug);
    testhulp::schrijf(map / slug / "moskee.json", "{\"name\": \"Moskee " + slug + "\", \"city\": \"Tilburg\"}\n");
    testhulp::schrijf(map / slug / "rooster.csv", rooster(0));
  }
  auto archief = geschiedenis::Archief::open(map, [] { return std::int64_t{1'766'000'000}; });
  ASSERT_TRUE(fs::is_directory(map / ".git" / "objects"));
  testhulp::schrijf(geschiedenis::volgstatus_pad(map), "{\"toestand\":\"ongewijzigd\",\"tijd\":1}\n");

  const MoskeeSet set = lees_moskeeen({map});
  EXPECT_TRUE(set.problemen.empty()) << controle_tekst(set);
  ASSERT_EQ(set.moskeeen.size(), 2u);
  EXPECT_EQ(set.moskeeen[0].slug(), "al-noor");
  EXPECT_EQ(set.moskeeen[1].slug(), "fatih");
  EXPECT_EQ(controle_tekst(set).find(".git"), std::string::npos) << controle_tekst(set);

  // A publication is seen by the stamp the service polls, and read.
  const auto voor = stempel({map});
  const auto basis = archief.laatste("fatih")->id;
  ASSERT_TRUE(archief.publiceer("fatih", {{"rooster.csv", rooster(5)}}, {"fatima", ""}, "Nieuw", basis).gelukt);
  EXPECT_NE(stempel({map}), voor);
  const MoskeeSet na = lees_moskeeen({map});
  EXPECT_TRUE(na.problemen.empty()) << controle_tekst(na);
  ASSERT_NE(na.vind("fatih"), nullptr);
  const auto dag = na.vind("fatih")->dag(Datum{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{3}});
  ASSERT_TRUE(dag);
  EXPECT_EQ(tijden_van(*dag).at("fajr"), "06:15");
}

}  // namespace
}  // namespace tervalo
