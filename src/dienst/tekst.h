#pragma once
// Texts from outside (a mosque's files, a folder's names, a request) as the
// service shows them: without control characters (C0, DEL, C1) and without
// the bidirectional embedding, override and isolate characters (U+202A to
// U+202E, U+2066 to U+2069), which could forge a log line or turn the text
// after them around. Bytes that are no valid UTF-8 pass as they are.
#include <cstddef>
#include <string>
#include <string_view>

namespace tervalo::dienst {

// The length in bytes of such a character at t[i]; 0 when there is none.
std::size_t stuurteken_lengte(std::string_view t, std::size_t i);

// The text with each such character replaced by `vervanging` (none when empty).
std::string zonder_stuurtekens(std::string_view tekst, std::string_view vervanging = {});

// A text from outside for a log line: each such character as '?'.
inline std::string log_tekst(std::string_view tekst) { return zonder_stuurtekens(tekst, "?"); }

}  // namespace tervalo::dienst
