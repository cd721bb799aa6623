#pragma once
// The Arabic font of the screen's names (Noto Naskh Arabic), cut when the
// program is built to the letters of namen.inc with its joining and shaping
// features kept, and compiled in: the service serves it itself.
#include <string_view>

namespace tervalo::scherm {

struct Lettertype {
  std::string_view naam;          // "naskh.woff2" (or "naskh.ttf" when the build had no Brotli)
  std::string_view content_type;  // "font/woff2" / "font/ttf"
  std::string_view inhoud;        // the font's bytes
};

const Lettertype& arabisch_lettertype();

}  // namespace tervalo::scherm
