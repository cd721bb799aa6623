#pragma once
// Days for the screen's tests, on a clock whose zone is UTC (the library
// knows no zone: the moments and their texts are the caller's). A time
// "HH:MM" is on the day itself, or days later with `later`.
#include <chrono>
#include <string>

#include "scherm/tijdlijn.h"

namespace scherm_test {

using namespace tervalo;
using namespace tervalo::scherm;

inline Datum d(int j, unsigned m, unsigned dg) {
  return Datum{std::chrono::year{j}, std::chrono::month{m}, std::chrono::day{dg}};
}

inline Seconden middernacht(const Datum& datum) {
  return std::chrono::sys_days{datum}.time_since_epoch().count() * 86400LL;
}

inline Seconden om(const Datum& datum, const std::string& hhmm, int later = 0, int seconden = 0) {
  return middernacht(datum) + later * 86400LL + std::stoi(hhmm.substr(0, 2)) * 3600LL +
         std::stoi(hhmm.substr(3, 2)) * 60LL + seconden;
}

inline Tijd tijd(const Datum& datum, const std::string& hhmm, int later = 0) {
  return Tijd{om(datum, hhmm, later), hhmm};
}

struct Dag {
  DagInvoer in;
  explicit Dag(const Datum& datum) {
    in.datum = datum;
    in.van = middernacht(datum);
    in.tot = in.van + 86400;
  }
  // A time with its congregation ("" for none); `later` days on for both.
  Dag& met(const std::string& sleutel, const std::string& begin, const std::string& iqamah = "", int later = 0) {
    DagTijd t{tijd(in.datum, begin, later), std::nullopt};
    if (!iqamah.empty()) t.iqamah = tijd(in.datum, iqamah, later);
    in.tijden[sleutel] = t;
    return *this;
  }
  // A winter's day in the Netherlands, each prayer with its congregation but Maghrib.
  Dag& winter() {
    return met("fajr", "06:45", "07:15")
        .met("sunrise", "08:40")
        .met("dhuhr", "12:35", "13:00")
        .met("asr", "14:20", "14:35")
        .met("maghrib", "16:30")
        .met("isha", "18:10", "18:30");
  }
};

}  // namespace scherm_test
