// The gazetteer: what its first use costs (time and resident memory), then a
// nearest-place lookup at points spread over the globe and searches by name
// (an own name, a Dutch name, a name only the library's own search finds, an
// unknown name) against the full scan that an index saves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <vector>

#include "plaatsen/plaatsen.h"

namespace {

using Klok = std::chrono::steady_clock;

double rss_mib() {
  std::ifstream in("/proc/self/statm");
  long totaal = 0, resident = 0;
  in >> totaal >> resident;
  return resident * 4096.0 / (1 << 20);
}

std::vector<std::pair<double, double>> punten() {
  std::mt19937 gen(19);
  std::uniform_real_distribution<double> z(-1, 1), lng(-180, 180);
  std::vector<std::pair<double, double>> p(4096);
  // Uniform over the sphere's surface.
  for (auto& [la, lo] : p) {
    la = std::asin(z(gen)) * 180 / M_PI;
    lo = lng(gen);
  }
  return p;
}

void dichtstbij_index(benchmark::State& state) {
  const auto p = punten();
  size_t i = 0;
  for (auto _ : state) {
    const auto& [la, lo] = p[i++ % p.size()];
    benchmark::DoNotOptimize(tervalo::dichtstbij(la, lo));
  }
}
BENCHMARK(dichtstbij_index);

// What the index saves: every place's great-circle distance.
void dichtstbij_volledige_scan(benchmark::State& state) {
  const auto alle = tervalo::alle_plaatsen();
  const auto p = punten();
  size_t i = 0;
  for (auto _ : state) {
    const auto& [la, lo] = p[i++ % p.size()];
    const double breedte = la * M_PI / 180, lengte = lo * M_PI / 180;
    double beste = INFINITY;
    const tervalo::Plaats* gevonden = nullptr;
    for (const auto& q : alle) {
      const double q_breedte = q.lat * M_PI / 180, q_lengte = q.lng * M_PI / 180;
      const double a =
          std::pow(std::sin((q_breedte - breedte) / 2), 2) +
          std::cos(breedte) * std::cos(q_breedte) * std::pow(std::sin((q_lengte - lengte) / 2), 2);
      if (a < beste) {
        beste = a;
        gevonden = &q;
      }
    }
    benchmark::DoNotOptimize(gevonden);
  }
}
BENCHMARK(dichtstbij_volledige_scan);

void zoek(benchmark::State& state, const char* naam) {
  for (auto _ : state) benchmark::DoNotOptimize(tervalo::zoek_plaats(naam));
}
BENCHMARK_CAPTURE(zoek, eigen_naam, "Tilburg, Nederland");
BENCHMARK_CAPTURE(zoek, nederlandse_naam, "Den Haag");
BENCHMARK_CAPTURE(zoek, begin_van_woord, "Alphen");
BENCHMARK_CAPTURE(zoek, onbekend, "Xyzzyplaats");

}  // namespace

int main(int argc, char** argv) {
  // The first use, measured once: the places and the index, then the names in
  // other languages at the first search by name.
  const double rss0 = rss_mib();
  auto t0 = Klok::now();
  auto c0 = std::clock();
  benchmark::DoNotOptimize(tervalo::dichtstbij(52.37, 4.90));
  const double laden_ms = std::chrono::duration<double, std::milli>(Klok::now() - t0).count();
  const double laden_cpu = (std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
  const double rss1 = rss_mib();
  t0 = Klok::now();
  c0 = std::clock();
  benchmark::DoNotOptimize(tervalo::zoek_plaats("Tilburg"));
  const double namen_ms = std::chrono::duration<double, std::milli>(Klok::now() - t0).count();
  const double namen_cpu = (std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC;
  const double rss2 = rss_mib();
  std::printf("gazetteer first use (nearest place): %.1f ms (%.1f ms CPU), +%.1f MiB resident\n",
              laden_ms, laden_cpu, rss1 - rss0);
  std::printf("first search by name (other languages): %.1f ms (%.1f ms CPU), +%.1f MiB resident\n",
              namen_ms, namen_cpu, rss2 - rss1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
