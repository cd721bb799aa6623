#pragma once
// The calendar feeds: a mosque's (from 7 days back to the end of its table,
// at most a year ahead) and a place's computed one (60 days), and the cache
// of the mosques' feeds.
#include <cstdint>
#include <optional>
#include <string>

#include "dienst/dag_cache.h"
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

// The feeds of the mosques made lately (dienst/dag_cache.h).
class FeedCache : public DagCache<GemaakteFeed> {
 public:
  using DagCache::DagCache;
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
