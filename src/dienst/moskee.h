#pragma once
// What the pages and feeds read from a mosque's details: its texts (without
// control characters), its zone and its Friday time.
#include <string>

#include "dienst/zone.h"
#include "rooster/rooster.h"

namespace tervalo::dienst {

// A text member of moskee.json ("name", "city"), control and bidirectional-
// control characters left out; empty when absent or not a text.
std::string moskee_tekst(const Moskee& m, const char* lid);

// The zone of a mosque: of its lat/lng in moskee.json, else the service's own.
IanaZone moskee_zone(const Moskee& m);

// The Friday prayer "HH:MM"; empty when none or not such a time.
std::string jumua_van(const Moskee& m);

}  // namespace tervalo::dienst
