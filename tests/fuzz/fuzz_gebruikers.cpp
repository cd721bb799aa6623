// Bibliotheken: tervalo_beheer
// The accounts file on any bytes: never a crash, every account it gives
// keeps the rules, and what it gives writes back to the same accounts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "beheer/gebruikers.h"
#include "beheer/wachtwoord.h"

using namespace tervalo::beheer;

namespace {

void eis(bool voorwaarde) {
  if (!voorwaarde) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view tekst(reinterpret_cast<const char*>(data), size);
  const Gebruikers g = lees_gebruikers(tekst);
  for (const auto& a : g.lijst) {
    eis(naam_fout(a.naam).empty());
    eis(geldige_hash(a.hash));
    eis(!a.moskeeen.empty());
    eis(g.vind(a.naam) == &a);
  }
  const Gebruikers terug = lees_gebruikers(gebruikers_tekst(g.lijst));
  eis(terug.problemen.empty());
  eis(terug.lijst.size() == g.lijst.size());
  for (size_t i = 0; i < g.lijst.size(); ++i) {
    eis(terug.lijst[i].naam == g.lijst[i].naam);
    eis(terug.lijst[i].moskeeen == g.lijst[i].moskeeen);
    eis(terug.lijst[i].hash == g.lijst[i].hash);
  }
  // The typed login name: normalising twice changes nothing.
  eis(gewone_naam(gewone_naam(tekst)) == gewone_naam(tekst));
  return 0;
}
