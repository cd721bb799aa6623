/*
 * Keeps logins in memory and reads and writes the cookie that refers to them. begin hands out a
 * random id but stores the session under the id's hash, so gebruik and beeindig hash the id they
 * are given before looking it up. A request's id passes from id_uit_koekjes to gebruik, which
 * returns a copy of the session; account_van and formtoken_klopt then work on that copy without
 * the lock. The map and its sessions are touched only with mutex_ held.
 */
#include "beheer/sessies.h"

#include <sodium.h>

#include <algorithm>
#include <array>

#include "beheer/wachtwoord.h"

namespace tervalo::beheer {

namespace {

constexpr std::size_t TOKEN_BYTES = 32;

std::string hex(const unsigned char* data, std::size_t n) {
  // sodium_bin2hex also writes a closing NUL, so the buffer has one byte more than the digits;
  // pop_back takes it off again.
  std::string uit(n * 2 + 1, '\0');
  sodium_bin2hex(uit.data(), uit.size(), data, n);
  uit.pop_back();
  return uit;
}

// Upper-case digits are refused too: hex writes lower case, and the same id in other letters would
// hash to another key.
bool is_token(std::string_view t) {
  return t.size() == TOKEN_BYTES * 2 &&
         std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string sleutel_van(std::string_view id) {
  std::array<unsigned char, crypto_generichash_BYTES> h{};
  crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(id.data()), id.size(), nullptr, 0);
  // The hash is raw bytes that may include NUL, so the string is built with an explicit length.
  return std::string(reinterpret_cast<const char*>(h.data()), h.size());
}

}  // namespace

std::string nieuw_token() {
  sodium_gereed();
  std::array<unsigned char, TOKEN_BYTES> b{};
  randombytes_buf(b.data(), b.size());
  return hex(b.data(), b.size());
}

bool tokens_gelijk(std::string_view a, std::string_view b) {
  // sodium_memcmp takes a single length for both sides, so unequal sizes must be turned away
  // first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

Sessies::Sessies(Klok klok, SessieInstellingen inst) : klok_(std::move(klok)), inst_(inst) { sodium_gereed(); }

// Both limits are inclusive. With stil = 1800, a session last used at 1000 still works at 2799 and
// has ended at 2800; hard counts from the start, however busy the session is.
bool Sessies::verlopen(const Sessie& s, std::int64_t nu) const {
  return nu - s.laatst >= inst_.stil || nu - s.begonnen >= inst_.hard;
}

void Sessies::maak_ruimte(std::int64_t nu) {
  if (sessies_.size() < inst_.max_sessies) return;
  std::erase_if(sessies_, [&](const auto& kv) { return verlopen(kv.second.sessie, nu); });
  // Reached with sessions left only when sweeping out the expired ones was not enough. It stops
  // one below the maximum, leaving a place for the session begin is about to add.
  while (!sessies_.empty() && sessies_.size() >= inst_.max_sessies) {
    auto stilste = std::min_element(sessies_.begin(), sessies_.end(), [](const auto& a, const auto& b) {
      return a.second.sessie.laatst < b.second.sessie.laatst;
    });
    sessies_.erase(stilste);
  }
}

std::string Sessies::begin(std::string_view account, std::string_view vorige, std::string_view wachtwoordhash) {
  std::string id = nieuw_token();
  Opgeslagen o;
  o.sessie.account = std::string(account);
  o.sessie.kenmerk = sleutel_van(wachtwoordhash);
  o.sessie.formtoken = nieuw_token();
  o.sleutel = sleutel_van(id);
  std::lock_guard slot(mutex_);
  const std::int64_t nu = klok_();
  o.sessie.begonnen = o.sessie.laatst = nu;
  // Done before maak_ruimte, so that the place of the replaced session is free and no other
  // session has to end for it.
  if (is_token(vorige)) sessies_.erase(sleutel_van(vorige));
  maak_ruimte(nu);
  // A separate copy for the map's key, because o itself is moved into the same emplace call.
  std::string sleutel = o.sleutel;
  sessies_.emplace(std::move(sleutel), std::move(o));
  return id;
}

std::optional<Sessie> Sessies::gebruik(std::string_view id) {
  if (!is_token(id)) return std::nullopt;
  const std::string sleutel = sleutel_van(id);
  std::lock_guard slot(mutex_);
  auto it = sessies_.find(sleutel);
  if (it == sessies_.end() || !tokens_gelijk(it->second.sleutel, sleutel)) return std::nullopt;
  const std::int64_t nu = klok_();
  if (verlopen(it->second.sessie, nu)) {
    sessies_.erase(it);
    return std::nullopt;
  }
  // Only laatst moves on; begonnen stays, or the hard limit would never be reached by a session in
  // steady use.
  it->second.sessie.laatst = nu;
  return it->second.sessie;
}

void Sessies::beeindig(std::string_view id) {
  if (!is_token(id)) return;
  const std::string sleutel = sleutel_van(id);
  std::lock_guard slot(mutex_);
  sessies_.erase(sleutel);
}

void Sessies::beeindig_account(std::string_view account) {
  std::lock_guard slot(mutex_);
  // The map is ordered by id hash, not by account, so this walks through all sessions.
  std::erase_if(sessies_, [&](const auto& kv) { return kv.second.sessie.account == account; });
}

std::size_t Sessies::aantal() {
  std::lock_guard slot(mutex_);
  return sessies_.size();
}

const Gebruiker* account_van(const Sessie& sessie, const Gebruikers& gebruikers) {
  const Gebruiker* g = gebruikers.vind(sessie.account);
  // kenmerk was made at the login from the password hash of that time. A new hash in the accounts
  // data gives another value here, which ends the old logins without a list of them.
  if (!g || !tokens_gelijk(sleutel_van(g->hash), sessie.kenmerk)) return nullptr;
  return g;
}

bool formtoken_klopt(const Sessie& sessie, std::string_view gegeven) {
  return !sessie.formtoken.empty() && !gegeven.empty() && tokens_gelijk(sessie.formtoken, gegeven);
}

std::string sessie_koekje(std::string_view id, bool veilig) {
  return std::string(KOEKJE) + "=" + std::string(id) + "; Path=/beheer; HttpOnly; SameSite=Strict" +
         (veilig ? "; Secure" : "");
}

std::string weg_koekje(bool veilig) {
  // Path must be the same as in sessie_koekje: a browser replaces a cookie only when name and path
  // match.
  return std::string(KOEKJE) + "=; Path=/beheer; Max-Age=0; HttpOnly; SameSite=Strict" + (veilig ? "; Secure" : "");
}

std::string id_uit_koekjes(std::string_view cookie) {
  while (!cookie.empty()) {
    const size_t puntkomma = cookie.find(';');
    std::string_view paar = cookie.substr(0, puntkomma);
    // Moves past this pair before any continue, so the loop always ends; without a semicolon the
    // rest is the last pair.
    cookie.remove_prefix(puntkomma == std::string_view::npos ? cookie.size() : puntkomma + 1);
    while (!paar.empty() && (paar.front() == ' ' || paar.front() == '\t')) paar.remove_prefix(1);
    while (!paar.empty() && (paar.back() == ' ' || paar.back() == '\t')) paar.remove_suffix(1);
    const size_t is = paar.find('=');
    if (is == std::string_view::npos || paar.substr(0, is) != KOEKJE) continue;
    std::string_view waarde = paar.substr(is + 1);
    // A cookie of the right name but the wrong form is passed over, and a later one can still be
    // found.
    if (is_token(waarde)) return std::string(waarde);
  }
  return {};
}

}  // namespace tervalo::beheer
