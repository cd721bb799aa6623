/*
 * Converts between epoch seconds and wall-clock dates through the IANA database. IanaZone gives
 * the offset at a UTC second, and lokale_dag() and epoch_van() build on that in opposite
 * directions. Zone lookups turn exceptions into an empty result, and zone_bij() then falls back on
 * the machine's own zone.
 */
#include "dienst/zone.h"

#include <chrono>
#include <exception>
#include <string>

#include <date/tz.h>

#include "dienst/kalender.h"
#include "plaatsen/plaatsen.h"

namespace tervalo::dienst {

std::optional<std::int64_t> IanaZone::verschuiving(std::int64_t utc) const {
  try {
    const auto info = zone_->get_info(date::sys_seconds{std::chrono::seconds{utc}});
    return info.offset.count();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<IanaZone> zone_van(std::string_view naam) {
  if (naam.empty()) return std::nullopt;
  try {
    return IanaZone(date::locate_zone(naam));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

const IanaZone& eigen_zone() {
  static const IanaZone zone = [] {
    try {
      return IanaZone(date::current_zone());
    } catch (const std::exception&) {
      return IanaZone(date::locate_zone("UTC"));
    }
  }();
  return zone;
}

IanaZone zone_bij(double lat, double lng) {
  if (const auto plaats = dichtstbij(lat, lng))
    if (auto zone = zone_van(plaats->tijdzone)) return *zone;
  return eigen_zone();
}

namespace {
std::int64_t vloer_deling(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division in C++ rounds towards zero, so one second before the epoch would land on day 0; this
  // correction makes it day -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

LokaleDag lokale_dag(const Tijdzone& zone, std::int64_t t) {
  // An unknown offset counts as UTC.
  const std::int64_t lokaal = t + zone.verschuiving(t).value_or(0);
  const std::int64_t dag = vloer_deling(lokaal, DAG);
  const Datum datum{std::chrono::sys_days{std::chrono::days{dag}}};
  // Until the next midnight of that zone: 23 or 25 hours on the days its clocks change.
  const Datum morgen{std::chrono::sys_days{datum} + std::chrono::days{1}};
  return {datum, epoch_van(zone, morgen, 0) - t};
}

std::int64_t epoch_van(const Tijdzone& zone, const Datum& d, int minuten) {
  const std::int64_t lokaal =
      std::chrono::sys_days{d}.time_since_epoch().count() * DAG + std::int64_t{minuten} * 60;
  // The offset before the moment (a day earlier is before any change that night).
  const std::int64_t eerder = zone.verschuiving(lokaal - DAG / 2).value_or(0);
  const std::int64_t gok = lokaal - eerder;
  // With clocks going from +1 to +2 at 01:00 UTC, local 04:00 is first guessed as 03:00 UTC. The
  // offset there is +2, and 02:00 UTC has it too, so that is returned. For the skipped 02:30, the
  // corrected 00:30 UTC still has +1, so the guess of 01:30 UTC stands.
  const std::int64_t nu = zone.verschuiving(gok).value_or(eerder);
  // Past a change the new offset holds, unless that lands before the change.
  if (nu != eerder && zone.verschuiving(lokaal - nu).value_or(nu) == nu) return lokaal - nu;
  return gok;
}

std::int64_t epoch_van(const Tijdzone& zone, const Moment& m) {
  // Floor keeps the minutes from 0 to 1439, also for dates before 1970.
  const auto dag = std::chrono::floor<std::chrono::days>(m);
  const auto minuten = std::chrono::floor<std::chrono::minutes>(m - dag).count();
  return epoch_van(zone, Datum{dag}, static_cast<int>(minuten));
}

void laad_zones() {
  try {
    (void)date::get_tzdb();
  } catch (const std::exception&) {
  }
  (void)eigen_zone();
}

}  // namespace tervalo::dienst
