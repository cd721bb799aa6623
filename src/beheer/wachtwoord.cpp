/*
 * Makes and checks password hashes with libsodium, and limits how many callers work at once. The
 * functions that hash or verify call sodium_gereed first, so callers need no set-up of their own.
 * HashPoort is a counter of free places under a mutex; it does not hash anything itself, so a
 * caller must take a place around the hashing.
 */
#include "beheer/wachtwoord.h"

#include <sodium.h>

#include <stdexcept>

namespace tervalo::beheer {

HashKosten interactief() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashKosten minimaal() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

void sodium_gereed() {
  // sodium_init gives 1 when it was already initialised, so only a negative result is a failure
  // and repeated calls are fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium kan niet starten");
}

std::string maak_hash(std::string_view wachtwoord, const HashKosten& kosten) {
  sodium_gereed();
  char uit[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(uit, wachtwoord.data(), wachtwoord.size(), kosten.passen, kosten.geheugen) != 0)
    throw std::runtime_error("te weinig geheugen om het wachtwoord te versleutelen");
  return uit;
}

bool wachtwoord_klopt(const std::string& hash, std::string_view wachtwoord) {
  sodium_gereed();
  // Verifying takes the passes and memory written in the hash itself, so their bounds must be
  // checked before that work starts.
  if (!geldige_hash(hash)) return false;
  return crypto_pwhash_str_verify(hash.c_str(), wachtwoord.data(), wachtwoord.size()) == 0;
}

namespace {

// Digits at the front of `t` as a number (at most 9 of them); false when none.
bool getal(std::string_view& t, unsigned long& uit) {
  size_t n = 0;
  uit = 0;
  while (n < t.size() && n < 10 && t[n] >= '0' && t[n] <= '9') uit = uit * 10 + static_cast<unsigned long>(t[n++] - '0');
  // The loop reads up to ten digits just to notice that there are too many; nine always fit in an
  // unsigned long. A leading zero is refused, but "0" alone is a number.
  if (n == 0 || n == 10 || (n > 1 && t[0] == '0')) return false;
  t.remove_prefix(n);
  return true;
}

bool voorvoegsel(std::string_view& t, std::string_view v) {
  if (t.substr(0, v.size()) != v) return false;
  t.remove_prefix(v.size());
  return true;
}

bool base64_deel(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return false;
  return true;
}

}  // namespace

bool geldige_hash(std::string_view h) {
  // crypto_pwhash_STRBYTES includes the closing NUL, so the text itself must be shorter.
  if (h.size() >= crypto_pwhash_STRBYTES) return false;
  unsigned long m = 0, t = 0;
  if (!voorvoegsel(h, "$argon2id$v=19$m=") || !getal(h, m) || !voorvoegsel(h, ",t=") || !getal(h, t) ||
      !voorvoegsel(h, ",p=1$"))
    return false;
  // m is in KiB: 256 * 1024 is 256 MiB, and the 64 MiB of interactief appears as m=65536.
  if (m < 8 || m > 256ul * 1024 || t < 1 || t > 16) return false;
  const size_t dollar = h.find('$');
  if (dollar == std::string_view::npos) return false;
  // Salt and hash are split at the first dollar sign; a further one fails in base64_deel, as does
  // "=" padding.
  return base64_deel(h.substr(0, dollar)) && base64_deel(h.substr(dollar + 1));
}

std::string wachtwoord_fout(std::string_view w) {
  if (w.size() < MIN_WACHTWOORD)
    return "het wachtwoord is korter dan " + std::to_string(MIN_WACHTWOORD) + " tekens";
  if (w.size() > MAX_WACHTWOORD)
    return "het wachtwoord is langer dan " + std::to_string(MAX_WACHTWOORD) + " tekens";
  if (w.find('\0') != std::string_view::npos) return "het wachtwoord bevat een NUL-teken";
  return {};
}

// At least one place, or neem could never succeed.
HashPoort::HashPoort(int plaatsen, std::chrono::milliseconds max_wacht)
    : vrije_(plaatsen > 0 ? plaatsen : 1), max_wacht_(max_wacht) {}

bool HashPoort::neem() {
  std::unique_lock slot(mutex_);
  // The condition is tested again after each wake-up, so a spurious one takes no place. After
  // false the count is unchanged, and geef must not be called.
  if (!vrij_.wait_for(slot, max_wacht_, [&] { return vrije_ > 0; })) return false;
  --vrije_;
  return true;
}

void HashPoort::geef() {
  {
    std::lock_guard slot(mutex_);
    ++vrije_;
  }
  vrij_.notify_one();
}

}  // namespace tervalo::beheer
