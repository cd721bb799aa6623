#pragma once
// Folding text for searching: "Ulu Camii", "ULU-CAMİİ" and "ulu camii" fold alike.
#include <string>
#include <string_view>

namespace tervalo {

// Lower case, the accents of Latin letters dropped (é → e, ö → o, ş → s, ß → ss,
// ı and İ → i, combining marks removed), every character that is neither a letter
// nor a digit (hyphen, apostrophe, full stop, comma …) read as a space, runs of
// spaces made one, no space at either end. Letters of other scripts stay as they
// are; bytes that are not valid UTF-8 are kept unchanged.
std::string vouw(std::string_view tekst);

// Whether `woord` (folded) stands in `tekst` (folded) at the start of a word.
bool begint_woord(std::string_view tekst, std::string_view woord);

}  // namespace tervalo
