/*
 * Gives the local wall-clock time and the epoch seconds, from the system clock or from installed
 * replacements, and does the calendar arithmetic on them. A Moment carries no UTC offset, so plain
 * subtraction misses a DST change; seconden_tussen corrects for it through mktime. The
 * replacements are shared under one mutex.
 */
#include "core/klok.h"

#include <ctime>
#include <mutex>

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
  // The cast to seconds truncates toward zero: a quarter second before 1970 gives t 0 and frac
  // -250000 µs, which becomes t -1 and 750000 µs.
  if (frac.count() < 0) {  // before 1970: keep the fraction positive
    --t;
    frac += seconds(1);
  }
  std::tm tm{};
  localtime_r(&t, &tm);
  Datum d{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
          day{static_cast<unsigned>(tm.tm_mday)}};
  return moment_op(d, tm.tm_hour, tm.tm_min, tm.tm_sec) + frac;
}

// Epoch seconds of a local wall-clock time; mktime decides whether DST applies.
double epoch_van(const Moment& m) {
  auto dag = floor<days>(m);
  Datum d{dag};
  auto rest = m - dag;
  auto s = duration_cast<seconds>(rest);
  std::tm tm{};
  tm.tm_year = static_cast<int>(d.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(d.day()));
  tm.tm_hour = 0;
  tm.tm_min = 0;
  // The whole time of day goes in as seconds, which mktime normalises: 13:05 is passed as 47100.
  tm.tm_sec = static_cast<int>(s.count());
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  return static_cast<double>(t) + duration<double>(rest - s).count();
}

}  // namespace

Moment nu_lokaal() {
  std::function<Moment()> f;
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    f = g_lokaal;
  }
  // Called on a copy after the lock is released, so a replacement may itself call zet_klok without
  // a deadlock.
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

// An empty function brings the system clock back for that reading.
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
  // Shifts the week to start on Monday: Monday 1 becomes 0, Sunday 0 becomes 6.
  return static_cast<int>((c + 6) % 7);
}

double seconden_tussen(const Moment& van, const Moment& tot) {
  double wall = duration<double>(tot - van).count();
  // The UTC offsets of both ends decide the correction; for moments on the
  // same side of a DST change it is zero.
  double offset_van = epoch_van(van) - duration<double>(van.time_since_epoch()).count();
  double offset_tot = epoch_van(tot) - duration<double>(tot.time_since_epoch()).count();
  // From 01:00 to 04:00 on a night when the clock goes from UTC+1 to UTC+2, wall is 10800, the
  // offsets are -3600 and -7200, and the result is 7200 seconds.
  return wall + (offset_tot - offset_van);
}

std::string datum_tekst(const Datum& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace tervalo
