#include "scherm/qr.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace tervalo::scherm {
namespace {

constexpr int STILTE = 4;  // modules of the quiet zone on each side

struct QrWeg {
  void operator()(QRcode* q) const { QRcode_free(q); }
};

}  // namespace

std::string qr_svg(std::string_view tekst) {
  // the largest code holds 2,953 bytes (version 40, L); more never fits
  if (tekst.empty() || tekst.size() > 4096) throw std::invalid_argument("geen QR-code: leeg of te lang");
  std::unique_ptr<QRcode, QrWeg> code(QRcode_encodeData(static_cast<int>(tekst.size()),
                                                        reinterpret_cast<const unsigned char*>(tekst.data()), 0,
                                                        QR_ECLEVEL_M));
  if (!code) throw std::invalid_argument("geen QR-code: te lang");
  const int breedte = code->width;
  const std::string maat = std::to_string(breedte + 2 * STILTE);
  std::string pad;
  // each run of dark modules in a row as one rectangle
  for (int y = 0; y < breedte; ++y) {
    const unsigned char* rij = code->data + static_cast<std::ptrdiff_t>(y) * breedte;
    for (int x = 0; x < breedte;) {
      if (!(rij[x] & 1)) {
        ++x;
        continue;
      }
      int eind = x;
      while (eind < breedte && (rij[eind] & 1)) ++eind;
      pad += "M" + std::to_string(x + STILTE) + " " + std::to_string(y + STILTE) + "h" + std::to_string(eind - x) +
             "v1h-" + std::to_string(eind - x) + "z";
      x = eind;
    }
  }
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + maat + " " + maat +
         "\" shape-rendering=\"crispEdges\"><rect width=\"" + maat + "\" height=\"" + maat +
         "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + pad + "\"/></svg>\n";
}

}  // namespace tervalo::scherm
