#pragma once
// The service's answers without any network: from a request's method and
// target to the answer's status, body, type and caching. The routes are one
// table (dienst/eindpunten.cpp): a path pattern, its endpoint, whether its errors
// are pages or JSON, and its handler. The API answers {"success": true,
// "data": ...} or {"success": false, "error": "<reden>"}; the members' pages
// answer their errors as Dutch pages. Nothing a client sends gives a 500.
// GET and HEAD (the same answer without its body) are the only methods.
//   /api/v1/salaat?source=&lat=&lng=[&date=][&mosque=][&fajr_angle=&isha_angle=]
//   /api/v1/masaajid?q=, /api/v1/masaajid/{slug}, /healthz, /metrics
//   /api/v1/gebedstijden.ics?source=&lat=&lng=[&fajr_angle=&isha_angle=][&herinnering=]
//   /, /moskee/{slug}[?maand=], /moskee/{slug}/scherm, /moskee/{slug}/scherm.json,
//   /moskee/{slug}/gebedstijden.ics[?herinnering=], /moskee/{slug}/{JJJJ}-{MM}.csv,
//   /static/{naam}
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dienst/voorraad_draad.h"

namespace tervalo::dienst {

class Meting;
class FeedCache;
class SchermCache;

// What the endpoints need from outside; replaceable in tests.
struct Omgeving {
  const VoorraadDraad* moskeeen = nullptr;
  // Seconds since the epoch, now (the real clock when empty).
  std::function<std::int64_t()> nu;
  // The metrics, for /metrics; none: /metrics is unknown.
  const Meting* meting = nullptr;
  // The mosques' feeds made lately; none: every feed is made anew.
  FeedCache* feeds = nullptr;
  // The screens' days made lately; none: made anew at every request.
  SchermCache* schermen = nullptr;
  // Where the members reach the service ("https://tijden.example.nl"); empty:
  // the request's Host, over https when the service does TLS itself.
  std::string url;
  bool tls = false;
};

// What an answer is counted under in the metrics. `overig`: no route.
enum class Eindpunt : std::uint8_t {
  salaat, masaajid, masaajid_detail, healthz, metrics, pagina, scherm, ics, csv, statisch, overig,
  aantal_  // not an endpoint: their number
};
inline constexpr std::size_t AANTAL_EINDPUNTEN = static_cast<std::size_t>(Eindpunt::aantal_);
const char* naam(Eindpunt e);

struct Antwoord {
  unsigned status = 200;
  std::string body;
  // A body shared with a cache, in place of `body` when set (never copied).
  std::shared_ptr<const std::string> gedeeld;
  std::string content_type = "application/json; charset=utf-8";
  // Cache-Control header; empty: none.
  std::string cache;
  Eindpunt eindpunt = Eindpunt::overig;
  // Extra header "Allow" for 405.
  bool alleen_get = false;
  // Further headers, in their order (the pages' Content-Security-Policy, …).
  std::vector<std::pair<std::string, std::string>> koppen;
  // An ETag of the body goes with a 200, and If-None-Match is answered 304.
  bool etag = false;
  // That ETag when already known (a cached body); empty: computed from the body.
  std::string etag_waarde;

  std::string_view inhoud() const { return gedeeld ? std::string_view(*gedeeld) : std::string_view(body); }
};

// `als_niet` is the request's If-None-Match (empty: none), `host` its Host.
// A HEAD is answered as a GET; leaving out the body is the connection's part.
Antwoord behandel(std::string_view methode, std::string_view doel, const Omgeving& omgeving,
                  std::string_view als_niet = {}, std::string_view host = {});

// A strong validator of a body: 64 bits of FNV-1a, quoted.
std::string etag_van(std::string_view body);

// The JSON error answer (the API's, and the connection's own 4xx).
Antwoord fout_antwoord(unsigned status, std::string_view reden);

}  // namespace tervalo::dienst
