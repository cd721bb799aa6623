#pragma once
// What the pages and feeds read from a mosque's details: its texts (without
// control characters), its zone and its Friday times.
#include <string>
#include <vector>

#include "dienst/zone.h"
#include "rooster/rooster.h"

namespace tervalo::dienst {

// A text member of moskee.json ("name", "city"), control and bidirectional-
// control characters left out; empty when absent or not a text.
std::string moskee_tekst(const Moskee& m, const char* lid);

// The zone of a mosque: of its lat/lng in moskee.json, else the service's own.
IanaZone moskee_zone(const Moskee& m);

// Times in minutes after midnight as the pages name them: "08:00",
// "08:00 en 09:30", "07:30, 08:30 en 09:30".
std::string tijden_opgesomd(const std::vector<int>& minuten);

// The Friday prayer's times ("13:30", "13:15 en 14:30"); empty without one.
std::string jumua_van(const Moskee& m);

}  // namespace tervalo::dienst
