/*
 * Turns a table's time cell into minutes since midnight and back. lees_tijd trims the cell and
 * tries the five-character form first; otherwise it strips an am or pm ending and walks the rest
 * with one position, which getal moves past each number. The whole text must be used up, or the
 * result is nothing.
 */
#include "rooster/tijdtekst.h"

#include <cstdio>

namespace tervalo {
namespace {

bool cijfer(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to `max` digits at `p`; false when there is none.
bool getal(std::string_view t, size_t& p, int min, int max, int& uit) {
  // Stops after `max` digits without failing, so the caller meets the surplus: "123:00" reads as
  // 12, and the ':' test then finds the 3.
  size_t begin = p;
  int waarde = 0;
  while (p < t.size() && cijfer(t[p]) && p - begin < static_cast<size_t>(max)) waarde = waarde * 10 + (t[p++] - '0');
  if (p - begin < static_cast<size_t>(min)) return false;
  uit = waarde;
  return true;
}

char klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view bijgesneden(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

std::optional<int> lees_tijd(std::string_view tekst) {
  std::string_view t = bijgesneden(tekst);
  // The common form first: HH:MM.
  if (t.size() == 5 && t[2] == ':' && cijfer(t[0]) && cijfer(t[1]) && cijfer(t[3]) && cijfer(t[4])) {
    int u = (t[0] - '0') * 10 + (t[1] - '0'), m = (t[3] - '0') * 10 + (t[4] - '0');
    if (u > 23 || m > 59) return std::nullopt;
    return u * 60 + m;
  }
  int dagdeel = 0;  // 0: 24-hour, 1: am, 2: pm
  if (t.size() >= 2) {
    char a = klein(t[t.size() - 2]), b = klein(t[t.size() - 1]);
    if ((a == 'a' || a == 'p') && b == 'm') {
      dagdeel = a == 'a' ? 1 : 2;
      t = bijgesneden(t.substr(0, t.size() - 2));
    }
  }
  int u = 0, m = 0, s = 0;
  size_t p = 0;
  if (!getal(t, p, 1, 2, u) || p >= t.size() || t[p++] != ':' || !getal(t, p, 2, 2, m)) return std::nullopt;
  if (p < t.size() && (t[p++] != ':' || !getal(t, p, 2, 2, s))) return std::nullopt;
  if (p != t.size() || m > 59 || s > 59) return std::nullopt;
  if (dagdeel == 0) {
    if (u > 23) return std::nullopt;
  } else {
    if (u < 1 || u > 12) return std::nullopt;
    // The remainder sends 12 to 0 before the half day is added: 12 am gives 0, 12 pm gives 12, 1
    // pm gives 13.
    u = u % 12 + (dagdeel == 2 ? 12 : 0);
  }
  return u * 60 + m;
}

std::string tijd_tekst(int minuten) {
  char buf[8];
  // Hours don't wrap at a day: 1500 gives "25:00".
  std::snprintf(buf, sizeof buf, "%02d:%02d", (minuten / 60) % 100, minuten % 60);
  return buf;
}

}  // namespace tervalo
