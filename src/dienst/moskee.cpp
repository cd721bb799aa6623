/*
 * Reads a mosque's details leniently: a member that is absent or of the wrong type leads to an
 * empty text or the service's own zone, not to an error.
 */
#include "dienst/moskee.h"

#include "dienst/tekst.h"
#include "rooster/tijdtekst.h"

namespace tervalo::dienst {

std::string moskee_tekst(const Moskee& m, const char* lid) {
  const Json& d = m.details();
  const auto it = d.find(lid);
  return it != d.end() && it->is_string() ? zonder_stuurtekens(it->get<std::string>()) : std::string();
}

IanaZone moskee_zone(const Moskee& m) {
  const Json& details = m.details();
  const auto lat = details.find("lat"), lng = details.find("lng");
  // Both coordinates must be numbers; one alone is not used.
  if (lat != details.end() && lng != details.end() && lat->is_number() && lng->is_number())
    return zone_bij(lat->get<double>(), lng->get<double>());
  return eigen_zone();
}

std::string tijden_opgesomd(const std::vector<int>& minuten) {
  std::string uit;
  for (std::size_t i = 0; i < minuten.size(); ++i) {
    if (i > 0) uit += i + 1 == minuten.size() ? " en " : ", ";
    // Minutes past midnight wrap to the next day: 1450 is shown as minute 10.
    uit += tijd_tekst(minuten[i] % 1440);
  }
  return uit;
}

std::string jumua_van(const Moskee& m) { return tijden_opgesomd(m.jumua()); }

}  // namespace tervalo::dienst
