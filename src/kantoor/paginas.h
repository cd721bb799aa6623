#pragma once
// The frame of the back office's pages: a Dutch HTML document with its own
// stylesheet (no inline style or script, usable at 360 pixels wide), and the
// pieces the pages share. Every text given as `tekst` is escaped here; a
// parameter named `html_…` is HTML already made from escaped parts.
#include <string>
#include <string_view>

#include "kantoor/kantoor.h"

namespace tervalo::kantoor {

// A whole page: title, the account's bar (when logged in: its name and the
// "Uitloggen" button carrying the form token) and the body.
std::string pagina(std::string_view titel, std::string_view account, std::string_view formtoken,
                   std::string_view html_inhoud);

// The answer of a page, with the back office's headers (CSP, no caching, no framing).
Antwoord html_antwoord(unsigned status, std::string body);

// An error page: status, title and explanation.
Antwoord fout_pagina(unsigned status, std::string_view titel, std::string_view uitleg);

// A hidden form field.
std::string verborgen(std::string_view naam, std::string_view waarde);

// The stylesheet at /beheer/stijl.css.
Antwoord stijl();

}  // namespace tervalo::kantoor
