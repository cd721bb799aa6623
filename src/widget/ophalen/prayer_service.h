#pragma once
// Client of the prayer-times service: a day's schedule, mosque search, mosque details.
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "toestand/state.h"
#include "kern/klok.h"
#include "netwerk/fetch.h"

namespace tervalo {


// The service's address; defaults to the build's settings (10 s), which an
// address with an empty basis restores. A build without a service address
// computes the schedule on the device instead.
void zet_gebedsdienst(DienstAdres adres);
// No service at all, whatever the build says (the program built without one).
void zet_geen_gebedsdienst();
DienstAdres gebedsdienst();
// Whether a service is configured: the schedule then comes from it, and
// mosques can be searched.
bool heeft_gebedsdienst();

// The origin a `dienst` setting names: https://host[:port] (a trailing slash
// dropped), or http:// only to this computer itself (localhost, 127.x.x.x,
// [::1]). Nothing for any other value, with the Dutch reason in `reden`.
std::optional<std::string> dienst_oorsprong(std::string_view waarde, std::string* reden = nullptr);
// Takes the service named by the `dienst` setting in cfg, when there is one;
// a value that names no usable service is ignored with one line on `fout`.
void pas_dienst_instelling_toe(std::ostream& fout);

// The value text of a setting in a query: text unchanged, whole number in
// decimal, fraction in shortest round-trip form; nothing for null.
std::optional<std::string> query_waarde(const Json& v);

// Today's (or datum's) schedule for the settings in cfg, copied under one hold.
// From the service when one is configured; else computed on the device for
// the computed sources, and for "mawaqit" the chosen mosque's row from the
// mosques on this computer (empty for unknown sources).
Tijden fetch_tijden(std::optional<Datum> datum = std::nullopt);
// The same for explicit settings.
Tijden fetch_tijden_met(const Json& instellingen, std::optional<Datum> datum);
// The same day with its congregation times: a mosque's (with "mawaqit"),
// from the service's answer (its day's member "iqamah") or from the mosque on
// this computer; none for the other sources.
OpgehaaldeDag fetch_dag(std::optional<Datum> datum = std::nullopt);
OpgehaaldeDag fetch_dag_met(const Json& instellingen, std::optional<Datum> datum);

// Mosque items in the service's order; empty on any failure. Without a
// service: the search over the mosques on this computer.
std::vector<Json> fetch_moskeen(const std::string& zoekterm);
// Mosque details object; an empty object on any failure. Without a service:
// the moskee.json of that mosque on this computer.
Json fetch_moskee_details(const std::string& slug);

}  // namespace tervalo
