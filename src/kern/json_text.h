#pragma once
// Reading and writing the configuration's JSON text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kern/typen.h"

namespace tervalo {

// Parses one JSON document: standard JSON plus the bare words NaN, Infinity
// and -Infinity as numbers. A key given twice takes its last value at the
// place of its first appearance. Whole numbers and fractions stay distinct
// (9 vs 9.0). Gives nothing for a byte-order mark, invalid UTF-8, a syntax
// error or text after the value.
std::optional<Json> lees_json(std::string_view tekst);

// The file layout: two spaces per level, one member per line, [] / {} for
// empty containers, UTF-8 as itself, no line feed after the last character.
std::string schrijf_json(const Json& waarde);

// Shortest text that reads back as the same double: ".0" on whole values,
// exponent form below 1e-4 and from 1e16 on (1e-05, 1e+16), NaN/Infinity/-Infinity.
std::string getal_tekst(double v);

// A value as plain text: a text as it is, a whole number in decimal (also
// beyond 64 bits), a fraction as getal_tekst, true/false, an array or object
// as its compact JSON text; nothing for null.
std::optional<std::string> als_tekst(const Json& v);

// Whole numbers beyond 64 bits (below -2^63 or above 2^64-1) keep their exact
// decimal digits, as Python's json does: lees_json stores them as a binary
// value of this subtype holding the digit text, schrijf_json writes the digits
// back unchanged, and the typed readers of config.h treat them as numbers.
inline constexpr std::uint64_t GROOT_GEHEEL_SUBTYPE = 0x47;  // 'G'
Json groot_geheel(std::string_view cijfers);
// The digits of such a value, or nothing for any other value.
std::optional<std::string> groot_geheel_cijfers(const Json& v);
// Its nearest double (±inf beyond the double range); NaN for any other value.
double groot_geheel_waarde(const Json& v);

}  // namespace tervalo
