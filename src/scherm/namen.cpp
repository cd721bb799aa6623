/*
 * Turns each NAAM entry of namen.inc into a compile-time Naam and finds one by its exact key.
 */
#include "scherm/namen.h"

#include <array>

namespace tervalo::scherm {
namespace {

#define NAAM(sleutel, nl, arabisch) Naam{sleutel, nl, arabisch},
constexpr std::array LIJST = {
#include "namen.inc"
};
#undef NAAM

}  // namespace

std::span<const Naam> NAMEN() { return LIJST; }

// The pointer stays valid as long as the program runs.
const Naam* naam_van(std::string_view sleutel) {
  for (const auto& n : LIJST)
    if (n.sleutel == sleutel) return &n;
  return nullptr;
}

}  // namespace tervalo::scherm
