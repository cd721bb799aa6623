/*
 * Carries out a GET through voer_uit and keeps the failure state of its origin in step with the
 * outcome. Both entry points share one helper, which reports a failure, or the success of a plain
 * fetch; fetch_json parses the body afterwards and reports how that ended itself.
 */
#include "netwerk/fetch.h"

#include "kern/json_text.h"
#include "netwerk/draad.h"
#include "netwerk/fouten.h"
#include "netwerk/logboek.h"

namespace tervalo {
namespace {

using namespace netwerk;

// The exchange, with its line when it changes the origin's state; an
// exchange the caller ended changes nothing.
Uitslag voer_uit_en_meld(const std::string& url, const DienstAdres& adres,
                         const std::vector<std::string>& headers, Kanaal kanaal, bool json) {
  Uitslag u = voer_uit(url, adres, headers, kanaal);
  if (u.antwoord.fout == FetchFout::afgebroken) return u;
  if (!u.antwoord.gelukt()) {
    meld(url, fout_tekst(u.antwoord.fout, adres, u.qt_code));
  } else if (!json) {
    // For JSON the success is held back until the body has parsed: clearing the state here would
    // make a body that never parses count as a new failure, with a new line, at each retry.
    meld(url, std::nullopt);
  }
  return u;
}

}  // namespace

FetchAntwoord fetch_body(const std::string& url, const DienstAdres& adres,
                         const std::vector<std::string>& headers, Kanaal kanaal) {
  // Moves the body out of the temporary, so that up to 8 MiB is not copied.
  return std::move(voer_uit_en_meld(url, adres, headers, kanaal, false).antwoord);
}

std::optional<nlohmann::ordered_json> fetch_json(const std::string& url, const DienstAdres& adres,
                                                 std::vector<std::string> headers, Kanaal kanaal) {
  Uitslag u = voer_uit_en_meld(url, adres, headers, kanaal, true);
  if (!u.antwoord.gelukt()) return std::nullopt;
  auto json = lees_json(u.antwoord.body);
  meld(url, json ? std::nullopt : std::optional<std::string>("antwoord is geen JSON"));
  return json;
}

}  // namespace tervalo
