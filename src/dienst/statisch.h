#pragma once
// The files the pages use (style, scripts, icon, the screen's Arabic font and
// its service worker), compiled into the program:
// the pages need nothing from elsewhere, not even from the data folder.
#include <string_view>

#include "dienst/eindpunten.h"

namespace tervalo::dienst {

struct StatischBestand {
  std::string_view naam;          // under /static/
  std::string_view content_type;
  std::string_view inhoud;
  bool werker;  // a service worker for the screens under /moskee/ (Service-Worker-Allowed)
};

// The file of that name; null for any other.
const StatischBestand* statisch_bestand(std::string_view naam);

// /static/{naam}: the file, cacheable an hour, with its ETag; else a 404 page.
Antwoord statisch(std::string_view naam);

}  // namespace tervalo::dienst
