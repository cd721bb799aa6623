/*
 * Counts recent attempts per key and makes a key wait once its window is full. poging checks and
 * records under one lock, so two callers at the same moment cannot both take the last free place.
 * neem_terug later removes one recorded moment, and vergeet drops a whole key. A key stays in the
 * table only while it has moments, which maak_ruimte relies on.
 */
#include "beheer/remming.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace tervalo::beheer {

std::int64_t echte_klok() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Remming::Remming(Klok klok, RemInstellingen inst) : klok_(std::move(klok)), inst_(inst) {
  // A negative limit would turn into a huge one when cast to std::size_t below, and no key would
  // ever have to wait.
  if (inst_.max_pogingen < 1) throw std::invalid_argument("max_pogingen < 1");
}

// Old moments are dropped first, so the front is the oldest that still counts. With a limit of 5,
// a window of 900 and five moments from 1000 on, nu = 1300 gives 1000 + 900 - 1300 = 600; at 1900
// the first is dropped and the answer is 0.
std::int64_t Remming::wachttijd_bij(std::string_view sleutel, std::int64_t nu) {
  auto it = fouten_.find(std::string(sleutel));
  if (it == fouten_.end()) return 0;
  auto& f = it->second;
  while (!f.empty() && f.front() + inst_.venster <= nu) f.pop_front();
  if (f.empty()) {
    fouten_.erase(it);
    return 0;
  }
  if (f.size() < static_cast<std::size_t>(inst_.max_pogingen)) return 0;
  return std::max<std::int64_t>(1, f.front() + inst_.venster - nu);
}

void Remming::maak_ruimte(std::int64_t nu) {
  if (fouten_.size() < inst_.max_sleutels) return;
  // First whatever fell out of the window, then the keys whose last failure is oldest.
  std::erase_if(fouten_, [&](const auto& kv) { return kv.second.empty() || kv.second.back() + inst_.venster <= nu; });
  while (fouten_.size() >= inst_.max_sleutels && !fouten_.empty()) {
    auto oudste = std::min_element(fouten_.begin(), fouten_.end(),
                                   [](const auto& a, const auto& b) { return a.second.back() < b.second.back(); });
    fouten_.erase(oudste);
  }
}

std::int64_t Remming::poging(std::initializer_list<std::string_view> sleutels, std::int64_t& moment) {
  std::lock_guard slot(mutex_);
  const std::int64_t nu = klok_();
  std::int64_t wacht = 0;
  // Every key is checked before any is written, so a refused attempt is not recorded and does not
  // lengthen the wait.
  for (auto s : sleutels) wacht = std::max(wacht, wachttijd_bij(s, nu));
  if (wacht > 0) return wacht;
  moment = nu;
  for (auto s : sleutels) {
    auto it = fouten_.find(std::string(s));
    if (it == fouten_.end()) {
      // Must come before the emplace: it may erase entries, and the new key's deque is still
      // empty, while maak_ruimte calls back() on what it compares.
      maak_ruimte(nu);
      it = fouten_.emplace(std::string(s), std::deque<std::int64_t>{}).first;
    }
    it->second.push_back(nu);
    while (it->second.size() > static_cast<std::size_t>(inst_.max_pogingen)) it->second.pop_front();
  }
  return 0;
}

void Remming::neem_terug(std::string_view sleutel, std::int64_t moment) {
  std::lock_guard slot(mutex_);
  auto it = fouten_.find(std::string(sleutel));
  if (it == fouten_.end()) return;
  auto& f = it->second;
  // A reverse iterator's base() lies one element further on, so std::next(p).base() points at the
  // element found. One match is erased: another attempt in the same second stays counted.
  if (auto p = std::find(f.rbegin(), f.rend(), moment); p != f.rend()) f.erase(std::next(p).base());
  if (f.empty()) fouten_.erase(it);
}

void Remming::vergeet(std::string_view sleutel) {
  std::lock_guard slot(mutex_);
  fouten_.erase(std::string(sleutel));
}

std::int64_t Remming::wachttijd(std::string_view sleutel) {
  std::lock_guard slot(mutex_);
  return wachttijd_bij(sleutel, klok_());
}

std::size_t Remming::aantal_sleutels() {
  std::lock_guard slot(mutex_);
  return fouten_.size();
}

}  // namespace tervalo::beheer
