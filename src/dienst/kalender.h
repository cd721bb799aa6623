#pragma once
// The small pieces of time and hashing the service's answers share: the
// lengths of a day and an hour, a date as YYYYMMDD, the days of a month,
// and 64-bit FNV-1a.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "kern/klok.h"

namespace tervalo::dienst {

inline constexpr std::int64_t DAG = 86400;
inline constexpr std::int64_t UUR = 3600;

// 64-bit FNV-1a, to be continued over several parts.
inline constexpr std::uint64_t FNV_BEGIN = 1469598103934665603ull;
inline std::uint64_t fnv1a(std::string_view tekst, std::uint64_t h = FNV_BEGIN) {
  for (const char c : tekst) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// Sixteen hexadecimal digits.
inline std::string hex16(std::uint64_t h) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// 20271231: the date in the feeds' identifiers.
inline std::string datum_code(const Datum& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

// Calls f(datum) for every day of the month, in order.
template <class F>
void elke_dag(std::chrono::year_month maand, F&& f) {
  const unsigned laatste = static_cast<unsigned>((maand / std::chrono::last).day());
  for (unsigned d = 1; d <= laatste; ++d) f(Datum{maand / std::chrono::day{d}});
}

}  // namespace tervalo::dienst
