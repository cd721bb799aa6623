#pragma once
// The back office's requests, without any network: from a request's header to
// either an answer at once or the body it may read (checked before a byte of
// it is read: the page, the session, the mosque, the origin, the length), then
// from the whole request to its answer. Dutch pages, server-rendered, no
// script; every change a POST with the session's form token.
//   GET  /beheer/                              login, or the account's mosques
//   POST /beheer/inloggen, /beheer/uitloggen
//   GET  /beheer/moskee/{slug}                 the upload form
//   POST /beheer/moskee/{slug}/controleren     multipart: formtoken, rooster (CSV or .xlsx)
//   POST /beheer/moskee/{slug}/publiceren      formtoken, klaar, basis
//   GET  /beheer/moskee/{slug}/geschiedenis
//   POST /beheer/moskee/{slug}/terugzetten     formtoken, versie, basis
//   POST /beheer/moskee/{slug}/gegevens        formtoken, basis, naam, stad, lat, lng, jumua1-3, iqamah_{gebed},
//                                              imsak, hijri_correctie, eid{n}_naam/_datum/_tijden, stil, stil_min,
//                                              gebed_min_{gebed|jumua|eid} (into moskee.json: an empty field
//                                              removes its key, a field not sent leaves it, other keys kept;
//                                              checked by the reader first)
//   POST /beheer/moskee/{slug}/mededeling      formtoken, basis, mededeling, van, tot
//   POST /beheer/moskee/{slug}/mededeling-beeindigen  formtoken, basis, id
//   GET  /beheer/stijl.css
// behandel() may block (a password hash, git): call it off the event loop.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "beheer/aanmelden.h"
#include "beheer/herkomst.h"
#include "beheer/remming.h"
#include "beheer/sessies.h"

namespace tervalo::kantoor {

// The request as far as the back office looks at it.
struct Kop {
  std::string methode;
  std::string doel;
  std::string host;
  std::optional<std::string> origin, referer;
  std::string cookie;
  std::string content_type;
  std::string x_forwarded_for, x_forwarded_proto;  // the last of each
  std::optional<std::uint64_t> lengte;             // Content-Length
  std::string peer;                                // the connection's address
  bool eigen_tls = false;
};

struct Antwoord {
  unsigned status = 200;
  std::string body;
  std::string content_type = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> koppen;
};

// What to do before the body: answer at once, or read at most `max_lichaam` bytes.
struct Voorcontrole {
  std::optional<Antwoord> direct;
  std::size_t max_lichaam = 0;
};

struct Instellingen {
  std::filesystem::path map;        // the mosque folder (a folder per mosque)
  std::filesystem::path gebruikers;  // the accounts file
  beheer::Vertrouwd vertrouwd;      // the proxy whose forwarded headers count
  beheer::AanmeldInstellingen aanmelden;
  beheer::Klok klok;                // empty: the real one
  std::filesystem::path tijdelijk;  // where an upload is checked; empty: the system's
};

// The headers of every page of the back office.
inline constexpr const char* CSP =
    "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

class Kantoor {
 public:
  explicit Kantoor(Instellingen inst);
  ~Kantoor();
  Kantoor(const Kantoor&) = delete;
  Kantoor& operator=(const Kantoor&) = delete;

  // Any thread; never blocks long, never throws.
  Voorcontrole voor(const Kop& kop);
  // Any thread; may block. Never throws.
  Antwoord behandel(const Kop& kop, std::string lichaam);

  struct Binnen;

 private:
  std::unique_ptr<Binnen> b_;
};

// A text from outside as HTML text or attribute value.
std::string html(std::string_view tekst);

}  // namespace tervalo::kantoor
