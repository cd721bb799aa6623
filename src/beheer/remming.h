#pragma once
// Login throttling: after `max_pogingen` failed logins under one key (an
// account, a client address) within a sliding window, further attempts wait
// until the oldest of those falls out of the window. The table is bounded.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tervalo::beheer {

// A clock of whole seconds since the epoch (tests give their own).
using Klok = std::function<std::int64_t()>;
// The real one.
std::int64_t echte_klok();

struct RemInstellingen {
  int max_pogingen = 5;
  std::int64_t venster = 15 * 60;    // seconds
  std::size_t max_sleutels = 10000;  // keys kept at most
};

// Any thread.
class Remming {
 public:
  explicit Remming(Klok klok, RemInstellingen inst = {});

  // An attempt under all these keys: when any of them already holds
  // max_pogingen failures within the window, nothing is recorded and the
  // seconds until all allow an attempt are given (at least 1). Otherwise the
  // attempt is recorded under each key as a failure (so that attempts running
  // at once count too), `moment` is set to it, and 0 is given.
  std::int64_t poging(std::initializer_list<std::string_view> sleutels, std::int64_t& moment);
  // Takes back the attempt recorded at `moment` under that key (it was no failure).
  void neem_terug(std::string_view sleutel, std::int64_t moment);
  // Forgets a key's failures (its account logged in).
  void vergeet(std::string_view sleutel);
  // Seconds until that key allows an attempt; 0 now.
  std::int64_t wachttijd(std::string_view sleutel);
  std::size_t aantal_sleutels();

 private:
  std::int64_t wachttijd_bij(std::string_view sleutel, std::int64_t nu);  // with mutex_ held
  void maak_ruimte(std::int64_t nu);                                      // with mutex_ held

  Klok klok_;
  const RemInstellingen inst_;
  std::mutex mutex_;
  // Per key the moments of its last failures (at most max_pogingen), oldest first.
  std::unordered_map<std::string, std::deque<std::int64_t>> fouten_;
};

}  // namespace tervalo::beheer
