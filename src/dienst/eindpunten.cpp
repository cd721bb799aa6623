/*
 * Turns a request's method and target into an answer. behandel calls behandel_vraag, which reads
 * the path, finds the first matching row of ROUTES, checks the method and then the query, and runs
 * that row's handler. Mosque routes go through met_moskee, which looks up the slug in the current
 * set before a page or feed is built. behandel then settles what the routes share: the ETag and
 * 304, the answers to exceptions, the endpoint counted and the nosniff header. The functions keep
 * no state of their own; what lasts between requests is reached through Omgeving.
 */
#include "dienst/eindpunten.h"

#include <array>
#include <cctype>
#include <chrono>
#include <exception>
#include <string_view>

#include "dienst/antwoord.h"
#include "dienst/api.h"
#include "dienst/feed.h"
#include "dienst/paginas.h"
#include "dienst/vraag.h"

namespace tervalo::dienst {
namespace {

using namespace std::chrono;

// What a handler gets: the request read, the service's surroundings, and now.
struct Verzoek {
  // The references and the host view belong to the call in progress, so a handler must not keep
  // them after it returns.
  const Vraag& vraag;
  const Omgeving& omgeving;
  std::int64_t nu;
  std::string_view host;
  const std::string& segment(std::size_t i) const { return vraag.segmenten[i]; }
};

// One route: a path pattern (segments separated by '/'; "*" is any one
// segment, "**" one or more; "" the root), what it is counted under, whether
// its errors are Dutch pages (else JSON), and its handler. The first row
// that matches answers.
struct Route {
  std::string_view patroon;
  Eindpunt eindpunt;
  bool pagina;
  // A plain function pointer, so the lambdas in ROUTES can capture nothing; what they need comes
  // in through Verzoek.
  Antwoord (*behandelaar)(const Verzoek&);
};

// A mosque's route: the handler with the mosque of the path's second segment,
// or the page of an unknown mosque.
// Where the members reach the service: --url, else the request's Host when it
// is a host name or address with at most a port.
std::string adres_van(const Verzoek& r) {
  if (!r.omgeving.url.empty()) return r.omgeving.url;
  const std::string_view h = r.host;
  // The Host is the client's own text and becomes part of an address, so a longer one or any other
  // character gives an empty result. Only the characters are checked, not their order; brackets
  // and colons let an IPv6 address through.
  if (h.empty() || h.size() > 255) return {};
  for (const char c : h)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']')
      return {};
  return (r.omgeving.tls ? "https://" : "http://") + std::string(h);
}

template <class F>
Antwoord met_moskee(const Verzoek& r, Eindpunt e, F&& f) {
  // Held until f returns, because m comes from this set.
  const MoskeeSetPtr set = r.omgeving.moskeeen ? r.omgeving.moskeeen->huidig() : nullptr;
  // No store, no set, a malformed slug and an unknown slug all leave m null and share the one 404.
  const Moskee* m = set && geldige_slug(r.segment(1)) ? set->vind(r.segment(1)) : nullptr;
  if (!m) return fout_pagina(404, "Onbekende moskee", "Deze dienst kent geen moskee met die naam.", e);
  return f(*m);
}

constexpr std::array ROUTES = {
    Route{"api/v1/salaat", Eindpunt::salaat, false,
          [](const Verzoek& r) { return salaat(r.vraag, r.omgeving, r.nu); }},
    Route{"api/v1/masaajid", Eindpunt::masaajid, false, [](const Verzoek& r) { return zoek(r.vraag, r.omgeving); }},
    Route{"api/v1/masaajid/*", Eindpunt::masaajid_detail, false,
          [](const Verzoek& r) { return details(r.segment(3), r.omgeving); }},
    Route{"api/v1/gebedstijden.ics", Eindpunt::ics, false, [](const Verzoek& r) { return plaats_ics(r.vraag, r.nu); }},
    Route{"healthz", Eindpunt::healthz, false, [](const Verzoek& r) { return gezondheid(r.omgeving); }},
    Route{"metrics", Eindpunt::metrics, false, [](const Verzoek& r) { return metrieken(r.omgeving); }},
    Route{"", Eindpunt::pagina, true,
          [](const Verzoek& r) {
            const MoskeeSetPtr set = r.omgeving.moskeeen ? r.omgeving.moskeeen->huidig() : nullptr;
            return startpagina(r.vraag, set.get());
          }},
    Route{"moskee/*", Eindpunt::pagina, true,
          [](const Verzoek& r) {
            return met_moskee(r, Eindpunt::pagina, [&](const Moskee& m) { return moskee_pagina(m, r.vraag, r.nu); });
          }},
    Route{"moskee/*/scherm", Eindpunt::scherm, true,
          [](const Verzoek& r) {
            return met_moskee(r, Eindpunt::scherm,
                              [&](const Moskee& m) { return scherm_pagina(m, r.nu, adres_van(r), r.omgeving.schermen); });
          }},
    Route{"moskee/*/scherm.json", Eindpunt::scherm, false,
          [](const Verzoek& r) {
            return met_moskee(r, Eindpunt::scherm,
                              [&](const Moskee& m) { return scherm_feed(m, r.nu, r.omgeving.schermen); });
          }},
    Route{"moskee/*/gebedstijden.ics", Eindpunt::ics, true,
          [](const Verzoek& r) {
            return met_moskee(r, Eindpunt::ics,
                              [&](const Moskee& m) { return moskee_ics(m, r.vraag, r.nu, r.omgeving.feeds); });
          }},
    Route{"moskee/*/*", Eindpunt::csv, true,
          [](const Verzoek& r) {
            return met_moskee(r, Eindpunt::csv, [&](const Moskee& m) { return maand_csv(m, r.segment(2), r.nu); });
          }},
    Route{"moskee/**", Eindpunt::pagina, true,
          [](const Verzoek&) { return fout_pagina(404, "Onbekende pagina", "Deze pagina bestaat niet."); }},
    Route{"static/*", Eindpunt::statisch, true, [](const Verzoek& r) { return statisch(r.segment(1)); }},
};

bool past(std::string_view patroon, const std::vector<std::string>& segmenten) {
  std::size_t i = 0;
  while (!patroon.empty()) {
    const auto slash = patroon.find('/');
    const std::string_view deel = patroon.substr(0, slash);
    // Decides at once, so pieces after "**" would go unread: it has to be the last one.
    if (deel == "**") return i < segmenten.size();
    if (i >= segmenten.size() || (deel != "*" && deel != segmenten[i])) return false;
    ++i;
    patroon = slash == std::string_view::npos ? std::string_view() : patroon.substr(slash + 1);
  }
  return i == segmenten.size();
}

const Route* route_van(const std::vector<std::string>& segmenten, const Omgeving& o) {
  for (const Route& r : ROUTES)
    if (past(r.patroon, segmenten)) {
      // Ends the search, so the request gets the 404 of an unknown path and is counted under
      // overig.
      if (r.eindpunt == Eindpunt::metrics && !o.meting) return nullptr;  // no metrics in this set-up
      return &r;
    }
  return nullptr;
}

// A failure of the request itself, in the route's kind.
Antwoord vraagfout(const Route& r, unsigned status, std::string_view reden) {
  if (!r.pagina) return mislukt(status, reden, r.eindpunt);
  if (status == 405)
    return fout_pagina(405, "Niet toegestaan", "Deze pagina kan alleen worden opgevraagd (GET of HEAD).", r.eindpunt);
  return fout_pagina(status, "Ongeldig adres", "Dit adres kan de dienst niet lezen: " + std::string(reden) + ".",
                     r.eindpunt);
}

bool begint_met(std::string_view t, std::string_view begin) { return t.substr(0, begin.size()) == begin; }

Antwoord behandel_vraag(std::string_view methode, std::string_view doel, const Omgeving& o, std::string_view host,
                        Eindpunt& e) {
  // The path first, so that even a request whose query cannot be read gets
  // its answer in the kind of its route.
  auto pad = lees_pad(doel);
  std::optional<Fout> fout;
  if (const auto* f = std::get_if<Fout>(&pad)) {
    // Copied before pad is assigned again, since f points into pad. If the second reading, without
    // the query, succeeds, the route is still found and this first reason goes out with its 400.
    fout = *f;
    pad = lees_pad(doel.substr(0, doel.find('?')));
  }
  if (std::get_if<Fout>(&pad)) {
    // An unreadable path has no route, so the raw prefix chooses between a page and JSON.
    if (begint_met(doel, "/moskee/") || begint_met(doel, "/static/"))
      return fout_pagina(400, "Ongeldig adres", "Dit adres kan de dienst niet lezen.");
    return fout_antwoord(400, fout->reden);
  }
  Vraag& v = std::get<Vraag>(pad);
  const Route* r = route_van(v.segmenten, o);
  if (!r) return fout_antwoord(404, "onbekend pad");
  // Set before the method check and the handler, so behandel still counts a 405 or an exception
  // under this route.
  e = r->eindpunt;
  if (methode != "GET" && methode != "HEAD") {
    Antwoord a = vraagfout(*r, 405, "alleen GET");
    a.alleen_get = true;
    return a;
  }
  if (!fout) fout = lees_parameters(doel, v);
  if (fout) return vraagfout(*r, 400, fout->reden);
  const std::int64_t nu = o.nu ? o.nu()
                               : duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  Antwoord a = r->behandelaar(Verzoek{v, o, nu, host});
  a.eindpunt = r->eindpunt;
  return a;
}

// Adds the header only when none of exactly that name, case included, is present. Pages and feeds
// already bring nosniff, and this keeps behandel from adding it twice.
void zet_kop(Antwoord& a, std::string_view naam, std::string_view waarde) {
  for (const auto& [k, w] : a.koppen)
    if (k == naam) return;
  a.koppen.emplace_back(naam, waarde);
}

}  // namespace

const char* naam(Eindpunt e) {
  // Indexed by Eindpunt, so it must keep the enum's order. A value added there without a name here
  // leaves a null pointer at the end.
  constexpr std::array<const char*, AANTAL_EINDPUNTEN> NAMEN = {
      "salaat", "masaajid", "masaajid_detail", "healthz", "metrics", "pagina",
      "scherm", "ics",      "csv",             "statisch", "overig"};
  const auto i = static_cast<std::size_t>(e);
  return i < NAMEN.size() ? NAMEN[i] : "overig";
}

Antwoord behandel(std::string_view methode, std::string_view doel, const Omgeving& o, std::string_view als_niet,
                  std::string_view host) {
  Antwoord a;
  Eindpunt e = Eindpunt::overig;
  try {
    a = behandel_vraag(methode, doel, o, host, e);
    if (a.etag && a.status == 200) {
      // A known tag spares hashing the body. Otherwise the hash has to be taken here, before the
      // 304 empties the body.
      std::string etag = a.etag_waarde.empty() ? etag_van(a.inhoud()) : std::move(a.etag_waarde);
      if (!als_niet.empty() && komt_overeen(als_niet, etag)) {
        a.status = 304;
        a.body.clear();
        // Both are emptied, because inhoud() prefers gedeeld over body.
        a.gedeeld.reset();
      }
      a.koppen.emplace_back("ETag", std::move(etag));
    }
  } catch (const std::bad_alloc&) {
    a = fout_antwoord(503, "even geen geheugen; probeer het zo weer");
  } catch (const std::exception&) {
    // A fault of the service itself, never of what the client sent.
    a = fout_antwoord(500, "interne fout");
  }
  a.eindpunt = e;
  zet_kop(a, "X-Content-Type-Options", "nosniff");
  return a;
}

}  // namespace tervalo::dienst
