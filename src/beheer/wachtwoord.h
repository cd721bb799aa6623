#pragma once
// Passwords: libsodium's crypto_pwhash_str (Argon2id), and a gate that lets
// only a few hashes run at once, so that logins cannot take the machine's
// memory.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace tervalo::beheer {

// The shortest and longest password accepted for an account, in bytes.
inline constexpr std::size_t MIN_WACHTWOORD = 8;
inline constexpr std::size_t MAX_WACHTWOORD = 1024;

// The cost of one hash: Argon2id's passes and memory in bytes.
struct HashKosten {
  unsigned long long passen;
  std::size_t geheugen;
};
// libsodium's INTERACTIVE limits (2 passes, 64 MiB): what accounts get.
HashKosten interactief();
// libsodium's MIN limits: for tests only.
HashKosten minimaal();

// Initialises libsodium (once; any thread). Throws std::runtime_error when it cannot.
void sodium_gereed();

// A crypto_pwhash_str hash ("$argon2id$v=19$m=…,t=…,p=1$…$…") of the password.
// Throws std::runtime_error when there is no memory for it.
std::string maak_hash(std::string_view wachtwoord, const HashKosten& kosten);

// Whether the password matches the hash (crypto_pwhash_str_verify). False for
// a hash that is no valid one.
bool wachtwoord_klopt(const std::string& hash, std::string_view wachtwoord);

// Whether a text is a hash this program accepts from the accounts file:
// Argon2id, version 19, one lane, at most 256 MiB and 16 passes (so that a
// hash cannot make a login cost more), of plain printable ASCII.
bool geldige_hash(std::string_view hash);

// An empty text when the password may be used, else the Dutch reason
// (shorter than MIN_WACHTWOORD, longer than MAX_WACHTWOORD, a NUL byte).
std::string wachtwoord_fout(std::string_view wachtwoord);

// At most `plaatsen` holders at once; the others wait up to `max_wacht`.
// Any thread.
class HashPoort {
 public:
  HashPoort(int plaatsen, std::chrono::milliseconds max_wacht);
  // Takes a place, waiting up to max_wacht; false when none came free.
  bool neem();
  void geef();

  // Holds a place for its lifetime (when it got one).
  class Plaats {
   public:
    explicit Plaats(HashPoort& p) : poort_(p), gekregen_(p.neem()) {}
    ~Plaats() {
      if (gekregen_) poort_.geef();
    }
    explicit operator bool() const { return gekregen_; }
    Plaats(const Plaats&) = delete;
    Plaats& operator=(const Plaats&) = delete;

   private:
    HashPoort& poort_;
    bool gekregen_;
  };

 private:
  std::mutex mutex_;
  std::condition_variable vrij_;
  int vrije_;
  const std::chrono::milliseconds max_wacht_;
};

}  // namespace tervalo::beheer
