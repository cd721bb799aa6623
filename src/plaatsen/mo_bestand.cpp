/*
 * Loads a whole catalogue into memory, settles its byte order from the first word, then walks two
 * parallel tables of length and offset, pairing entry i of the originals with entry i of the
 * translations.
 */
#include "plaatsen/mo_bestand.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace tervalo {
namespace {

constexpr uint32_t MAGIE = 0x950412de;
constexpr std::uintmax_t GROOTSTE = 16u << 20;

}  // namespace

std::vector<std::pair<std::string, std::string>> lees_mo(const std::filesystem::path& pad) {
  std::vector<std::pair<std::string, std::string>> paren;
  std::error_code fout;
  const auto grootte = std::filesystem::file_size(pad, fout);
  if (fout || grootte < 20 || grootte > GROOTSTE) return paren;
  std::ifstream in(pad, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) return paren;
  const uint64_t n_data = data.size();

  bool omgekeerd = false;
  // Assembles bytes one by one, so alignment and the host's byte order don't matter; callers must
  // keep plek + 4 within data.
  auto getal = [&](uint64_t plek) -> uint64_t {
    const auto* b = reinterpret_cast<const unsigned char*>(data.data() + plek);
    return omgekeerd ? (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3])
                     : (uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0]);
  };
  // Checked again on the bytes really read, as the file may change after file_size.
  if (n_data < 20) return paren;
  if (getal(0) != MAGIE) {
    omgekeerd = true;
    if (getal(0) != MAGIE) return paren;
  }
  const uint64_t aantal = getal(8), origineel = getal(12), vertaling = getal(16);
  // Sums of 32-bit values can't wrap in 64 bits. This also bounds aantal before reserve: 100 bytes
  // allow at most 12 entries.
  if (origineel + aantal * 8 > n_data || vertaling + aantal * 8 > n_data) return paren;
  auto tekst = [&](uint64_t tabel, uint64_t i, std::string& uit) {
    const uint64_t lengte = getal(tabel + i * 8), begin = getal(tabel + i * 8 + 4);
    if (begin + lengte > n_data) return false;
    uit.assign(data, begin, lengte);
    return true;
  };
  paren.reserve(aantal);
  std::string o, v;
  for (uint64_t i = 0; i < aantal; ++i) {
    if (!tekst(origineel, i, o) || !tekst(vertaling, i, v) || o.empty()) continue;
    paren.emplace_back(std::move(o), std::move(v));
  }
  return paren;
}

}  // namespace tervalo
