#pragma once
// The building blocks of answers: caching, the JSON envelope, and If-None-Match.
#include <cstdint>
#include <string>
#include <string_view>

#include "dienst/eindpunten.h"
#include "kern/typen.h"

namespace tervalo::dienst {

inline constexpr const char* GEEN_OPSLAG = "no-store";

// "public, max-age=N" (N below 0 counts as 0).
std::string max_age(std::int64_t seconden);

// {"success": true, "data": data}.
Antwoord gelukt(Json data, Eindpunt e, std::string cache);
// {"success": false, "error": reden}, never stored.
Antwoord mislukt(unsigned status, std::string_view reden, Eindpunt e);

// Whether If-None-Match `als_niet` names `etag` (a list, weak forms, or "*").
bool komt_overeen(std::string_view als_niet, std::string_view etag);

}  // namespace tervalo::dienst
