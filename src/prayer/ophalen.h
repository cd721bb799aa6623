#pragma once
// Fetching for both web clients. The HTTPS exchange itself runs in a short-lived
// helper program (tervalo-haal, see prayer/http.h), so the long-running widget
// never loads libcurl and its TLS libraries; this side starts it, reads the
// body from its standard output and reaps it.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "prayer/url.h"

namespace tervalo {

// More than any answer of either service; a longer body is a failure.
inline constexpr std::size_t MAX_BODY = 8u * 1024u * 1024u;

// Where a client sends its requests and what it trusts.
struct DienstAdres {
  std::string basis;     // origin, e.g. https://host[:port], no trailing slash
  std::string extra_ca;  // extra CA file trusted besides the system store; empty for none
  long timeout_s = 10;   // connection time-out and the longest wait for data
};

// A client's address, replaceable at run time (tests); an empty base address
// brings back the build's default.
class AdresInstelling {
 public:
  explicit AdresInstelling(DienstAdres standaard) : standaard_(std::move(standaard)) {}
  void zet(DienstAdres adres) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (adres.basis.empty()) {
      gezet_.reset();
    } else {
      gezet_ = std::move(adres);
    }
  }
  // No address at all (an empty basis that stays), until zet() is called again.
  void zet_geen() {
    std::lock_guard<std::mutex> hold(mutex_);
    gezet_ = DienstAdres{};
  }
  DienstAdres lees() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return gezet_ ? *gezet_ : standaard_;
  }

 private:
  mutable std::mutex mutex_;
  const DienstAdres standaard_;
  std::optional<DienstAdres> gezet_;
};

struct HttpOpties {
  long timeout_s = 10;
  std::string extra_ca;
  std::vector<std::string> headers;  // "Name: value"
};

// The helper's command line: tervalo-haal TIMEOUT_S EXTRA_CA URL [HEADER...]
// (EXTRA_CA may be empty). It writes the body to standard output and exits
// with status 0, or exits with another status on any failure.
std::vector<std::string> haal_argumenten(const std::string& programma, const std::string& url,
                                         const HttpOpties& opties);

// The helper program: set explicitly, else "tervalo-haal" in the program's
// directory (BASE_DIR, beside the running executable), else the one in the build tree the program was built in; empty
// when none of them is executable.
std::string haal_programma();
// Sets the helper program (tests); an empty path brings back the search above.
void zet_haal_programma(std::string pad);

// GET url through the helper: the body, or nothing when the helper cannot be
// started, fails, is killed, or writes more than MAX_BODY bytes (it is then
// stopped). The HTTP status is not looked at. The helper is always reaped.
std::optional<std::string> haal_body(const std::string& url, const HttpOpties& opties);

// GET url with the address's time-out and CA (and the given extra headers)
// and read the body as JSON; nothing on any failure or for a body that is not JSON.
std::optional<nlohmann::ordered_json> http_get_json(const std::string& url, const DienstAdres& adres,
                                                    std::vector<std::string> headers = {});

}  // namespace tervalo
