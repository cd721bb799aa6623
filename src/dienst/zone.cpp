#include "dienst/zone.h"

#include <chrono>
#include <exception>
#include <string>

#include <date/tz.h>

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

void laad_zones() {
  try {
    (void)date::get_tzdb();
  } catch (const std::exception&) {
  }
  (void)eigen_zone();
}

}  // namespace tervalo::dienst
