#include "ophalen/geocoder.h"

#include <cmath>
#include <mutex>

#include "build_config.h"
#include "kern/getal_lezer.h"
#include "kern/json_text.h"
#include "plaatsen/plaatsen.h"

namespace tervalo {
namespace {

AdresInstelling g_adres{DienstAdres{build::GEOCODER_URL, build::EXTRA_CA, 8}};

constexpr const char* USER_AGENT = "User-Agent: tervalo-widget/1.0";

std::optional<double> coordinaat(const Json& v) {
  if (v.is_string()) {
    // Wholly one finite decimal number; white space around it is allowed.
    const GelezenGetal g = lees_getal(v.get_ref<const std::string&>());
    if (g.gelukt()) return g.waarde;
    return std::nullopt;
  }
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isfinite(d)) return d;
  }
  return std::nullopt;
}

// Nominatim's first answer.
std::optional<std::pair<double, double>> vraag_nominatim(const std::string& stad) {
  const DienstAdres adres = g_adres.lees();
  const std::string url =
      adres.basis + "/search?" + form_encode({{"q", stad}, {"format", "json"}, {"limit", "1"}});
  const auto antwoord = fetch_json(url, adres, {USER_AGENT});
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

}  // namespace

void zet_geocoder(DienstAdres adres) { g_adres.zet(std::move(adres)); }

DienstAdres geocoder() { return g_adres.lees(); }

std::optional<std::pair<double, double>> zoek_stad_coordinaten(const std::string& stad) {
  if (auto gevonden = vraag_nominatim(stad)) return gevonden;
  // No network, no answer, an answer that cannot be read or no match: the
  // built-in gazetteer, read at its first use.
  if (const auto plaats = zoek_plaats(stad)) return std::make_pair(plaats->lat, plaats->lng);
  return std::nullopt;
}

}  // namespace tervalo
