#pragma once
// The calendar feeds: a mosque's (from 7 days back to the end of its table,
// at most a year ahead) and a place's computed one (60 days), and the cache
// of the mosques' feeds.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "dienst/eindpunten.h"
#include "dienst/ics.h"
#include "dienst/vraag.h"

namespace tervalo::dienst {

// A mosque's feed of one day, made once: the events without alarms (the
// reminder of a request is added to a copy), and its ETag.
struct GemaakteFeed {
  IcsOpgemaakt ics;
  std::uint64_t hash = 0;  // of the text without alarms
};

// The feeds of the mosques made lately: one per mosque (the reading of the
// mosque and the day it was made for; either changing makes it anew), the
// least recently used left out past `max` mosques. Look-up and insert are
// one step: requests that miss together wait for one making. Any thread.
class FeedCache {
 public:
  explicit FeedCache(std::size_t max = 512) : max_(max) {}
  FeedCache(const FeedCache&) = delete;
  FeedCache& operator=(const FeedCache&) = delete;

  // The feed of `m` on day `dag` (days since the epoch), made by `maak` when
  // not at hand. What `maak` throws reaches the caller; the next call tries again.
  std::shared_ptr<const GemaakteFeed> haal(const Moskee& m, std::int32_t dag,
                                           const std::function<GemaakteFeed()>& maak);

  // Counters for /metrics and tests.
  std::uint64_t treffers() const { return treffers_.load(std::memory_order_relaxed); }
  std::uint64_t gemaakt() const { return gemaakt_.load(std::memory_order_relaxed); }
  std::size_t grootte() const;

 private:
  struct Plek {
    Plek(const Moskee& m, std::int32_t d) : moskee(m), dag(d) {}
    Moskee moskee;  // the reading it is made of (kept alive, so never mistaken for another)
    std::int32_t dag;
    std::once_flag klaar;
    std::shared_ptr<const GemaakteFeed> feed;
    std::list<std::string>::iterator in_volgorde;
  };
  const std::size_t max_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<Plek>> plekken_;  // by slug
  std::list<std::string> volgorde_;  // slugs, the most recently used first
  std::atomic<std::uint64_t> treffers_{0};
  std::atomic<std::uint64_t> gemaakt_{0};
};

// ?herinnering=N: minutes before each event (0 to 1440); -1 when absent;
// nothing when the value is not such a number.
std::optional<int> lees_herinnering(const Vraag& v);

// An answer of the feed's type, cacheable `max_age` seconds, with its ETag.
Antwoord ics_antwoord(std::string tekst, Eindpunt e, std::int64_t max_age);

// /moskee/{slug}/gebedstijden.ics; `feeds` may be null (made anew).
Antwoord moskee_ics(const Moskee& m, const Vraag& v, std::int64_t nu, FeedCache* feeds);

// /api/v1/gebedstijden.ics: a computed source's five prayers for 60 days
// from today, in the place's zone.
Antwoord plaats_ics(const Vraag& v, std::int64_t nu);

}  // namespace tervalo::dienst
