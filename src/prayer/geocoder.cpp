/*
 * Turns a typed place name into a latitude and longitude by asking a Nominatim server.
 * zoek_stad_coordinaten takes one copy of the address, requests at most one match as JSON and
 * passes its two values through coordinaat and als_getal. A failure at any step gives nothing, so
 * a caller cannot tell an unknown place from a network error.
 */
#include "prayer/geocoder.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <string_view>

#include "build_config.h"
#include "core/json_text.h"

namespace tervalo {
namespace {

AdresInstelling g_adres{DienstAdres{build::GEOCODER_URL, build::EXTRA_CA, 8}};

constexpr const char* USER_AGENT = "User-Agent: tervalo-widget/1.0";

bool is_spatie(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal text that is wholly one finite number (surrounding white space and
// one leading plus sign allowed, as Nominatim's texts never need but a
// reader of number texts commonly takes); anything else gives nothing.
std::optional<double> als_getal(std::string_view s) {
  while (!s.empty() && is_spatie(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_spatie(s.back())) s.remove_suffix(1);
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    // std::from_chars takes a minus but no plus, hence the removal by hand. Without this test
    // "+-5" would be read as -5.
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  double v = 0;
  auto [eind, fout] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Leftover text is a failure: "52.37N" stops at the N and gives nothing. from_chars also reads
  // "inf" and "nan", which isfinite turns away.
  if (fout != std::errc() || eind != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<double> coordinaat(const Json& v) {
  if (v.is_string()) return als_getal(v.get_ref<const std::string&>());
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isfinite(d)) return d;
  }
  return std::nullopt;
}

}  // namespace

void zet_geocoder(DienstAdres adres) { g_adres.zet(std::move(adres)); }

DienstAdres geocoder() { return g_adres.lees(); }

std::optional<std::pair<double, double>> zoek_stad_coordinaten(const std::string& stad) {
  const DienstAdres adres = geocoder();
  HttpOpties opties;
  opties.timeout_s = adres.timeout_s;
  opties.extra_ca = adres.extra_ca;
  opties.headers = {USER_AGENT};
  const std::string url =
      adres.basis + "/search?" + form_encode({{"q", stad}, {"format", "json"}, {"limit", "1"}});
  auto body = http_get(url, opties);
  if (!body) return std::nullopt;
  auto antwoord = lees_json(*body);
  // http_get does not report the HTTP status, so the shape of the answer decides: an error object
  // is no array, and an empty array means no match.
  if (!antwoord || !antwoord->is_array() || antwoord->empty()) return std::nullopt;
  const Json& eerste = antwoord->front();
  if (!eerste.is_object()) return std::nullopt;
  auto lat = eerste.find("lat");
  auto lon = eerste.find("lon");
  if (lat == eerste.end() || lon == eerste.end()) return std::nullopt;
  auto la = coordinaat(*lat);
  auto lo = coordinaat(*lon);
  if (!la || !lo) return std::nullopt;
  return std::make_pair(*la, *lo);
}

}  // namespace tervalo
