#pragma once
// A request's target read as the service understands it: the path's decoded
// segments and the query's decoded parameters (form encoding: '+' is a
// space). Plus the readers of the parameter values. Every failure is a
// Dutch reason for a 400 answer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kern/klok.h"

namespace tervalo::dienst {

// More parameters than any endpoint takes, with room to spare.
inline constexpr std::size_t MAX_PARAMETERS = 32;

struct Vraag {
  std::vector<std::string> segmenten;  // "/api/v1/masaajid/x" -> api, v1, masaajid, x
  std::vector<std::pair<std::string, std::string>> parameters;  // in their order

  // The value of parameter `naam`; nothing when absent.
  std::optional<std::string_view> parameter(std::string_view naam) const;
};

struct Fout {
  std::string reden;
};

// Reads a request target in origin form ("/pad?query"). A target that is not
// one, a '%' not followed by two hexadecimal digits, a NUL byte, more than
// MAX_PARAMETERS parameters or a parameter given twice gives a Fout. The
// reasons never repeat what the client sent.
std::variant<Vraag, Fout> lees_vraag(std::string_view doel);

// The same in two steps: the path's segments (the parameters left empty),
// then the query's parameters into `v`.
std::variant<Vraag, Fout> lees_pad(std::string_view doel);
std::optional<Fout> lees_parameters(std::string_view doel, Vraag& v);

// A decimal number as the client writes one ("51.5555", "-0.1", "9", "1e-05");
// nothing for anything else (spaces, "nan", "inf", hexadecimal, empty).
std::optional<double> lees_getal(std::string_view tekst);

}  // namespace tervalo::dienst
