#pragma once
// Reads one decimal number typed by the user: an optional sign, digits with an
// optional decimal point, an optional exponent, white space around it allowed
// and nothing else (no decimal comma, no "nan"/"inf", no hexadecimal, no
// digit separators). Independent of the locale.
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

struct GelezenGetal {
  double waarde = 0.0;
  std::string fout;  // Dutch description of what is wrong; empty when the text was read
  bool gelukt() const { return fout.empty(); }
};

// `veld` names the field in the description when not empty ("Breedtegraad: ...").
GelezenGetal lees_getal(std::string_view tekst, std::string_view veld = {});

// A whole number written as decimal digits only (no sign, no space), as in a
// time text or a date; nothing for anything else or a value beyond int.
std::optional<int> lees_cijfers(std::string_view tekst);

// strtod in the C locale, whatever locale the program runs in (the GUI
// toolkit may install one with a decimal comma): correctly rounded, overflow
// to ±inf, underflow to ±0 or a subnormal.
double strtod_c(const char* tekst, char** eind = nullptr);

}  // namespace tervalo
