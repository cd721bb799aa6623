#pragma once
// Routing and the endpoints: from a request's method and target to the
// answer's status, JSON body and caching, without any network. Every answer
// is {"success": true, "data": ...} or {"success": false, "error": "<reden>"};
// nothing a client sends gives a 500.
//   GET /api/v1/salaat?source=&lat=&lng=[&date=][&mosque=][&fajr_angle=&isha_angle=]
//   GET /api/v1/masaajid?q=
//   GET /api/v1/masaajid/{slug}
//   GET /healthz, GET /metrics
//   GET /api/v1/gebedstijden.ics?source=&lat=&lng=[&fajr_angle=&isha_angle=][&herinnering=]
// and for the members (dienst/paginas.h), HTML pages, feeds and files:
//   GET /, /moskee/{slug}[?maand=], /moskee/{slug}/scherm,
//   /moskee/{slug}/gebedstijden.ics[?herinnering=], /moskee/{slug}/{JJJJ}-{MM}.csv,
//   /static/{naam}
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dienst/moskee_bron.h"

namespace tervalo::dienst {

class Meting;

// What the endpoints need from outside; replaceable in tests.
struct Omgeving {
  const MoskeeBron* moskeeen = nullptr;
  // Seconds since the epoch, now (the real clock when empty).
  std::function<std::int64_t()> nu;
  // The metrics, for /metrics; none: /metrics is unknown.
  const Meting* meting = nullptr;
};

enum class Eindpunt {
  salaat, masaajid, masaajid_detail, healthz, metrics, overig,
  pagina, scherm, ics, csv, statisch
};
inline constexpr int AANTAL_EINDPUNTEN = 11;
const char* naam(Eindpunt e);

struct Antwoord {
  unsigned status = 200;
  std::string body;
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
};

// `als_niet` is the request's If-None-Match (empty: none).
Antwoord behandel(std::string_view methode, std::string_view doel, const Omgeving& omgeving,
                  std::string_view als_niet = {});

// A strong validator of a body: 64 bits of FNV-1a, quoted.
std::string etag_van(std::string_view body);

// The error answer of every other failure (the connection's own 4xx).
Antwoord fout_antwoord(unsigned status, std::string_view reden);

}  // namespace tervalo::dienst
