/*
 * Supplies the default settings record and reads single settings out of a JSON record whose values
 * may have any type. The typed readers look their key up through one shared helper, then let the
 * JSON type of the value decide between converting it and returning the caller's fallback. Nothing
 * here changes the record or takes a lock, so a caller passing the shared cfg holds its mutex, is
 * the GUI thread, or passes a copy.
 */
#include "core/instellingen.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/json_text.h"

namespace tervalo {

// Built once, on the first call, by the lambda; C++ makes that initialisation thread-safe. The
// order of the assignments is the order of the keys in the record.
const Json& DEFAULT_CONFIG() {
  static const Json d = [] {
    Json c = Json::object();
    c[sleutel::STAD] = "Tilburg";
    c[sleutel::LAT] = 51.5555;
    c[sleutel::LNG] = 5.0913;
    c[sleutel::METHODE] = "zarvo";
    c[sleutel::MOSKEE] = "";
    c[sleutel::MOSKEE_NAAM] = "";
    c[sleutel::JUMMAH] = "";
    c[sleutel::NOTIFY_MIN] = NOTIFY_MIN_STANDAARD;
    c[sleutel::FAJR_ANGLE] = FAJR_ANGLE_STANDAARD;
    c[sleutel::ISHA_ANGLE] = ISHA_ANGLE_STANDAARD;
    c[sleutel::POSITIE_X] = POSITIE_STANDAARD;
    c[sleutel::POSITIE_Y] = POSITIE_STANDAARD;
    c[sleutel::AUTOSTART] = AUTOSTART_STANDAARD;
    return c;
  }();
  return d;
}

namespace {

// The result points into c and holds only while c is unchanged. A root that is not an object
// counts as having no keys, so every reader then gives its fallback.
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
    // Only emptiness counts, so the texts "0" and "false" are on.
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
      // Casting a larger value would give a wrong, negative number; 9223372036854775808 gives MAX
      // instead.
      if (u > static_cast<std::uint64_t>(MAX)) return MAX;
      return static_cast<long long>(u);
    }
    case Json::value_t::number_float: {
      // Truncation comes first, so -2.9 becomes -2. It leaves NaN and the infinities as they are
      // for the next test.
      const double d = std::trunc(v->get<double>());
      if (!std::isfinite(d)) return fallback;
      // [-2^63, 2^63): the doubles that fit a long long exactly; beyond, the nearest end
      if (d < -9223372036854775808.0) return MIN;
      // The test includes 2^63 itself, which is one more than MAX; a cast out of range would be
      // undefined. -2^63 equals MIN, so the test above excludes it.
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
      // Only the sign matters by now: "-99999999999999999999" gives MIN.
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
  // The fallback is for a missing key only; a key present with null is off even when the fallback
  // is true.
  if (!v) return fallback;
  return is_aan(*v);
}

}  // namespace tervalo
