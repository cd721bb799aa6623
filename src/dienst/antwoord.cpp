/*
 * Builds the answers' common parts: a JSON envelope around data or a reason, the caching text, and
 * the ETag with its comparison. A success carries the cache text its caller chose; a failure is
 * always marked no-store.
 */
#include "dienst/antwoord.h"

#include <algorithm>

#include "dienst/kalender.h"

namespace tervalo::dienst {

std::string max_age(std::int64_t n) { return "public, max-age=" + std::to_string(std::max<std::int64_t>(n, 0)); }

Antwoord gelukt(Json data, Eindpunt e, std::string cache) {
  Antwoord a;
  a.eindpunt = e;
  a.cache = std::move(cache);
  Json j = Json::object();
  j["success"] = true;
  j["data"] = std::move(data);
  // With the default handler dump throws on invalid UTF-8; replace writes a substitute character
  // instead, so odd text in the data still gives an answer.
  a.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

// Leaves the endpoint at its default; mislukt adds it for callers that know theirs.
Antwoord fout_antwoord(unsigned status, std::string_view reden) {
  Antwoord a;
  a.status = status;
  a.cache = GEEN_OPSLAG;
  Json j = Json::object();
  j["success"] = false;
  j["error"] = std::string(reden);
  a.body = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  return a;
}

Antwoord mislukt(unsigned status, std::string_view reden, Eindpunt e) {
  Antwoord a = fout_antwoord(status, reden);
  a.eindpunt = e;
  return a;
}

std::string etag_van(std::string_view body) { return "\"" + hex16(fnv1a(body)) + "\""; }

// Takes the list one comma at a time, trims blanks and drops a weak mark, so W/"a", "b" matches
// both "a" and "b". The quotes take part in the comparison, so etag must be passed with them, as
// etag_van makes it.
bool komt_overeen(std::string_view als_niet, std::string_view etag) {
  while (!als_niet.empty()) {
    const auto komma = als_niet.find(',');
    std::string_view deel = als_niet.substr(0, komma);
    while (!deel.empty() && (deel.front() == ' ' || deel.front() == '\t')) deel.remove_prefix(1);
    while (!deel.empty() && (deel.back() == ' ' || deel.back() == '\t')) deel.remove_suffix(1);
    if (deel.substr(0, 2) == "W/") deel.remove_prefix(2);
    if (deel == "*" || deel == etag) return true;
    if (komma == std::string_view::npos) break;
    als_niet.remove_prefix(komma + 1);
  }
  return false;
}

}  // namespace tervalo::dienst
