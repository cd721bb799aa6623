// Bibliotheken: tervalo_beheer
// The form parsers and the request headers the back office reads, on any
// bytes. The input: the Content-Type, a line break, then the body. Checks
// what a parsed form promises: the limits held, every text UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "beheer/formulier.h"
#include "beheer/herkomst.h"
#include "beheer/sessies.h"

using namespace tervalo::beheer;

namespace {

void eis(bool voorwaarde) {
  if (!voorwaarde) std::abort();
}

void controleer(const FormUitkomst& u, const FormGrenzen& g) {
  if (u.fout != FormFout::geen) {
    eis(!u.reden.empty() && u.status() >= 400 && u.status() < 500);
    return;
  }
  eis(u.formulier.velden.size() <= g.max_velden);
  for (const auto& v : u.formulier.velden) {
    eis(!v.naam.empty() && v.naam.size() <= g.max_naam && is_utf8(v.naam));
    if (v.bestand) {
      eis(v.waarde.size() <= g.max_bestand);
      eis(v.bestandsnaam.find_first_of("/\\") == std::string::npos);
    } else {
      eis(v.waarde.size() <= g.max_tekst && is_utf8(v.waarde));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view invoer(reinterpret_cast<const char*>(data), size);
  const size_t regel = invoer.find('\n');
  const std::string_view soort = regel == std::string_view::npos ? std::string_view() : invoer.substr(0, regel);
  const std::string_view lichaam = regel == std::string_view::npos ? invoer : invoer.substr(regel + 1);

  const FormGrenzen gewoon;
  controleer(lees_formulier(soort, lichaam, gewoon), gewoon);
  controleer(lees_urlencoded(lichaam, gewoon), gewoon);
  // Small limits, so that every limit is met on small inputs.
  FormGrenzen klein;
  klein.max_bestand = 64;
  klein.max_tekst = 16;
  klein.max_velden = 3;
  klein.max_naam = 8;
  klein.max_kopregels = 2;
  klein.max_kopregel = 48;
  controleer(lees_multipart(soort, lichaam, klein), klein);

  // The headers: an origin is empty or of the one form; an id from cookies is a token.
  const std::string oorsprong = oorsprong_van(invoer);
  eis(oorsprong.empty() || oorsprong.rfind("http://", 0) == 0 || oorsprong.rfind("https://", 0) == 0);
  eis(oorsprong.empty() || oorsprong_van(oorsprong) == oorsprong);
  const std::string eigen = eigen_oorsprong(soort, size % 2 == 0);
  eis(eigen.empty() || oorsprong_van(eigen) == eigen);
  const std::string id = id_uit_koekjes(invoer);
  eis(id.empty() || id.size() == 64);
  const Vertrouwd proxy{{"127.0.0.1"}};
  const std::string adres = klant_adres("127.0.0.1", lichaam, proxy);
  eis(!adres.empty() && gewoon_adres(adres) == adres);
  (void)klant_sleutel(soort);
  return 0;
}
