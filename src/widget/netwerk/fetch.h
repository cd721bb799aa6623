#pragma once
// Fetching for both web clients: one HTTPS GET at a time per calling thread,
// over Qt Network. The exchanges run on one network thread of their own
// (netwerk/draad.h), started at the first exchange (and again after
// stop_netwerk); a call posts its request there and blocks its own thread
// until the answer is in. The calling thread's event loop never runs
// meanwhile: the GUI thread hands its calls to a worker instead of making
// them itself. A QCoreApplication must exist.
//
// Proxies come from the environment (netwerk/proxy.h), redirects are followed
// to https only (netwerk/omleiding.h), a failure is named by its kind
// (netwerk/fouten.h) and said once on standard error (netwerk/logboek.h).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "netwerk/url.h"

namespace tervalo {

// More than any answer of either service; a longer body is a failure.
inline constexpr std::size_t MAX_BODY = 8u * 1024u * 1024u;

// At most this many redirects are followed, each to an https address.
inline constexpr int MAX_OMLEIDINGEN = 10;

// Where a client sends its requests and what it trusts.
struct DienstAdres {
  std::string basis;     // origin, e.g. https://host[:port], no trailing slash
  std::string extra_ca;  // extra CA file (PEM) trusted besides the system store; empty for none
  long timeout_s = 10;   // longest wait for data, connecting included; none for the whole exchange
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

// Why an exchange gave no body.
enum class FetchFout {
  geen,
  geen_toepassing,      // no QCoreApplication (yet, or any more)
  ongeldig_adres,       // not a well-formed http(s) URL
  naam_onbekend,        // the host name does not resolve
  geweigerd,            // connection refused
  tls_niet_vertrouwd,   // certificate not signed by a trusted CA
  tls_verkeerde_naam,   // certificate not made out to the host
  tls_verlopen,         // certificate expired or not yet valid
  tls,                  // any other failure of the TLS handshake
  time_out,             // timeout_s without a byte, connecting included
  te_groot,             // body over MAX_BODY
  onveilige_omleiding,  // redirect to an address other than https
  te_veel_omleidingen,  // more than MAX_OMLEIDINGEN redirects
  verbroken,            // connection closed before the answer was complete
  netwerk,              // any other failure of the transfer
  afgebroken,           // the caller's Afbreker ended it (not reported on standard error)
};

// Which pool of connections an exchange uses. Qt opens at most six
// connections per host and queues the rest: the day's schedule has a pool of
// its own, so that it never waits behind searches.
enum class Kanaal { algemeen, rooster };

// Lets one thread end the exchanges another thread makes while an
// AfbreekBereik with it stands: the one under way is aborted at once, later
// ones fail without going out. Thread-safe.
class Afbreker {
 public:
  void breek_af();
  bool afgebroken() const { return afgebroken_.load(); }

  // For the network thread: `stop` aborts the exchange under way; empty once it is over.
  void zet_stop(std::function<void()> stop);

 private:
  std::atomic<bool> afgebroken_{false};
  std::mutex mutex_;
  std::function<void()> stop_;
};

// While it stands, the exchanges of this thread can be ended through `afbreker`.
class AfbreekBereik {
 public:
  explicit AfbreekBereik(std::shared_ptr<Afbreker> afbreker);
  ~AfbreekBereik();
  AfbreekBereik(const AfbreekBereik&) = delete;
  AfbreekBereik& operator=(const AfbreekBereik&) = delete;

 private:
  std::shared_ptr<Afbreker> vorige_;
};

struct FetchAntwoord {
  std::string body;  // only when fout is geen
  FetchFout fout = FetchFout::geen;
  bool gelukt() const { return fout == FetchFout::geen; }
};

// GET url (its text goes out as written: path and query are not re-encoded)
// with the address's time-out and CA and the given extra headers ("Name:
// value"). Redirects are followed to https addresses only; the certificate is
// verified. Whatever the HTTP status, the body is the answer. A failure puts
// one line naming its kind and the address (without the query) on standard
// error when it changes the state of that origin (scheme, host, port): the
// first failure after a success, or a failure of another kind. Retries that
// fail the same way say nothing. Blocks the calling thread; safe on any thread.
FetchAntwoord fetch_body(const std::string& url, const DienstAdres& adres,
                         const std::vector<std::string>& headers = {},
                         Kanaal kanaal = Kanaal::algemeen);

// Ends the network thread with its connections, after it has finished what it
// was doing; an exchange still waiting for its answer fails. The next exchange
// starts a new one. For the moment before the application object goes: no Qt
// thread may run without one.
void stop_netwerk();

// fetch_body, then the body read as JSON; nothing on any failure or for a body
// that is not JSON (a failure of its own kind for the line on standard error).
std::optional<nlohmann::ordered_json> fetch_json(const std::string& url, const DienstAdres& adres,
                                                 std::vector<std::string> headers = {},
                                                 Kanaal kanaal = Kanaal::algemeen);

}  // namespace tervalo
