#include "kern/getal_lezer.h"

#include <charconv>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace tervalo {
namespace {

// Length of the white-space character at the start of s (ASCII white space
// and the Unicode space characters in UTF-8), or 0.
size_t wit_lengte(std::string_view s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto begint = [&](std::string_view p) { return s.substr(0, p.size()) == p; };
  static constexpr std::string_view UNICODE_WIT[] = {
      "\xC2\x85",      // U+0085 next line
      "\xC2\xA0",      // U+00A0 no-break space
      "\xE1\x9A\x80",  // U+1680 ogham space mark
      "\xE2\x80\xA8", "\xE2\x80\xA9",  // line / paragraph separator
      "\xE2\x80\xAF",  // U+202F narrow no-break space
      "\xE2\x81\x9F",  // U+205F medium mathematical space
      "\xE3\x80\x80",  // U+3000 ideographic space
  };
  for (auto p : UNICODE_WIT)
    if (begint(p)) return p.size();
  // U+2000 .. U+200A
  if (s.size() >= 3 && c == 0xE2 && static_cast<unsigned char>(s[1]) == 0x80) {
    const unsigned char d = static_cast<unsigned char>(s[2]);
    if (d >= 0x80 && d <= 0x8A) return 3;
  }
  return 0;
}

std::string_view zonder_wit(std::string_view s) {
  for (size_t n; (n = wit_lengte(s)) > 0;) s.remove_prefix(n);
  // Trailing: scan forward, remembering where the last run of white space began.
  size_t eind = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t n = wit_lengte(s.substr(i));
    if (n > 0) {
      i += n;
    } else {
      ++i;
      eind = i;
    }
  }
  return s.substr(0, eind);
}

bool is_cijfer(char c) { return c >= '0' && c <= '9'; }

// True when s is exactly: [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits]
bool is_decimaal_getal(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t voor = 0, na = 0;
  while (i < n && is_cijfer(s[i])) ++i, ++voor;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_cijfer(s[i])) ++i, ++na;
  }
  if (voor + na == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && is_cijfer(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == n;
}

std::string met_veld(std::string_view veld, const std::string& tekst) {
  if (veld.empty()) return tekst;
  return std::string(veld) + ": " + tekst;
}

}  // namespace

GelezenGetal lees_getal(std::string_view tekst, std::string_view veld) {
  GelezenGetal uit;
  const std::string_view kern = zonder_wit(tekst);
  if (kern.empty()) {
    uit.fout = met_veld(veld, "geen getal ingevuld");
    return uit;
  }
  std::string getoond = "\"";
  getoond.append(kern).push_back('"');
  if (!is_decimaal_getal(kern)) {
    if (kern.find(',') != std::string_view::npos)
      uit.fout = met_veld(veld, getoond + " is geen getal; gebruik een punt als decimaalteken, geen komma");
    else
      uit.fout = met_veld(veld, getoond + " is geen getal");
    return uit;
  }
  // The grammar above is a subset of what strtod accepts.
  const std::string buf(kern);
  char* eind = nullptr;
  const double v = strtod_c(buf.c_str(), &eind);
  if (eind != buf.c_str() + buf.size()) {
    uit.fout = met_veld(veld, getoond + " is geen getal");
    return uit;
  }
  if (!std::isfinite(v)) {
    uit.fout = met_veld(veld, getoond + " is te groot");
    return uit;
  }
  uit.waarde = v;  // a value too small for a double reads as 0 or the nearest subnormal
  return uit;
}

double strtod_c(const char* tekst, char** eind) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(tekst, eind, c_locale);
}

std::optional<int> lees_cijfers(std::string_view tekst) {
  if (tekst.empty()) return std::nullopt;
  for (char c : tekst)
    if (!is_cijfer(c)) return std::nullopt;
  int waarde = 0;
  const auto [eind, fout] = std::from_chars(tekst.data(), tekst.data() + tekst.size(), waarde);
  if (fout != std::errc{} || eind != tekst.data() + tekst.size()) return std::nullopt;
  return waarde;
}

}  // namespace tervalo
