#include "kern/instellingen.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "kern/json_text.h"

namespace tervalo {

Json standaard_waarde(const TekstInstelling& i) { return i.standaard; }
Json standaard_waarde(const GetalInstelling& i) {
  const double d = i.standaard;
  if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
  return d;
}
Json standaard_waarde(const GeheelInstelling& i) { return i.standaard; }
Json standaard_waarde(const AanInstelling& i) { return i.standaard; }

const Json& DEFAULT_CONFIG() {
  static const Json d = [] {
    Json c = Json::object();
    const auto zet = [&c](const auto& i) { c[i.key] = standaard_waarde(i); };
    using namespace instelling;
    zet(STAD);
    zet(LAT);
    zet(LNG);
    zet(METHODE);
    zet(MOSKEE);
    zet(MOSKEE_NAAM);
    zet(JUMMAH);
    zet(NOTIFY_MIN);
    zet(FAJR_ANGLE);
    zet(ISHA_ANGLE);
    zet(POSITIE_X);
    zet(POSITIE_Y);
    zet(AUTOSTART);
    return c;
  }();
  return d;
}

namespace {

const Json* zoek(const Json& c, const std::string& key) {
  if (!c.is_object()) return nullptr;
  auto it = c.find(key);
  return it == c.end() ? nullptr : &*it;
}

}  // namespace

bool is_aan(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;  // NaN counts as on, -0.0 as off
    case Json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    case Json::value_t::binary: return groot_geheel_cijfers(v).has_value();  // never zero
    case Json::value_t::discarded:
    default: return false;
  }
}

long long cfg_geheel(const Json& c, const std::string& key, long long fallback) {
  constexpr long long MAX = std::numeric_limits<long long>::max();
  constexpr long long MIN = std::numeric_limits<long long>::min();
  const Json* v = zoek(c, key);
  if (!v) return fallback;
  switch (v->type()) {
    case Json::value_t::number_integer: return v->get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = v->get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(MAX)) return MAX;
      return static_cast<long long>(u);
    }
    case Json::value_t::number_float: {
      const double d = std::trunc(v->get<double>());
      if (!std::isfinite(d)) return fallback;
      // [-2^63, 2^63): the doubles that fit a long long exactly; beyond, the nearest end
      if (d < -9223372036854775808.0) return MIN;
      if (d >= 9223372036854775808.0) return MAX;
      return static_cast<long long>(d);
    }
    case Json::value_t::binary: {
      // A whole number beyond 64 bits is still a number: the nearest end of the range.
      const auto cijfers = groot_geheel_cijfers(*v);
      if (!cijfers) return fallback;
      const bool negatief = !cijfers->empty() && (*cijfers)[0] == '-';
      const std::string_view rest = std::string_view(*cijfers).substr(negatief ? 1 : 0);
      if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos) return fallback;
      return negatief ? MIN : MAX;
    }
    default: return fallback;  // texts, booleans, null, containers
  }
}

double cfg_getal(const Json& c, const std::string& key, double fallback) {
  const Json* v = zoek(c, key);
  if (!v) return fallback;
  switch (v->type()) {
    case Json::value_t::number_integer: return static_cast<double>(v->get<std::int64_t>());
    case Json::value_t::number_unsigned: return static_cast<double>(v->get<std::uint64_t>());
    case Json::value_t::number_float: return v->get<double>();
    case Json::value_t::binary:
      if (groot_geheel_cijfers(*v)) return groot_geheel_waarde(*v);
      return fallback;
    default: return fallback;
  }
}

std::string cfg_tekst(const Json& c, const std::string& key, const std::string& fallback) {
  const Json* v = zoek(c, key);
  if (!v || !v->is_string()) return fallback;
  return v->get<std::string>();
}

bool cfg_aan(const Json& c, const std::string& key, bool fallback) {
  const Json* v = zoek(c, key);
  if (!v) return fallback;
  return is_aan(*v);
}

std::string lees(const Json& c, const TekstInstelling& i) { return cfg_tekst(c, i.key, i.standaard); }
double lees(const Json& c, const GetalInstelling& i) { return cfg_getal(c, i.key, i.standaard); }
long long lees(const Json& c, const GeheelInstelling& i) { return cfg_geheel(c, i.key, i.standaard); }
bool lees(const Json& c, const AanInstelling& i) { return cfg_aan(c, i.key, i.standaard); }

}  // namespace tervalo
