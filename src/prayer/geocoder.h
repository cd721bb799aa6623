#pragma once
// Client of the Nominatim place-name search.
#include <optional>
#include <string>
#include <utility>

#include "prayer/http.h"

namespace tervalo {

void zet_geocoder(DienstAdres adres);  // defaults to the build's settings, 8 s
DienstAdres geocoder();

// Latitude and longitude of the best match, or nothing.
std::optional<std::pair<double, double>> zoek_stad_coordinaten(const std::string& stad);

}  // namespace tervalo
