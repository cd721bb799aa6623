// One day's schedule computed on the device: Tilburg, source zarvo, in the
// zone Europe/Amsterdam (the whole call: astronomy, the local clock, texts).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "kern/berekening.h"

namespace {

using namespace std::chrono;

void bereken_een_dag(benchmark::State& state) {
  setenv("TZ", "Europe/Amsterdam", 1);
  tzset();
  const auto bron = tervalo::bron_parameters(tervalo::Json{{"methode", "zarvo"}});
  if (!bron) {
    state.SkipWithError("no parameters for zarvo");
    return;
  }
  // The day varies over a year so the branches of every season are taken.
  const sys_days begin{year{2026} / January / 1};
  int i = 0;
  for (auto _ : state) {
    const tervalo::Datum datum{begin + days{i}};
    i = (i + 1) % 365;
    auto tijden = tervalo::bereken_tijden(51.5555, 5.0913, datum, *bron);
    benchmark::DoNotOptimize(tijden);
  }
}
BENCHMARK(bereken_een_dag)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
