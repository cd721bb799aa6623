#pragma once
// What the service makes of a mosque for one day, kept: one entry per mosque
// (the reading of the mosque and the day it was made for; either changing
// makes it anew), the least recently used left out past `max` mosques.
// Look-up and insert are one step: requests that miss together wait for one
// making. Any thread. The calendar feeds and the screen's days use it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "rooster/rooster.h"

namespace tervalo::dienst {

template <class T>
class DagCache {
 public:
  explicit DagCache(std::size_t max = 512) : max_(max) {}
  DagCache(const DagCache&) = delete;
  DagCache& operator=(const DagCache&) = delete;

  // What `maak` makes of `m` on day `dag` (days since the epoch), made when
  // not at hand. What `maak` throws reaches the caller; the next call tries again.
  std::shared_ptr<const T> haal(const Moskee& m, std::int32_t dag, const std::function<T()>& maak) {
    std::shared_ptr<Plek> plek;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      auto it = plekken_.find(m.slug());
      if (it != plekken_.end() && it->second->dag == dag && it->second->moskee.zelfde_lezing(m)) {
        plek = it->second;
        volgorde_.splice(volgorde_.begin(), volgorde_, plek->in_volgorde);
      } else {
        // Another day or an older reading of this mosque is of no more use.
        if (it != plekken_.end()) {
          volgorde_.erase(it->second->in_volgorde);
          plekken_.erase(it);
        }
        while (plekken_.size() >= max_ && !volgorde_.empty()) {
          plekken_.erase(volgorde_.back());
          volgorde_.pop_back();
        }
        plek = std::make_shared<Plek>(m, dag);
        volgorde_.push_front(m.slug());
        plek->in_volgorde = volgorde_.begin();
        plekken_.emplace(m.slug(), plek);
      }
    }
    bool nieuw = false;
    std::call_once(plek->klaar, [&] {
      plek->waarde = std::make_shared<const T>(maak());
      nieuw = true;
    });
    (nieuw ? gemaakt_ : treffers_).fetch_add(1, std::memory_order_relaxed);
    return plek->waarde;
  }

  // Counters for /metrics and tests.
  std::uint64_t treffers() const { return treffers_.load(std::memory_order_relaxed); }
  std::uint64_t gemaakt() const { return gemaakt_.load(std::memory_order_relaxed); }
  std::size_t grootte() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return plekken_.size();
  }

 private:
  struct Plek {
    Plek(const Moskee& m, std::int32_t d) : moskee(m), dag(d) {}
    Moskee moskee;  // the reading it is made of (kept alive, so never mistaken for another)
    std::int32_t dag;
    std::once_flag klaar;
    std::shared_ptr<const T> waarde;
    std::list<std::string>::iterator in_volgorde;
  };
  const std::size_t max_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Plek>> plekken_;  // by slug
  std::list<std::string> volgorde_;  // slugs, the most recently used first
  std::atomic<std::uint64_t> treffers_{0};
  std::atomic<std::uint64_t> gemaakt_{0};
};

}  // namespace tervalo::dienst
