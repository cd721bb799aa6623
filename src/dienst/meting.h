#pragma once
// What the service counts and logs: requests by endpoint and status, a
// latency histogram (the Prometheus text format of /metrics), and one
// access-log line per request on standard error: method, path without the
// query (coordinates are where a person lives), status, duration.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "dienst/eindpunten.h"

namespace tervalo::dienst {

class VoorraadDraad;
class FeedCache;

// The access log: lines gathered in memory and written to standard error by
// a thread of its own every 100 ms (one write for many requests, never on a
// thread that answers them). Past 4 MiB waiting, lines are dropped and
// counted. Everything gathered is written when it goes.
class Toegangslog {
 public:
  Toegangslog();
  ~Toegangslog();
  Toegangslog(const Toegangslog&) = delete;
  Toegangslog& operator=(const Toegangslog&) = delete;
  void regel(std::string_view r);

 private:
  void lus();
  std::mutex mutex_;
  std::condition_variable wek_;
  std::string buffer_;
  std::uint64_t overgeslagen_ = 0;
  bool stoppen_ = false;
  std::thread draad_;
};

class Meting {
 public:
  // Without the access log its thread is never started.
  explicit Meting(bool toegangslog = true) {
    if (toegangslog) toegangslog_.emplace();
  }

  // One answered request. `pad` is the target; everything from '?' on is
  // dropped here, whatever the caller passes.
  // Never throws (a failure to log is let go).
  void verzoek(std::string_view methode, std::string_view pad, Eindpunt e, unsigned status,
               std::chrono::steady_clock::duration duur) noexcept;

  // An exception caught at the edge of an event handler or a worker thread,
  // `waar` saying which: counted and logged, and the service goes on.
  void uitzondering(std::string_view waar, std::string_view wat) noexcept;
  std::uint64_t uitzonderingen() const { return uitzonderingen_.load(std::memory_order_relaxed); }

  std::string prometheus_tekst(const VoorraadDraad* moskeeen, const FeedCache* feeds = nullptr) const;

  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 11> GRENZEN = {0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005,
                                                     0.01,   0.025,   0.05,   0.1,   1.0};

 private:
  // Every status the service gives, each its own label; any other would count as the last.
  static constexpr std::array<unsigned, 10> STATUSSEN = {200, 304, 400, 404, 405, 413,
                                                         431, 500, 503, 0};
  std::optional<Toegangslog> toegangslog_;
  std::array<std::array<std::atomic<std::uint64_t>, STATUSSEN.size()>, AANTAL_EINDPUNTEN> tellers_{};
  std::array<std::atomic<std::uint64_t>, GRENZEN.size() + 1> emmers_{};  // last: +Inf
  std::atomic<std::uint64_t> som_ns_{0};
  std::atomic<std::uint64_t> uitzonderingen_{0};
};

// One line on standard error, written in one call (lines of several
// threads never mix).
void log_regel(std::string_view regel);

// The path of a request target for a log: up to '?', at most 200 bytes,
// anything outside printable ASCII as '?'.
std::string log_pad(std::string_view doel);

}  // namespace tervalo::dienst
