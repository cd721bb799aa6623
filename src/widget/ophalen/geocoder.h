#pragma once
// Client of the Nominatim place-name search.
#include <optional>
#include <string>
#include <utility>

#include "netwerk/fetch.h"

namespace tervalo {

// Defaults to the build's settings, 8 s; an address with an empty basis restores them.
void zet_geocoder(DienstAdres adres);
DienstAdres geocoder();

// Latitude and longitude of the best match, or nothing: Nominatim's first
// answer; where that exchange fails or finds nothing, the place of that name
// in the built-in gazetteer (the text before the first comma, case and
// accents ignored).
std::optional<std::pair<double, double>> zoek_stad_coordinaten(const std::string& stad);

}  // namespace tervalo
