#pragma once
// The screen in the prayer hall (/moskee/{slug}/scherm) and the days it runs
// on (/moskee/{slug}/scherm.json). The page carries yesterday, today and
// tomorrow; its script asks every minute for the feed of the next
// SCHERM_DAGEN days (with its ETag, so a changed table or announcement is on
// the screen within a minute) and keeps it, so that the screen counts on
// without a network. Neither is served from a cache without asking
// (no-cache), behind a proxy too.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dienst/dag_cache.h"
#include "dienst/eindpunten.h"
#include "rooster/rooster.h"
#include "scherm/tijdlijn.h"

namespace tervalo::dienst {

inline constexpr int SCHERM_DAGEN = 400;

// A mosque's screen of one day, made once: the page's days (yesterday, today,
// tomorrow) and the feed's body with its ETag.
struct SchermGemaakt {
  std::vector<scherm::SchermDag> dagen;  // the page's three
  std::string dagen_json;                // those as the page carries them (escaped for its attribute)
  std::shared_ptr<const std::string> feed;
  std::string feed_etag;
};

// The screens made lately (dienst/dag_cache.h): a hall's minute poll is a look-up.
class SchermCache : public DagCache<SchermGemaakt> {
 public:
  using DagCache::DagCache;
};

// `adres` is the service's address as its members reach it ("https://tijden.example.nl"),
// for the QR code of the mosque's page; empty: no code.
// `schermen` may be null (made anew).
Antwoord scherm_pagina(const Moskee& m, std::int64_t nu, std::string_view adres, SchermCache* schermen = nullptr);

// The days from yesterday on (scherm/tijdlijn_json.h), with "mededelingen":
// [{"tekst": "…", "van": "YYYY-MM-DD", "tot": "YYYY-MM-DD"}].
Antwoord scherm_feed(const Moskee& m, std::int64_t nu, SchermCache* schermen = nullptr);

}  // namespace tervalo::dienst
