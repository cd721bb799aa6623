/*
 * Supplies the building blocks of the HTML pages: escaped text, the head, the answer with its
 * headers, and Dutch dates. A page starts with html_kop, adds its content through html_tekst or
 * html_naam, closes with HTML_VOET and goes out through html_antwoord; fout_pagina runs that whole
 * path for an error. The functions share only constant tables of names.
 */
#include "dienst/html.h"

#include <array>
#include <cstdio>

#include "dienst/tekst.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 12> MAANDEN = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                                 "juli",    "augustus", "september", "oktober", "november", "december"};
// Monday comes first, to match the numbering of weekdag().
constexpr std::array<const char*, 7> DAGEN = {"maandag", "dinsdag", "woensdag", "donderdag",
                                              "vrijdag", "zaterdag", "zondag"};
constexpr std::array<const char*, 7> DAGEN_KORT = {"ma", "di", "wo", "do", "vr", "za", "zo"};

}  // namespace

// Works in one pass, so the ampersands it writes are not escaped again, but text that arrives
// already escaped is escaped a second time. Bytes of multi-byte UTF-8 characters never equal these
// five and pass unchanged.
std::string html_tekst(std::string_view tekst) {
  const std::string t = zonder_stuurtekens(tekst);
  std::string uit;
  uit.reserve(t.size() + 16);
  for (const char c : t) {
    switch (c) {
      case '&': uit += "&amp;"; break;
      case '<': uit += "&lt;"; break;
      case '>': uit += "&gt;"; break;
      case '"': uit += "&quot;"; break;
      case '\'': uit += "&#39;"; break;
      default: uit += c;
    }
  }
  return uit;
}

// Adds an element, so it does not fit in an attribute or a title; html_tekst is for those.
std::string html_naam(std::string_view tekst) { return "<bdi>" + html_tekst(tekst) + "</bdi>"; }

std::string html_kop(std::string_view titel, std::string_view script, std::string_view body_klasse,
                     std::string_view main_attributen) {
  std::string h;
  h.reserve(8192);
  h += "<!doctype html>\n<html lang=\"nl\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  h += html_tekst(titel);
  h += "</title>\n<link rel=\"icon\" href=\"/static/icoon.svg\" type=\"image/svg+xml\">\n"
       "<link rel=\"stylesheet\" href=\"/static/tervalo.css\">\n";
  if (!script.empty()) {
    h += "<script src=\"/static/";
    h += script;
    h += "\" defer></script>\n";
  }
  h += "</head>\n<body";
  if (!body_klasse.empty()) {
    h += " class=\"";
    h += body_klasse;
    h += '"';
  }
  h += ">\n<main";
  // Appended straight after the tag name and unescaped, so a value that is not empty must begin
  // with a space.
  h += main_attributen;
  h += ">\n";
  return h;
}

Antwoord html_antwoord(unsigned status, std::string body, Eindpunt e, std::string cache) {
  Antwoord a;
  a.status = status;
  a.eindpunt = e;
  a.body = std::move(body);
  a.content_type = "text/html; charset=utf-8";
  a.cache = std::move(cache);
  a.koppen = {{"Content-Security-Policy", CSP}, {"X-Content-Type-Options", "nosniff"}};
  // Only marks the answer; behandel computes the tag from the finished body.
  a.etag = status == 200;
  return a;
}

// The explanation can carry a reason found while reading the request, so it is escaped like the
// title.
Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg, Eindpunt e) {
  std::string h = html_kop(titel, {});
  h += "<p class=\"terug\"><a href=\"/\">Alle moskeeën</a></p>\n<div class=\"fout\">\n<h1>";
  h += html_tekst(titel);
  h += "</h1>\n<p>";
  h += html_tekst(uitleg);
  h += "</p>\n</div>\n";
  h += HTML_VOET;
  return html_antwoord(status, std::move(h), e, "no-store");
}

// Needs a valid date, since weekday and month index the tables unchecked. For 5 December 2026,
// weekday 5 gives "zaterdag" and month 12 reads entry 11.
std::string lange_datum(const Datum& d) {
  return std::string(DAGEN[static_cast<std::size_t>(weekdag(d))]) + " " + std::to_string(static_cast<unsigned>(d.day())) +
         " " + MAANDEN[static_cast<unsigned>(d.month()) - 1] + " " + std::to_string(static_cast<int>(d.year()));
}

std::string maand_tekst(year_month m) {
  return std::string(MAANDEN[static_cast<unsigned>(m.month()) - 1]) + " " + std::to_string(static_cast<int>(m.year()));
}

const char* dag_kort(const Datum& d) { return DAGEN_KORT[static_cast<std::size_t>(weekdag(d))]; }

std::string maand_code(year_month m) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u", static_cast<int>(m.year()), static_cast<unsigned>(m.month()));
  return buf;
}

// The length and the dash are checked first, so each other position must be a digit. "2027-01"
// builds j as 2, 20, 202, 2027 and m as 0, 1; "0000-05" and "2027-13" pass the digits but fail the
// range check.
std::optional<year_month> lees_maand(std::string_view t) {
  if (t.size() != 7 || t[4] != '-') return std::nullopt;
  int j = 0, m = 0;
  for (std::size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    (i < 4 ? j : m) = (i < 4 ? j : m) * 10 + (t[i] - '0');
  }
  if (j < 1 || m < 1 || m > 12) return std::nullopt;
  return year{j} / month{static_cast<unsigned>(m)};
}

}  // namespace tervalo::dienst
