/*
 * Reads settings out of a JSON object in two ways. The cfg_ functions, and the lees overloads
 * built on them, quietly use the fallback for an unfit value; the lees overloads with a reden
 * refuse it, return the default or an empty result, and put the cause in reden.
 * controleer_extra_instellingen runs those stricter readers over the alleen_bestand settings and
 * hands each cause to meld_ongeldige_instelling for stderr. DEFAULT_CONFIG is built from the same
 * list of settings that this check walks.
 */
#include "kern/instellingen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <limits>
#include <string_view>
#include <type_traits>

#include "kern/gebeden.h"
#include "kern/json_text.h"

namespace tervalo {

Json standaard_waarde(const TekstInstelling& i) { return i.standaard; }
Json standaard_waarde(const GetalInstelling& i) {
  const double d = i.standaard;
  // A default without a fraction becomes a JSON integer, so 18.0 is written as 18; 16.5 stays a
  // double.
  if (d == static_cast<double>(static_cast<long long>(d))) return static_cast<long long>(d);
  return d;
}
Json standaard_waarde(const GeheelInstelling& i) { return i.standaard; }
Json standaard_waarde(const AanInstelling& i) { return i.standaard; }

const Json& DEFAULT_CONFIG() {
  static const Json d = [] {
    Json c = Json::object();
    voor_elke_instelling([&c](const auto& i) {
      // Settings of another kind, such as alleen_bestand, get no entry here, so their absence from
      // the defaults is normal.
      if constexpr (std::decay_t<decltype(i)>::soort == Soort::standaard) c[i.key] = standaard_waarde(i);
    });
    return c;
  }();
  return d;
}

namespace {

// Null means that c is no object or lacks the key. A key holding JSON null is found, so callers
// see a null value there and not a missing one.
const Json* zoek(const Json& c, const std::string& key) {
  if (!c.is_object()) return nullptr;
  auto it = c.find(key);
  return it == c.end() ? nullptr : &*it;
}

}  // namespace

// Texts and containers count by being non-empty, not by their content: the texts "false" and "0"
// are on, while "", [] and {} are off.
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

// Fractions are cut and numbers out of range go to the nearest end; a value that is no number
// gives the fallback.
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
      // Cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinity pass through trunc
      // unchanged and are caught by the next test.
      const double d = std::trunc(v->get<double>());
      if (!std::isfinite(d)) return fallback;
      // [-2^63, 2^63): the doubles that fit a long long exactly; beyond, the nearest end
      if (d < -9223372036854775808.0) return MIN;
      // The test is >= because 2^63 itself no longer fits, and MAX turned into a double would
      // round up to exactly that value.
      if (d >= 9223372036854775808.0) return MAX;
      return static_cast<long long>(d);
    }
    case Json::value_t::binary: {
      // A whole number beyond 64 bits is still a number: the nearest end of the range.
      const auto cijfers = groot_geheel_cijfers(*v);
      if (!cijfers) return fallback;
      const bool negatief = !cijfers->empty() && (*cijfers)[0] == '-';
      const std::string_view rest = std::string_view(*cijfers).substr(negatief ? 1 : 0);
      // The digits are checked but not converted: with a number already beyond 64 bits, the sign
      // alone decides which end is returned. A lone "-" gives the fallback.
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
      // A whole number beyond 64 bits is read as a double here, where cfg_geheel would stop at the
      // end of its range.
      if (groot_geheel_cijfers(*v)) return groot_geheel_waarde(*v);
      return fallback;
    default: return fallback;
  }
}

// A number is not turned into text: 5 where a text is expected gives the fallback.
std::string cfg_tekst(const Json& c, const std::string& key, const std::string& fallback) {
  const Json* v = zoek(c, key);
  if (!v || !v->is_string()) return fallback;
  return v->get<std::string>();
}

bool cfg_aan(const Json& c, const std::string& key, bool fallback) {
  const Json* v = zoek(c, key);
  if (!v) return fallback;
  // A key that is present with null is off, even when the fallback is true; the fallback serves
  // only a missing key.
  return is_aan(*v);
}

std::string lees(const Json& c, const TekstInstelling& i) { return cfg_tekst(c, i.key, i.standaard); }
double lees(const Json& c, const GetalInstelling& i) { return cfg_getal(c, i.key, i.standaard); }
long long lees(const Json& c, const GeheelInstelling& i) { return cfg_geheel(c, i.key, i.standaard); }
bool lees(const Json& c, const AanInstelling& i) { return cfg_aan(c, i.key, i.standaard); }

namespace {

// A JSON number that is a whole number of at most 64 bits (2.0 counts, 2.5 not).
std::optional<long long> als_geheel_getal(const Json& v) {
  if (v.is_number_integer()) {
    // is_number_integer also holds for unsigned values, so those above the long long maximum must
    // be stopped before the conversion below, which would change their value.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(
                                                               std::numeric_limits<long long>::max()))
      return std::nullopt;
    return v.get<long long>();
  }
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Up to 1e15 a double still holds each whole number exactly (that ends at 2^53, about 9e15),
    // so the cast changes nothing. NaN and infinity are refused first.
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 1e15) return std::nullopt;
    return static_cast<long long>(d);
  }
  return std::nullopt;
}

std::string bereik_tekst(long long min, long long max) {
  return "van " + std::to_string(min) + " tot en met " + std::to_string(max);
}

// Callers that need only the value may pass a null reden. It is written on refusal only, so a
// caller that tests it afterwards must start with an empty string.
template <class T>
T weiger(std::string* reden, std::string waarom, T standaard) {
  if (reden) *reden = std::move(waarom);
  return standaard;
}

}  // namespace

std::string lees(const Json& c, const PadInstelling& i, std::string* reden) {
  const Json* v = zoek(c, i.key);
  // A missing key is no error: the result is empty and reden stays untouched.
  if (!v) return {};
  if (!v->is_string()) return weiger<std::string>(reden, "geen tekst", {});
  return v->get<std::string>();
}

long long lees(const Json& c, const BereikInstelling& i, std::string* reden) {
  const Json* v = zoek(c, i.key);
  if (!v) return i.standaard;
  const auto n = als_geheel_getal(*v);
  if (!n) return weiger(reden, "geen geheel getal", i.standaard);
  // A value out of range is refused and replaced by the default, not moved to the nearest end as
  // cfg_geheel does at its limits.
  if (*n < i.min || *n > i.max)
    return weiger(reden, std::to_string(*n) + " ligt niet " + bereik_tekst(i.min, i.max), i.standaard);
  return *n;
}

// A missing key and a refused value both give nothing; only reden tells them apart.
std::optional<long long> lees(const Json& c, const KeuzeBereikInstelling& i, std::string* reden) {
  const Json* v = zoek(c, i.key);
  if (!v) return std::nullopt;
  const auto n = als_geheel_getal(*v);
  if (!n) return weiger<std::optional<long long>>(reden, "geen geheel getal", std::nullopt);
  if (*n < i.min || *n > i.max)
    return weiger<std::optional<long long>>(reden, std::to_string(*n) + " ligt niet " + bereik_tekst(i.min, i.max),
                                            std::nullopt);
  return *n;
}

// All or nothing: one unknown prayer or unfit number drops the whole set, so {"asr": 5, "jummah":
// 3} moves no time at all.
Correcties lees(const Json& c, const CorrectieInstelling& i, std::string* reden) {
  const Json* v = zoek(c, i.key);
  if (!v) return {};
  if (!v->is_object()) return weiger<Correcties>(reden, "geen object van gebed en minuten", {});
  Correcties uit;
  for (const auto& [gebed, minuten] : v->items()) {
    bool bekend = false;
    for (const char* key : VOLGORDE) bekend = bekend || gebed == key;
    if (!bekend)
      return weiger<Correcties>(reden, "onbekend gebed \"" + gebed +
                                           "\" (fajr, sunrise, dhuhr, asr, maghrib of isha)", {});
    const auto n = als_geheel_getal(minuten);
    if (!n) return weiger<Correcties>(reden, gebed + ": geen geheel aantal minuten", {});
    if (*n < i.min || *n > i.max)
      return weiger<Correcties>(reden, gebed + ": " + std::to_string(*n) + " minuten ligt niet " +
                                           bereik_tekst(i.min, i.max), {});
    // Zeros are left out, so a set of only zeros comes back empty and pas_correcties_toe returns
    // the schedule at once.
    if (*n != 0) uit[gebed] = *n;
  }
  return uit;
}

// Each message is printed once per run of the program. The whole line is the key of the set, so
// the same setting with another reason is reported again.
void meld_ongeldige_instelling(const char* key, const std::string& reden) {
  static std::mutex mutex;
  static std::set<std::string> gemeld;
  const std::string regel = std::string("tervalo-widget: instelling \"") + key + "\" genegeerd: " + reden + "\n";
  {
    // The lock covers only the shared set; the write to stderr happens after it is released.
    std::lock_guard<std::mutex> hold(mutex);
    if (!gemeld.insert(regel).second) return;
  }
  std::fputs(regel.c_str(), stderr);
}

void controleer_extra_instellingen(const Json& c) {
  voor_elke_instelling([&c](const auto& i) {
    // The requires test keeps only settings whose lees takes a reden; for the others the body is
    // not compiled, since i has another type in each call.
    if constexpr (std::decay_t<decltype(i)>::soort == Soort::alleen_bestand &&
                  requires(std::string * reden) { lees(c, i, reden); }) {
      std::string reden;
      // The value read is dropped, as only the reason matters here; a fresh reden for each setting
      // keeps an earlier cause from being reported under the next key.
      lees(c, i, &reden);
      if (!reden.empty()) meld_ongeldige_instelling(i.key, reden);
    }
  });
}

}  // namespace tervalo
