#pragma once
// Sessions of the back office, kept on the server: a random 256-bit id in a
// cookie, and per session the account, when it began and was last used, and
// the form token its changing requests must carry. An idle session ends after
// 30 minutes, any session after 12 hours; logging out ends it at once.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "beheer/gebruikers.h"
#include "beheer/remming.h"

namespace tervalo::beheer {

// The cookie's name, and the form field that carries the form token.
inline constexpr std::string_view KOEKJE = "tervalo_beheer";
inline constexpr std::string_view FORMTOKEN_VELD = "formtoken";

// 32 random bytes (randombytes_buf) as 64 lower-case hexadecimal digits.
std::string nieuw_token();

// Whether two tokens are equal, in time independent of where they differ (sodium_memcmp).
bool tokens_gelijk(std::string_view a, std::string_view b);

struct Sessie {
  std::string account;
  std::int64_t begonnen = 0;
  std::int64_t laatst = 0;
  std::string formtoken;
  std::string kenmerk;  // a hash of the account's password hash at the login
};

struct SessieInstellingen {
  std::int64_t stil = 30 * 60;        // idle end, seconds
  std::int64_t hard = 12 * 60 * 60;   // end after the start, seconds
  std::size_t max_sessies = 10000;    // beyond: the longest idle ones end
};

// Any thread. The store keeps no id itself, only its BLAKE2b hash.
class Sessies {
 public:
  explicit Sessies(Klok klok, SessieInstellingen inst = {});

  // A new session for the account (a login); gives its id. The session of
  // `vorige` (the id the browser still had), if any, ends. `wachtwoordhash`:
  // the account's hash at the login (see account_van).
  std::string begin(std::string_view account, std::string_view vorige = {}, std::string_view wachtwoordhash = {});
  // The session of that id, its last use set to now; nothing for an unknown
  // id or one that ended (idle too long, too old: then it is removed).
  std::optional<Sessie> gebruik(std::string_view id);
  // Ends the session (logging out); nothing happens for an unknown id.
  void beeindig(std::string_view id);
  // Ends every session of the account (removed, or its password changed).
  void beeindig_account(std::string_view account);
  std::size_t aantal();

 private:
  struct Opgeslagen {
    Sessie sessie;
    std::string sleutel;  // hash of the id
  };
  bool verlopen(const Sessie& s, std::int64_t nu) const;
  void maak_ruimte(std::int64_t nu);  // with mutex_ held

  Klok klok_;
  const SessieInstellingen inst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Opgeslagen> sessies_;  // by hash of the id
};

// The session's account as the accounts file holds it now: null when it was
// removed or its password changed since the login (end the session then).
// Its mosques are read from the file at each request: a change of them
// counts at once.
const Gebruiker* account_van(const Sessie& sessie, const Gebruikers& gebruikers);

// Whether the form's token is the session's (constant time). False when either is empty.
bool formtoken_klopt(const Sessie& sessie, std::string_view gegeven);

// The Set-Cookie value that gives the browser the session id:
// "tervalo_beheer=ID; Path=/beheer; HttpOnly; SameSite=Strict" and "; Secure"
// when the request came over TLS (via_tls).
std::string sessie_koekje(std::string_view id, bool veilig);
// The Set-Cookie value that removes it (logging out, an ended session).
std::string weg_koekje(bool veilig);
// The session id from a request's Cookie header (the first tervalo_beheer
// cookie of the right form: 64 hexadecimal digits); empty when none.
std::string id_uit_koekjes(std::string_view cookie);

}  // namespace tervalo::beheer
