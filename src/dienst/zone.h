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

}  // namespace tervalo::dienst
