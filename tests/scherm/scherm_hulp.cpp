// What the screen's library gives, on standard output, for the tests that read
// it with other programs: `qr TEXT` the QR code's SVG, `lettertype` the
// compiled-in font's bytes, `namen` the Arabic names one a line.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "scherm/lettertype.h"
#include "scherm/namen.h"
#include "scherm/qr.h"

int main(int argc, char** argv) {
  using namespace tervalo::scherm;
  try {
    const std::string_view opdracht = argc > 1 ? argv[1] : "";
    if (opdracht == "qr" && argc == 3) {
      std::cout << qr_svg(argv[2]);
    } else if (opdracht == "lettertype" && argc == 2) {
      const auto inhoud = arabisch_lettertype().inhoud;
      std::cout.write(inhoud.data(), static_cast<std::streamsize>(inhoud.size()));
    } else if (opdracht == "namen" && argc == 2) {
      for (const auto& n : NAMEN()) std::cout << n.arabisch << '\n';
    } else {
      std::cerr << "gebruik: scherm_hulp qr TEKST | lettertype | namen\n";
      return 2;
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "scherm_hulp: " << e.what() << '\n';
    return 1;
  }
}
