#include "kern/klok.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

namespace tervalo {
namespace {

using namespace std::chrono;

std::mutex g_mutex;
std::function<Moment()> g_lokaal;
std::function<double()> g_wand;

Moment echt_lokaal() {
  auto nu = system_clock::now();
  auto us = duration_cast<microseconds>(nu.time_since_epoch());
  std::time_t t = static_cast<std::time_t>(duration_cast<seconds>(us).count());
  auto frac = us - duration_cast<microseconds>(seconds(t));
  if (frac.count() < 0) {  // before 1970: keep the fraction positive
    --t;
    frac += seconds(1);
  }
  std::tm tm{};
  // localtime_r, unlike mktime, need not look at the zone again: follow a
  // change of the system's zone so both agree on it.
  tzset();
  localtime_r(&t, &tm);
  Datum d{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
          day{static_cast<unsigned>(tm.tm_mday)}};
  return moment_op(d, tm.tm_hour, tm.tm_min, tm.tm_sec) + frac;
}

// The local zone's offset at wall-clock moment m, as seconds since the epoch
// minus the wall-clock value read as if it were UTC (so -3600 in CET, -7200 in
// CEST). mktime decides whether daylight saving time applies; nothing when it
// cannot tell.
std::optional<long long> zone_verschuiving(const Moment& m) {
  auto s = floor<seconds>(m);
  auto dag = floor<days>(s);
  Datum d{dag};
  hh_mm_ss<seconds> hms{s - dag};
  std::tm tm{};
  tm.tm_year = static_cast<int>(d.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(d.day()));
  tm.tm_hour = static_cast<int>(hms.hours().count());
  tm.tm_min = static_cast<int>(hms.minutes().count());
  tm.tm_sec = static_cast<int>(hms.seconds().count());
  tm.tm_isdst = -1;
  errno = 0;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<long long>(t) - static_cast<long long>(s.time_since_epoch().count());
}

// The offset of the present moment, read from the wall clock (localtime_r knows
// which side of a change it is on, where mktime must guess during the hour that
// repeats when the clocks go back), if `m` is the present's wall-clock value:
// the same within a few seconds, the time between reading the local clock and
// asking here. A change of offset moves the wall clock by the whole shift, so a
// moment this close lies on the present's side of any change.
std::optional<long long> verschuiving_als_nu(const Moment& m) {
  const double wand = wandklok_sec();
  if (!(wand > -1e15 && wand < 1e15)) return std::nullopt;  // NaN or far out of range
  const auto us = microseconds(static_cast<long long>(std::floor(wand * 1e6)));
  std::time_t t = static_cast<std::time_t>(floor<seconds>(us).count());
  std::tm tm{};
  tzset();
  if (!localtime_r(&t, &tm)) return std::nullopt;
  const Moment nu_wand{us + seconds(tm.tm_gmtoff)};
  const auto afstand = m > nu_wand ? m - nu_wand : nu_wand - m;
  if (afstand > seconds(5)) return std::nullopt;
  return -static_cast<long long>(tm.tm_gmtoff);
}

}  // namespace

Moment nu_lokaal() {
  std::function<Moment()> f;
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    f = g_lokaal;
  }
  return f ? f() : echt_lokaal();
}

double wandklok_sec() {
  std::function<double()> f;
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    f = g_wand;
  }
  if (f) return f();
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

void zet_klok(std::function<Moment()> lokaal, std::function<double()> wand) {
  std::lock_guard<std::mutex> hold(g_mutex);
  g_lokaal = std::move(lokaal);
  g_wand = std::move(wand);
}

Datum datum_van(const Moment& m) { return Datum{floor<days>(m)}; }

Moment moment_op(const Datum& d, int uur, int minuut, int seconde) {
  return Moment{local_days{d}.time_since_epoch()} + hours(uur) + minutes(minuut) + seconds(seconde);
}

Datum vandaag() { return datum_van(nu_lokaal()); }

int weekdag(const Datum& d) {
  unsigned c = weekday{local_days{d}}.c_encoding();  // Sunday 0
  return static_cast<int>((c + 6) % 7);
}

double seconden_tussen(const Moment& van, const Moment& tot) {
  // The plain wall-clock difference, exact to the microsecond, corrected by the
  // change of UTC offset between the two ends: zero unless a DST change lies
  // between them. Kept apart from the epoch values so no precision is lost.
  double wand = duration<double>(tot - van).count();
  auto v_van = verschuiving_als_nu(van);
  if (!v_van) v_van = zone_verschuiving(van);
  auto v_tot = zone_verschuiving(tot);
  if (!v_van || !v_tot) return wand;
  return wand + static_cast<double>(*v_tot - *v_van);
}

namespace {

// Reads `min` to `max` digits at `p`; false when there are fewer.
bool cijfers(std::string_view t, std::size_t& p, std::size_t min, std::size_t max, int& uit) {
  const std::size_t begin = p;
  int waarde = 0;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9' && p - begin < max) waarde = waarde * 10 + (t[p++] - '0');
  if (p - begin < min) return false;
  uit = waarde;
  return true;
}

}  // namespace

DatumFout lees_datum(std::string_view t, Datum& datum, const DatumVorm& vorm) {
  if (vorm.spaties_rond) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  }
  int j = 0, m = 0, d = 0;
  std::size_t p = 0;
  if (t.size() == 10 && t[4] == '-') {
    if (!cijfers(t, p, 4, 4, j) || t[p++] != '-' || !cijfers(t, p, 2, 2, m) || t[p++] != '-' ||
        !cijfers(t, p, 2, 2, d) || p != t.size())
      return DatumFout::onbekende_vorm;
  } else {
    if (!vorm.dag_eerst) return DatumFout::onbekende_vorm;
    if (!cijfers(t, p, 1, 2, d) || p >= t.size()) return DatumFout::onbekende_vorm;
    const char scheiding = t[p++];
    if (scheiding != '-' && scheiding != '/') return DatumFout::onbekende_vorm;
    if (!cijfers(t, p, 1, 2, m) || p >= t.size() || t[p++] != scheiding || !cijfers(t, p, 4, 4, j) ||
        p != t.size())
      return DatumFout::onbekende_vorm;
  }
  const Datum uit{std::chrono::year{j}, std::chrono::month{static_cast<unsigned>(m)},
                  std::chrono::day{static_cast<unsigned>(d)}};
  if (!uit.ok() || j < vorm.kleinste_jaar) return DatumFout::bestaat_niet;
  datum = uit;
  return DatumFout::geen;
}

std::string datum_tekst(const Datum& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace tervalo
