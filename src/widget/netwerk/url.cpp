/*
 * Percent-encodes UTF-8 text byte by byte for URLs; both public functions run through codeer and
 * differ in how a space is written.
 */
#include "netwerk/url.h"

namespace tervalo {
namespace {

bool ongemoeid(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

void codeer(std::string& uit, std::string_view s, bool spatie_als_plus) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (char ch : s) {
    // Made unsigned first: as a negative char, 0xC3 would shift to an index outside HEX. So é, the
    // bytes C3 A9, becomes %C3%A9.
    const auto c = static_cast<unsigned char>(ch);
    if (ongemoeid(c)) {
      uit += static_cast<char>(c);
    } else if (c == ' ' && spatie_als_plus) {
      uit += '+';
    } else {
      uit += '%';
      uit += HEX[c >> 4];
      uit += HEX[c & 0x0F];
    }
  }
}

}  // namespace

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string uit;
  for (const auto& [naam, waarde] : params) {
    if (!uit.empty()) uit += '&';
    codeer(uit, naam, true);
    uit += '=';
    codeer(uit, waarde, true);
  }
  return uit;
}

std::string pad_segment(std::string_view s) {
  std::string uit;
  codeer(uit, s, false);
  return uit;
}

}  // namespace tervalo
