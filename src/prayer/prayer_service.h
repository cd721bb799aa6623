#pragma once
// Client of the prayer-times service: a day's schedule, mosque search, mosque details.
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "core/klok.h"
#include "prayer/ophalen.h"

namespace tervalo {

inline const std::vector<std::string> METHODES = {"zarvo", "awqati", "diyanet", "mawaqit",
                                                  "custom"};

// The service's address; defaults to the build's settings (10 s), which an
// address with an empty basis restores.
void zet_gebedsdienst(DienstAdres adres);
DienstAdres gebedsdienst();

// The value text of a setting in a query: text unchanged, whole number in
// decimal, fraction in shortest round-trip form; nothing for null.
std::optional<std::string> query_waarde(const Json& v);

// Today's (or datum's) schedule for the settings in cfg, copied under one hold.
Tijden fetch_tijden(std::optional<Datum> datum = std::nullopt);
// The same for explicit settings.
Tijden fetch_tijden_met(const Json& instellingen, std::optional<Datum> datum);

// Mosque items in the service's order; empty on any failure.
std::vector<Json> fetch_moskeen(const std::string& zoekterm);
// Mosque details object; an empty object on any failure.
Json fetch_moskee_details(const std::string& slug);

}  // namespace tervalo
