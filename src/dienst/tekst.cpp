/*
 * Finds control and direction characters by their UTF-8 bytes and copies a text with each of them
 * replaced as a whole, other bytes unchanged.
 */
#include "dienst/tekst.h"

namespace tervalo::dienst {

// The caller keeps i below t.size(); t[i] is read unchecked.
std::size_t stuurteken_lengte(std::string_view t, std::size_t i) {
  const auto c = static_cast<unsigned char>(t[i]);
  if (c < 0x20 || c == 0x7f) return 1;
  if (c == 0xC2 && i + 1 < t.size()) {
    const auto c1 = static_cast<unsigned char>(t[i + 1]);
    if (c1 >= 0x80 && c1 <= 0x9F) return 2;  // U+0080 to U+009F
  } else if (c == 0xE2 && i + 2 < t.size()) {
    const auto c1 = static_cast<unsigned char>(t[i + 1]);
    const auto c2 = static_cast<unsigned char>(t[i + 2]);
    if ((c1 == 0x80 && c2 >= 0xAA && c2 <= 0xAE) ||  // U+202A to U+202E
        (c1 == 0x81 && c2 >= 0xA6 && c2 <= 0xA9))    // U+2066 to U+2069
      return 3;
  }
  return 0;
}

std::string zonder_stuurtekens(std::string_view t, std::string_view vervanging) {
  std::string uit;
  uit.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (const std::size_t n = stuurteken_lengte(t, i)) {
      uit.append(vervanging);
      // The loop's ++i adds the last byte: three bytes at 5 move i to 7, and the next round starts
      // at 8.
      i += n - 1;
    } else {
      uit.push_back(t[i]);
    }
  }
  return uit;
}

}  // namespace tervalo::dienst
