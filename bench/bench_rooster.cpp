// Mosque timetables at the scale of a service: 500 mosques with two years of
// days each, in the forms volunteers export. Loading them (with the extra
// resident memory the loaded set takes), a search over them, one day's lookup,
// the stamp that tells whether the folders changed.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kern/klok.h"
#include "kern/berekening.h"
#include "rooster/rooster.h"
#include "rooster/tijdtekst.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// Shared by the generator, the load check and the lookup: folders run from moskee-000 to
// moskee-499, and a loaded set of another size stops the load benchmark with an error.
constexpr int MOSKEEEN = 500;
// Two years of 365 days, as neither 2026 nor 2027 is a leap year: day 0 is 2026-01-01, day 365 is
// 2027-01-01 and day 729 is 2027-12-31.
constexpr int DAGEN = 730;
const tervalo::Datum BEGIN{year{2026} / January / 1};
const char* STEDEN[] = {"Tilburg", "Eindhoven", "Breda", "Rotterdam", "Den Haag", "Utrecht", "Amsterdam",
                        "Arnhem", "Nijmegen", "'s-Hertogenbosch", "Helmond", "Zwolle"};
const char* NAMEN[] = {"Ulu Camii", "El-Fath", "Al-Amal", "Mevlana", "Ayasofya", "Al-Ihsan", "Yunus Emre",
                       "An-Nour", "Selimiye", "Al-Hijra"};

// The folder all benchmarks read. It is empty until main assigns it, so nothing may load or stamp
// the mosques before that.
fs::path& map() {
  static fs::path m;
  return m;
}

// Writes the 500 mosque folders: half with ';' and day-first dates, half with
// ',' and ISO dates; the times of Tilburg shifted by a few minutes each.
void schrijf_moskeeen(const fs::path& doel) {
  // The zone is set before the first calculation, so that the generated times do not depend on the
  // machine's own setting.
  setenv("TZ", "Europe/Amsterdam", 1);
  tzset();
  auto bron = tervalo::bron_parameters(tervalo::Json{{"methode", "zarvo"}});
  // basis[d][k] is the minute of the day of time k on day d, in the column order of the CSV
  // headers below. It is computed once, since each mosque merely shifts the same values.
  std::vector<std::vector<int>> basis;
  for (int d = 0; d < DAGEN; ++d) {
    auto t = tervalo::bereken_tijden(51.5555, 5.0913, tervalo::Datum{sys_days(BEGIN) + days{d}}, *bron);
    std::vector<int> m;
    for (const char* k : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}) m.push_back(*tervalo::lees_tijd(t[k]));
    basis.push_back(std::move(m));
  }
  for (int i = 0; i < MOSKEEEN; ++i) {
    char slug[32];
    std::snprintf(slug, sizeof slug, "moskee-%03d", i);
    fs::create_directories(doel / slug);
    const bool nl = i % 2 == 0;
    std::ofstream(doel / slug / "moskee.json")
        << tervalo::Json{{"name", std::string(NAMEN[i % std::size(NAMEN)]) + " " + std::to_string(i)},
                         {"city", STEDEN[i % std::size(STEDEN)]},
                         {"jumua", "13:30"},
                         {"lat", 51.5},
                         {"lng", 5.1}}
               .dump(2);
    // The ';' form has one column more, Fajr Jamaat straight after Fajr; the row loop has to fill
    // it at k == 0 or the later times shift a column.
    std::string csv = nl ? "Datum;Fajr;Fajr Jamaat;Shuruq;Dhuhr;Asr;Maghrib;Isha\r\n"
                         : "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
    // Runs from -3 to 3 minutes: mosque 0 gets -3, mosque 10 gets 10 % 7 - 3 = 0.
    const int schuif = i % 7 - 3;
    for (int d = 0; d < DAGEN; ++d) {
      tervalo::Datum datum{sys_days(BEGIN) + days{d}};
      char buf[24];
      if (nl) {
        std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(datum.day()),
                      static_cast<unsigned>(datum.month()), static_cast<int>(datum.year()));
        csv += buf;
      } else {
        csv += tervalo::datum_tekst(datum);
      }
      for (size_t k = 0; k < 6; ++k) {
        // Adding 1440 before the remainder keeps a negative minute within the day: 00:01 shifted
        // by -3 gives 1438, which is 23:58.
        int m = (basis[static_cast<size_t>(d)][k] + schuif + 1440) % 1440;
        csv += nl ? ';' : ',';
        csv += tervalo::tijd_tekst(m);
        if (nl && k == 0) {
          csv += ';';
          csv += tervalo::tijd_tekst((m + 15) % 1440);
        }
      }
      csv += nl ? "\r\n" : "\n";
    }
    // Two files of one year each, as mosques publish them.
    size_t helft = csv.find(nl ? "01-01-2027" : "2027-01-01");
    std::string kop = csv.substr(0, csv.find('\n') + 1);
    std::ofstream(doel / slug / "2026.csv", std::ios::binary) << csv.substr(0, helft);
    std::ofstream(doel / slug / "2027.csv", std::ios::binary) << kop << csv.substr(helft);
  }
}

// CPU seconds of the whole process (every thread), user and system.
double cpu_sec() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Resident memory in KiB, or -1 when the line is not found. std::stol skips the blanks after the
// label and stops at the unit behind the number.
long vm_rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string regel;
  while (std::getline(in, regel))
    if (regel.rfind("VmRSS:", 0) == 0) return std::stol(regel.substr(6));
  return -1;
}

const tervalo::MoskeeSet& geladen() {
  // The load happens in the first call and later calls return the same set. main makes that first
  // call between its measurements; a call before the folders are written would keep a wrong set
  // for the whole run.
  static const tervalo::MoskeeSet set = tervalo::lees_moskeeen({map()});
  return set;
}

void laden_500_moskeeen(benchmark::State& state) {
  for (auto _ : state) {
    auto set = tervalo::lees_moskeeen({map()});
    // Checked in each round, so that a load that skipped mosques or met problems is not reported
    // as a fast one.
    if (set.moskeeen.size() != MOSKEEEN || !set.problemen.empty()) {
      state.SkipWithError("the generated mosques did not all load");
      return;
    }
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(laden_500_moskeeen)->Unit(benchmark::kMillisecond);

void zoeken_over_500(benchmark::State& state) {
  const auto& set = geladen();
  // City names, mosque names, combinations of both, and "xyz", which occurs in no generated name
  // or city.
  const char* vragen[] = {"eindhoven", "ulu", "el fath", "hertogenbosch 12", "camii tilburg", "xyz"};
  size_t i = 0;
  for (auto _ : state) {
    auto treffers = set.zoek(vragen[i++ % std::size(vragen)]);
    benchmark::DoNotOptimize(treffers);
  }
}
BENCHMARK(zoeken_over_500)->Unit(benchmark::kMicrosecond);

void dag_opzoeken(benchmark::State& state) {
  const auto& set = geladen();
  int i = 0;
  for (auto _ : state) {
    char slug[32];
    std::snprintf(slug, sizeof slug, "moskee-%03d", i % MOSKEEEN);
    const tervalo::Moskee* m = set.vind(slug);
    auto tijden = m->dag(tervalo::Datum{sys_days(BEGIN) + days{i % DAGEN}});
    benchmark::DoNotOptimize(tijden);
    // 37 shares no factor with 500 or 730, so the lookups pass every mosque and every day before
    // repeating: after moskee-000 on day 0 comes moskee-037 on day 37.
    i += 37;
  }
}
BENCHMARK(dag_opzoeken)->Unit(benchmark::kMicrosecond);

// What the widget does before a search: is anything changed since the last read?
void stempel_500(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tervalo::stempel({map()}));
}
BENCHMARK(stempel_500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string sjabloon = (fs::temp_directory_path() / "tervalo-bench-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so afterwards sjabloon is the path of the new
  // folder.
  if (!mkdtemp(sjabloon.data())) return 1;
  map() = sjabloon;
  schrijf_moskeeen(map());

  // The resident memory the loaded set adds, measured before any other run.
  malloc_trim(0);
  // The trim just above returns free heap pages left by the generator to the system; otherwise the
  // load could reuse them and VmRSS would grow by too little.
  const long voor = vm_rss_kib();
  const size_t heap_voor = mallinfo2().uordblks;
  const double cpu_voor = cpu_sec();
  const auto begin = steady_clock::now();
  const auto& set = geladen();
  const double ms = duration<double, std::milli>(steady_clock::now() - begin).count();
  // Summed over all threads, so it can exceed the elapsed time when the load runs on several
  // cores.
  const double cpu_ms = (cpu_sec() - cpu_voor) * 1000;
  const long na = vm_rss_kib();
  const size_t heap_na = mallinfo2().uordblks;
  std::printf("Eerste lading: %zu moskeeën, %zu problemen, %.1f ms (CPU van alle draden samen %.1f ms, %u kernen); "
              "extra VmRSS %.1f MiB, heap in gebruik +%.1f MiB\n",
              set.moskeeen.size(), set.problemen.size(), ms, cpu_ms, std::thread::hardware_concurrency(),
              (na - voor) / 1024.0,
              static_cast<double>(heap_na - heap_voor) / (1024.0 * 1024.0));
  // Puts the line out before the benchmarks start, also when standard output is a buffered pipe.
  std::fflush(stdout);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // Comes last because the load and stamp benchmarks still read the folder. With the error code a
  // failed removal does not throw.
  fs::remove_all(map(), ec);
  return 0;
}
