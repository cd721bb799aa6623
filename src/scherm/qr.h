#pragma once
// A QR code as SVG, for the screen to show the mosque page's address.
#include <string>
#include <string_view>

namespace tervalo::scherm {

// The QR code of `tekst` (its bytes as they are, error correction M) as a
// small SVG: one unit a module, a white field with the quiet zone of four
// modules around the code, the dark modules as one path, sharp edges
// (shape-rendering="crispEdges"), nothing but those two shapes. It scales to
// any size by its viewBox. Throws std::invalid_argument for an empty text and
// one too long for a QR code.
std::string qr_svg(std::string_view tekst);

}  // namespace tervalo::scherm
