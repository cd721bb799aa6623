/*
 * Handles one login in a fixed order: normalise the name, register the attempt with the throttle,
 * obtain a place for hashing, compare the password. The attempt is registered before its outcome
 * is known, so a busy gate and a success take it back by its `moment`, while a wrong password
 * leaves it standing.
 */
#include "beheer/aanmelden.h"

#include "beheer/herkomst.h"
#include "beheer/sessies.h"

namespace tervalo::beheer {

std::string account_sleutel(std::string_view naam) { return "account:" + std::string(naam); }

Aanmelding::Aanmelding(Bron gebruikers, Klok klok, AanmeldInstellingen inst)
    : gebruikers_(std::move(gebruikers)),
      remming_(std::move(klok), inst.remming),
      poort_(inst.gelijktijdig, inst.max_wacht),
      dummy_(maak_hash(nieuw_token(), inst.kosten)) {}

Aanmeldresultaat Aanmelding::probeer(std::string_view getypt, std::string_view wachtwoord, std::string_view klant) {
  Aanmeldresultaat r;
  r.naam = gewone_naam(getypt);
  // Names no account may have are throttled under one key, so that junk
  // cannot fill the table with keys of its own.
  const std::string account = account_sleutel(naam_fout(r.naam).empty() ? r.naam : std::string("?"));
  const std::string adres = klant_sleutel(klant);
  std::int64_t moment = 0;
  if (const std::int64_t wacht = remming_.poging({account, adres}, moment); wacht > 0) {
    r.uitkomst = Uitkomst::geremd;
    r.opnieuw_na = wacht;
    return r;
  }
  HashPoort::Plaats plaats(poort_);
  if (!plaats) {
    remming_.neem_terug(account, moment);
    remming_.neem_terug(adres, moment);
    r.uitkomst = Uitkomst::bezig;
    r.opnieuw_na = 5;
    return r;
  }
  const auto gebruikers = gebruikers_();
  const Gebruiker* g = gebruikers ? gebruikers->vind(r.naam) : nullptr;
  // A longer password is hashed by its first MAX_WACHTWOORD bytes, at the usual cost, but is
  // refused even if those bytes match.
  const bool lengte_goed = wachtwoord.size() <= MAX_WACHTWOORD;
  // Always one hash, whether the account exists or not.
  const bool klopt = wachtwoord_klopt(g ? g->hash : dummy_, wachtwoord.substr(0, MAX_WACHTWOORD));
  if (g && klopt && lengte_goed) {
    // Success clears the account's key, but for the address it withdraws this one attempt, so
    // earlier failures from there still count.
    remming_.vergeet(account);
    remming_.neem_terug(adres, moment);
    r.uitkomst = Uitkomst::gelukt;
    r.wachtwoordhash = g->hash;
    return r;
  }
  r.uitkomst = Uitkomst::fout;
  return r;
}

}  // namespace tervalo::beheer
