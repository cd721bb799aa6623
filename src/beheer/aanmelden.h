#pragma once
// The login check: throttling first (per account and per client address),
// then the password against the account's hash, with at most a few hashes at
// once. An unknown name costs a hash as a known one does (a dummy hash made
// once), is throttled the same way and fails the same way, so the answer never
// tells whether an account exists. Blocks for the length of a hash: call it
// on a thread that may wait, not on an event loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "beheer/gebruikers.h"
#include "beheer/remming.h"
#include "beheer/wachtwoord.h"

namespace tervalo::beheer {

enum class Uitkomst {
  gelukt,  // the account (its normalised name in `naam`)
  fout,    // wrong name or password: 401 and the same page either way
  geremd,  // too many failures: 429 with Retry-After: opnieuw_na
  bezig,   // no hash came free in time: 503 with Retry-After: opnieuw_na
};

struct Aanmeldresultaat {
  Uitkomst uitkomst = Uitkomst::fout;
  std::string naam;
  std::int64_t opnieuw_na = 0;  // seconds
  std::string wachtwoordhash;   // gelukt: the hash the password matched (for Sessies::begin)
};

struct AanmeldInstellingen {
  HashKosten kosten = interactief();  // of the dummy hash; tests use minimaal()
  int gelijktijdig = 2;               // hashes at once
  std::chrono::milliseconds max_wacht{5000};  // for a free place
  RemInstellingen remming;
};

// Any thread.
class Aanmelding {
 public:
  using Bron = std::function<std::shared_ptr<const Gebruikers>()>;
  Aanmelding(Bron gebruikers, Klok klok, AanmeldInstellingen inst = {});

  // A login with the typed name and password from the client address
  // (klant_adres). The name is taken as gewone_naam makes it.
  Aanmeldresultaat probeer(std::string_view naam, std::string_view wachtwoord, std::string_view klant);

  Remming& remming() { return remming_; }
  HashPoort& poort() { return poort_; }

 private:
  Bron gebruikers_;
  Remming remming_;
  HashPoort poort_;
  const std::string dummy_;
};

// The throttling key of an account name.
std::string account_sleutel(std::string_view naam);

}  // namespace tervalo::beheer
