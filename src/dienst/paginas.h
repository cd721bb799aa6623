#pragma once
// What the service gives a mosque's members besides the widget's exchange:
// server-rendered Dutch pages (the mosques, a mosque's day and month, the
// screen for the prayer hall), the calendar feed and the month as CSV. No
// inline script and nothing from elsewhere: the pages' style and scripts are
// the service's own files (dienst/statisch.h), and every answer says so in
// its Content-Security-Policy. Every text from a mosque's files is escaped
// (dienst/html.h).
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "dienst/eindpunten.h"
#include "dienst/feed.h"
#include "dienst/html.h"
#include "dienst/moskee.h"
#include "dienst/scherm.h"
#include "dienst/statisch.h"
#include "dienst/vraag.h"

namespace tervalo::dienst {

// The pages; `nu` is the present in epoch seconds.
Antwoord startpagina(const Vraag& v, const MoskeeSet* set);
Antwoord moskee_pagina(const Moskee& m, const Vraag& v, std::int64_t nu);
// `naam` is the last segment, "2027-01.csv".
Antwoord maand_csv(const Moskee& m, std::string_view naam, std::int64_t nu);

// The month as CSV in a form the timetable reader reads back: a header, then
// one line a day with a row (date, each time and its iqamah; empty where none).
std::string maand_csv_tekst(const Moskee& m, std::chrono::year_month maand);

}  // namespace tervalo::dienst
