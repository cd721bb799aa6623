#pragma once
// The pieces of the members' HTML pages: escaping by default (every text
// from outside goes through html_tekst), the page's head and foot, the
// answer of a page with its headers, the Dutch error page, and the Dutch
// names of days and months.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dienst/eindpunten.h"
#include "kern/klok.h"

namespace tervalo::dienst {

// The headers of every page: only the service's own files, no sniffing.
inline constexpr const char* CSP = "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

// A text from outside as HTML text or attribute value: & < > " ' escaped,
// control and bidirectional-control characters left out.
std::string html_tekst(std::string_view tekst);

// A name from outside in a page's body: escaped and isolated (<bdi>), so it
// cannot turn the text after it around.
std::string html_naam(std::string_view tekst);

// The start of a page up to its opened <main>; `script` a file under /static/
// (none when empty). Only `titel` is text from outside; the rest is the
// service's own.
std::string html_kop(std::string_view titel, std::string_view script, std::string_view body_klasse = {},
                     std::string_view main_attributen = {});
inline constexpr std::string_view HTML_VOET = "</main>\n</body>\n</html>\n";

// A page's answer: its type, CSP, nosniff, and an ETag when 200.
Antwoord html_antwoord(unsigned status, std::string body, Eindpunt e, std::string cache);

// The Dutch HTML page of an error (400, 404, 405, …), never stored.
Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg,
                     Eindpunt e = Eindpunt::pagina);

// "zaterdag 5 december 2026", "december 2026", "za", "2026-12".
std::string lange_datum(const Datum& d);
std::string maand_tekst(std::chrono::year_month m);
const char* dag_kort(const Datum& d);
std::string maand_code(std::chrono::year_month m);

// "2027-01": a month of the years 1 to 9999; nothing for anything else.
std::optional<std::chrono::year_month> lees_maand(std::string_view tekst);

}  // namespace tervalo::dienst
