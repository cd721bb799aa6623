#pragma once
// Time zones of the IANA database (the system's /usr/share/zoneinfo, read
// through date/tz.h), as the calculation needs them. Thread-safe; no TZ
// variable and no process-wide zone is touched.
#include <optional>
#include <string_view>

#include "kern/berekening.h"

namespace date {
class time_zone;
}

namespace tervalo::dienst {

class IanaZone final : public Tijdzone {
 public:
  explicit IanaZone(const date::time_zone* zone) : zone_(zone) {}
  std::optional<std::int64_t> verschuiving(std::int64_t utc) const override;

 private:
  const date::time_zone* zone_;
};

// The zone of that IANA name ("Europe/Istanbul"); nothing for an unknown name.
std::optional<IanaZone> zone_van(std::string_view naam);

// The zone of the machine the service runs on (/etc/localtime, or TZ), read
// once; UTC when it cannot be found.
const IanaZone& eigen_zone();

// Loads the database at once, so that no request pays for it.
void laad_zones();

// The zone of the place nearest to (lat, lng); the service's own when the
// gazetteer knows no place or the place's zone is unknown.
IanaZone zone_bij(double lat, double lng);

// The date in `zone` at epoch second t, and the seconds left of that day.
struct LokaleDag {
  Datum datum;
  std::int64_t rest;
};
LokaleDag lokale_dag(const Tijdzone& zone, std::int64_t t);

// The epoch second of a wall-clock moment in `zone`: `minuten` after the
// midnight of `d` (1440 and more: a later day). In the hour skipped when the
// clocks go forward, the moment as if the old offset still held; in the hour
// that repeats, its first pass.
std::int64_t epoch_van(const Tijdzone& zone, const Datum& d, int minuten);
// The same of a wall-clock moment (kern/dag.h's moments).
std::int64_t epoch_van(const Tijdzone& zone, const Moment& m);

}  // namespace tervalo::dienst
