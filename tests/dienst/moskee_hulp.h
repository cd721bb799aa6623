#pragma once
// Test helpers of the service: mosque folders written on the spot.
#include <filesystem>
#include <fstream>
#include <string>

namespace tervalo::test {

// A mosque folder `map/slug` with moskee.json and a CSV table of `dagen`
// days from 2026-12-01 on, every time shifted by `minuten` so that versions
// can be told apart.
inline void schrijf_moskee(const std::filesystem::path& map, const std::string& slug,
                           const std::string& naam, const std::string& stad,
                           const std::string& jumua, int dagen = 31, int minuten = 0,
                           const std::string& extra_json = "") {
  const auto dir = map / slug;
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "moskee.json.tmp", std::ios::binary);
    f << "{\"name\": \"" << naam << "\", \"label\": \"\", \"city\": \"" << stad
      << "\", \"jumua\": \"" << jumua << "\"" << extra_json << "}\n";
  }
  std::filesystem::rename(dir / "moskee.json.tmp", dir / "moskee.json");
  {
    std::ofstream f(dir / "rooster.csv.tmp", std::ios::binary);
    f << "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
    for (int d = 1; d <= dagen; ++d) {
      char r[96];
      const int m = minuten % 10;
      std::snprintf(r, sizeof r, "2026-12-%02d,06:%02d,08:%02d,12:%02d,14:%02d,16:%02d,18:%02d\n",
                    d, 10 + m, 20 + m, 30 + m, 10 + m, 30 + m, 20 + m);
      f << r;
    }
  }
  std::filesystem::rename(dir / "rooster.csv.tmp", dir / "rooster.csv");
}

}  // namespace tervalo::test
