// The command-line mode --times against the stand-in: its answer, and no
// thread of the network left behind when it returns.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "programma/opdrachtregel.h"
#include "toestand/state.h"
#include "ophalen/prayer_service.h"
#include "standin.h"
#include "tempdir.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

std::size_t aantal_draden() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// The number of threads once it has settled (a thread that has ended may
// linger a moment in /proc), at most a few seconds.
std::size_t draden_na(std::size_t verwacht) {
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
  EXPECT_EQ(uit.str().rfind("{\"fajr\": \"", 0), 0u) << uit.str();
  ASSERT_EQ(s.requests("/api/v1/salaat").size(), 1u);
  EXPECT_NE(s.requests("/api/v1/salaat").at(0).query.find("date=2026-06-21"), std::string::npos);
  EXPECT_EQ(draden_na(voor), voor);

  zet_gebedsdienst(DienstAdres{});
  zet_base_dir({});
}
