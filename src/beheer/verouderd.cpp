/*
 * Decides whether a save may go ahead by comparing version ids, and words the refusal with the
 * local time of the current version.
 */
#include "beheer/verouderd.h"

#include <cstdio>

namespace tervalo::beheer {

std::string uur_minuut(std::int64_t tijd, int verschuiving) {
  const std::int64_t lokaal = tijd + static_cast<std::int64_t>(verschuiving) * 60;
  // Whole minutes rounded down, also before the epoch.
  std::int64_t minuten = lokaal / 60 - (lokaal % 60 < 0 ? 1 : 0);
  // The remainder can be negative, hence the correction below: tijd = -30 at offset 0 is minute
  // -1, which becomes 1439 and prints as 23:59.
  minuten %= 24 * 60;
  if (minuten < 0) minuten += 24 * 60;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(minuten / 60), static_cast<int>(minuten % 60));
  return buf;
}

Opslagoordeel beoordeel_opslag(std::string_view basis, const Versie& huidig, Getypt getypt) {
  Opslagoordeel o;
  if (basis == huidig.id) {
    o.toegestaan = true;
    return o;
  }
  o.melding = "Intussen gewijzigd door " + huidig.auteur + " om " + uur_minuut(huidig.tijd, huidig.verschuiving);
  o.getypt = std::move(getypt);
  return o;
}

}  // namespace tervalo::beheer
