#include "werkblad/notatie.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tervalo::werkblad_detail {

namespace {

// "YYYY-MM-DD"; empty after the year 9999.
std::string datum_tekst(std::chrono::sys_days dag) {
  const std::chrono::year_month_day d{dag};
  if (static_cast<int>(d.year()) > 9999) return {};
  char b[16];
  std::snprintf(b, sizeof b, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return b;
}

char klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool begint_met(std::string_view t, std::string_view voor) {
  if (t.size() < voor.size()) return false;
  for (size_t i = 0; i < voor.size(); ++i)
    if (klein(t[i]) != voor[i]) return false;
  return true;
}

}  // namespace

Soort soort_van(int id, std::string_view code) {
  if (code.empty()) {
    if ((id >= 14 && id <= 17)) return Soort::datum;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Soort::tijd;
    if (id == 22) return Soort::datum_tijd;
    return Soort::getal;
  }
  // The first section (for positive numbers) decides; quoted text, escaped
  // characters, fills and spacings, colours, conditions and locales are no
  // part of what it shows. Elapsed time ([h], [mm], [ss]) is a time.
  bool jaar_dag = false, maand = false, uur_seconde = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = klein(code[i]);
    if (c == ';') break;
    if (c == '"') {
      const size_t eind = code.find('"', i + 1);
      if (eind == std::string_view::npos) break;
      i = eind;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == '[') {
      const size_t eind = code.find(']', i + 1);
      if (eind == std::string_view::npos) break;
      std::string_view binnen = code.substr(i + 1, eind - i - 1);
      if (!binnen.empty() && binnen.find_first_not_of("hHmMsS") == std::string_view::npos) uur_seconde = true;
      i = eind;
    } else if (begint_met(code.substr(i), "general")) {
      i += 6;
    } else if (c == 'y' || c == 'd') {
      jaar_dag = true;
    } else if (c == 'm') {
      maand = true;
    } else if (c == 'h' || c == 's') {
      uur_seconde = true;
    }
  }
  const bool datum = jaar_dag || (maand && !uur_seconde);
  if (datum && uur_seconde) return Soort::datum_tijd;
  if (datum) return Soort::datum;
  if (uur_seconde) return Soort::tijd;
  return Soort::getal;
}

std::string serieel_tekst(double waarde, Soort soort, bool jaar1904) {
  using namespace std::chrono;
  // 9999-12-31 is day 2958465 (1900) or 2957003 (1904).
  if (!std::isfinite(waarde) || waarde < 0 || waarde >= 2958466.0) return {};
  long long dagen = 0;
  int minuut = 0;
  if (soort == Soort::datum) {
    dagen = static_cast<long long>(std::floor(waarde));
  } else {
    const long long minuten = std::llround(waarde * 1440.0);
    dagen = minuten / 1440;
    minuut = static_cast<int>(minuten % 1440);
  }
  char tijd[8];
  std::snprintf(tijd, sizeof tijd, "%02d:%02d", minuut / 60, minuut % 60);
  if (soort == Soort::tijd) return tijd;
  std::string datum;
  if (jaar1904) {
    datum = datum_tekst(sys_days{year{1904} / January / 1} + days{dagen});
  } else if (dagen == 0) {
    // Day 0 of 1900 is no date ("1900-01-00"): a time of day alone.
    return soort == Soort::datum_tijd ? std::string(tijd) : std::string();
  } else if (dagen == 60) {
    // The day Excel counts and the calendar does not (kept for Lotus 1-2-3).
    datum = "1900-02-29";
  } else {
    // Day 1 is 1900-01-01; after the false leap day, one day less.
    datum = datum_tekst(sys_days{year{1899} / December / 31} + days{dagen < 60 ? dagen : dagen - 1});
  }
  if (datum.empty()) return {};
  if (soort == Soort::datum) return datum;
  return datum + " " + tijd;
}

}  // namespace tervalo::werkblad_detail
