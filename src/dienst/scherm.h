#pragma once
// The screen in the prayer hall (/moskee/{slug}/scherm) and the days it runs
// on (/moskee/{slug}/scherm.json). The page carries yesterday, today and
// tomorrow; its script asks every minute for the feed of the next
// SCHERM_DAGEN days (with its ETag, so a changed table or announcement is on
// the screen within a minute) and keeps it, so that the screen counts on
// without a network. Neither is served from a cache without asking
// (no-cache), behind a proxy too.
#include <cstdint>
#include <string_view>

#include "dienst/eindpunten.h"
#include "rooster/rooster.h"

namespace tervalo::dienst {

inline constexpr int SCHERM_DAGEN = 400;

// `adres` is the service's address as its members reach it ("https://tijden.example.nl"),
// for the QR code of the mosque's page; empty: no code.
Antwoord scherm_pagina(const Moskee& m, std::int64_t nu, std::string_view adres);

// The days from yesterday on (scherm/tijdlijn_json.h), with "mededelingen":
// [{"tekst": "…", "van": "YYYY-MM-DD", "tot": "YYYY-MM-DD"}].
Antwoord scherm_feed(const Moskee& m, std::int64_t nu);

}  // namespace tervalo::dienst
