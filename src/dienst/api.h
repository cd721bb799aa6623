#pragma once
// The API's endpoints (the widget's exchange and the operator's): the day
// schedule, the mosques' search and details, health and metrics; and the
// readers of a place's parameters that the place's feed shares.
#include <cstdint>
#include <string>
#include <variant>

#include "dienst/eindpunten.h"
#include "dienst/vraag.h"
#include "kern/berekening.h"
#include "kern/bronnen.h"

namespace tervalo::dienst {

// A coordinate parameter: present, a number, within [-grens, grens]; else the reason of a 400.
std::variant<double, std::string> coordinaat(const Vraag& v, const char* naam, double grens);

// The parameters of a computed source with the request's angles (those of
// "custom"; absent: the widget's defaults); the reason of a 400 else.
std::variant<BronParameters, std::string> parameters_van(const Vraag& v, const Bron& soort);

Antwoord salaat(const Vraag& v, const Omgeving& o, std::int64_t nu);
Antwoord zoek(const Vraag& v, const Omgeving& o);
Antwoord details(std::string_view slug, const Omgeving& o);
// Health: the mosques served, the last reading of the folders (null before the
// first) and the mosque folders that had a problem in it.
Antwoord gezondheid(const Omgeving& o);
Antwoord metrieken(const Omgeving& o);

}  // namespace tervalo::dienst
