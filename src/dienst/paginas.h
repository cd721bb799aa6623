#pragma once
// What the service gives a mosque's members besides the widget's exchange:
// server-rendered Dutch pages (the mosques, a mosque's day and month, the
// screen for the prayer hall), the calendar feed and the month as CSV. No
// inline script and nothing from elsewhere: the pages' style and scripts are
// the service's own files (dienst/statisch.h), and every answer says so in
// its Content-Security-Policy. Every text from a mosque's files is escaped.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "dienst/eindpunten.h"
#include "dienst/ics.h"
#include "dienst/vraag.h"
#include "dienst/zone.h"

namespace tervalo::dienst {

// The headers of every page: only the service's own files, no sniffing.
inline constexpr const char* CSP = "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// A text from outside as HTML text or attribute value: & < > " ' escaped.
std::string html_tekst(std::string_view tekst);

// The zone of a mosque: of its lat/lng in moskee.json, else the service's own.
IanaZone moskee_zone(const Moskee& m);

// The Dutch HTML page of an error (400, 404, …).
Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg);

// The pages; `nu` is the present in epoch seconds.
Antwoord startpagina(const Vraag& v, const MoskeeSet* set);
Antwoord moskee_pagina(const Moskee& m, const Vraag& v, std::int64_t nu);
Antwoord scherm_pagina(const Moskee& m, std::int64_t nu);
// The calendar feed: from 7 days back to the end of the table, at most a year ahead.
Antwoord moskee_ics(const Moskee& m, const Vraag& v, std::int64_t nu);
// `naam` is the last segment, "2027-01.csv".
Antwoord maand_csv(const Moskee& m, std::string_view naam, std::int64_t nu);
Antwoord statisch(std::string_view naam);

// The month as CSV in a form the timetable reader reads back: a header, then
// one line a day with a row (date, each time and its iqamah; empty where none).
std::string maand_csv_tekst(const Moskee& m, std::chrono::year_month maand);

// ?herinnering=N: minutes before each event (0 to 1440); -1 when absent;
// nothing when the value is not such a number.
std::optional<int> lees_herinnering(const Vraag& v);

// An answer of the feed's type, cacheable `max_age` seconds, with its ETag.
Antwoord ics_antwoord(std::string tekst, Eindpunt e, std::int64_t max_age);

}  // namespace tervalo::dienst
