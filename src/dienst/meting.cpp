/*
 * Counts requests and exceptions in atomics, renders them as Prometheus text, and writes log lines
 * to standard error. Threads that answer requests only add to counters and append to a buffer in
 * memory; the log's own thread empties that buffer, so a slow standard error does not hold them up
 * there. Counters use relaxed order because no other data depends on them, so a rendered page is
 * not a snapshot of one instant.
 */
#include "dienst/meting.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "dienst/feed.h"
#include "dienst/voorraad_draad.h"
#include "dienst/tekst.h"

namespace tervalo::dienst {

void log_regel(std::string_view regel) {
  std::string r(regel);
  r.push_back('\n');
  const char* p = r.data();
  std::size_t rest = r.size();
  // write may take only part of the line, so the loop goes on from where it stopped. An error, or
  // a write of nothing, drops the remainder without a report.
  while (rest > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, rest);
    if (n <= 0) return;
    p += n;
    rest -= static_cast<std::size_t>(n);
  }
}

std::string log_pad(std::string_view doel) {
  doel = doel.substr(0, doel.find('?'));
  if (doel.size() > 200) doel = doel.substr(0, 200);
  std::string uit;
  uit.reserve(doel.size());
  // Bytes from 0x80 up fail this test whether char is signed or not. A space becomes '?' too, so
  // that it cannot split a field of the log line: "/a b?x=1" gives "/a?b".
  for (const char c : doel) uit.push_back(c > 0x20 && c < 0x7f ? c : '?');
  return uit.empty() ? "-" : uit;
}

namespace {
constexpr std::size_t MAX_WACHTEND = 4u << 20;
}

// The thread uses the other members at once; draad_ is declared last in the class, so they are all
// constructed before it starts.
Toegangslog::Toegangslog() : draad_([this] { lus(); }) {}

Toegangslog::~Toegangslog() {
  {
    // The flag is set under the mutex, so the change cannot fall between the thread's test of it
    // and its going to sleep. The join then waits until the last lines are written.
    std::lock_guard<std::mutex> hold(mutex_);
    stoppen_ = true;
  }
  wek_.notify_one();
  draad_.join();
}

// Does not wake the writer, which looks every 100 ms by itself. The + 1 is the newline, so the
// limit holds for the buffer as it is stored.
void Toegangslog::regel(std::string_view r) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (buffer_.size() + r.size() + 1 > MAX_WACHTEND) {
    ++overgeslagen_;
    return;
  }
  buffer_.append(r);
  buffer_.push_back('\n');
}

void Toegangslog::lus() {
  std::string uit;
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    // True once stopping is asked for, false when the 100 ms ran out; both ways the buffer is
    // emptied below.
    const bool laatste = wek_.wait_for(hold, std::chrono::milliseconds(100), [this] { return stoppen_; });
    // The swap hands buffer_ the emptied string of the previous round, so its capacity is used
    // again, and the lock is held only briefly. The write happens after the unlock, so regel need
    // not wait for it.
    uit.swap(buffer_);
    const std::uint64_t overgeslagen = overgeslagen_;
    overgeslagen_ = 0;
    hold.unlock();
    if (overgeslagen)
      uit += std::to_string(overgeslagen) + " regels van de toegangslog overgeslagen (stderr te traag)\n";
    if (!uit.empty()) {
      // log_regel adds a newline itself, so the last one is taken off.
      uit.pop_back();
      log_regel(uit);
      uit.clear();
    }
    hold.lock();
    // Lines that arrived during the write get another round before the thread ends.
    if (laatste && buffer_.empty()) return;
  }
}

void Meting::uitzondering(std::string_view waar, std::string_view wat) noexcept {
  // Counted before the logging, which may run out of memory; that second exception is swallowed
  // below, as this method is noexcept.
  uitzonderingen_.fetch_add(1, std::memory_order_relaxed);
  try {
    log_regel("uitzondering opgevangen in " + std::string(waar) + ": " + log_tekst(wat.substr(0, 300)));
  } catch (...) {
  }
}

void Meting::verzoek(std::string_view methode, std::string_view pad, Eindpunt e, unsigned status,
                     std::chrono::steady_clock::duration duur) noexcept {
  // Starts at the last entry, the one for other statuses, which the loop leaves out; a status that
  // is not listed stays there.
  std::size_t s = STATUSSEN.size() - 1;
  for (std::size_t i = 0; i + 1 < STATUSSEN.size(); ++i)
    if (STATUSSEN[i] == status) s = i;
  tellers_[std::min(static_cast<std::size_t>(e), AANTAL_EINDPUNTEN - 1)][s].fetch_add(1, std::memory_order_relaxed);
  const double sec = std::chrono::duration<double>(duur).count();
  // The first bound that is not exceeded wins: 0.3 ms passes 0.0001 and 0.00025 and lands at index
  // 2 (0.0005). Above 1 second b stays 11, the +Inf bucket. Only one bucket is raised;
  // prometheus_tekst does the adding up.
  std::size_t b = GRENZEN.size();
  for (std::size_t i = 0; i < GRENZEN.size(); ++i)
    if (sec <= GRENZEN[i]) {
      b = i;
      break;
    }
  emmers_[b].fetch_add(1, std::memory_order_relaxed);
  som_ns_.fetch_add(static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(duur).count()),
                    std::memory_order_relaxed);
  if (toegangslog_) {
    try {
      char tijd[32];
      std::snprintf(tijd, sizeof tijd, "%.3fms", sec * 1000);
      std::string m = log_pad(methode.substr(0, 16));
      toegangslog_->regel(m + " " + log_pad(pad) + " " + std::to_string(status) + " " + tijd);
    } catch (...) {
      // No memory for a log line: the request is counted all the same.
    }
  }
}

std::string Meting::prometheus_tekst(const VoorraadDraad* moskeeen, const FeedCache* feeds) const {
  std::string t;
  t += "# HELP tervalo_requests_total Requests answered, by endpoint and status.\n";
  t += "# TYPE tervalo_requests_total counter\n";
  for (std::size_t e = 0; e < AANTAL_EINDPUNTEN; ++e)
    for (std::size_t s = 0; s < STATUSSEN.size(); ++s) {
      const auto n = tellers_[e][s].load(std::memory_order_relaxed);
      // Combinations that have not occurred get no line, which keeps the page short.
      if (n == 0) continue;
      t += "tervalo_requests_total{endpoint=\"";
      t += naam(static_cast<Eindpunt>(e));
      t += "\",status=\"";
      t += STATUSSEN[s] ? std::to_string(STATUSSEN[s]) : std::string("other");
      t += "\"} " + std::to_string(n) + "\n";
    }
  t += "# HELP tervalo_request_duration_seconds Time from a complete request to its answer.\n";
  t += "# TYPE tervalo_request_duration_seconds histogram\n";
  std::uint64_t cum = 0;
  for (std::size_t i = 0; i <= GRENZEN.size(); ++i) {
    // Prometheus buckets are cumulative: counts of 3, 2 and 1 are shown as 3, 5 and 6. After the
    // last round cum is the total, so the _count line below equals the +Inf bucket even while
    // requests are being counted.
    cum += emmers_[i].load(std::memory_order_relaxed);
    char le[32];
    if (i < GRENZEN.size()) std::snprintf(le, sizeof le, "%g", GRENZEN[i]);
    else std::snprintf(le, sizeof le, "+Inf");
    t += "tervalo_request_duration_seconds_bucket{le=\"" + std::string(le) + "\"} " +
         std::to_string(cum) + "\n";
  }
  char som[48];
  std::snprintf(som, sizeof som, "%.9f",
                static_cast<double>(som_ns_.load(std::memory_order_relaxed)) / 1e9);
  t += "tervalo_request_duration_seconds_sum " + std::string(som) + "\n";
  t += "tervalo_request_duration_seconds_count " + std::to_string(cum) + "\n";
  t += "# HELP tervalo_exceptions_total Exceptions caught at the edge of an event handler or a worker thread.\n";
  t += "# TYPE tervalo_exceptions_total counter\n";
  t += "tervalo_exceptions_total " + std::to_string(uitzonderingen()) + "\n";
  // A null pointer leaves out its group of metrics, here and for the mosques below.
  if (feeds) {
    t += "# HELP tervalo_feed_cache_hits_total Mosque feeds given from the cache.\n";
    t += "# TYPE tervalo_feed_cache_hits_total counter\n";
    t += "tervalo_feed_cache_hits_total " + std::to_string(feeds->treffers()) + "\n";
    t += "# HELP tervalo_feed_cache_builds_total Mosque feeds made (a miss of the cache).\n";
    t += "# TYPE tervalo_feed_cache_builds_total counter\n";
    t += "tervalo_feed_cache_builds_total " + std::to_string(feeds->gemaakt()) + "\n";
    t += "# HELP tervalo_feed_cache_entries Mosques whose feed is in the cache.\n";
    t += "# TYPE tervalo_feed_cache_entries gauge\n";
    t += "tervalo_feed_cache_entries " + std::to_string(feeds->grootte()) + "\n";
  }
  if (moskeeen) {
    t += "# HELP tervalo_mosques_loaded Mosques in the set being served.\n";
    t += "# TYPE tervalo_mosques_loaded gauge\n";
    t += "tervalo_mosques_loaded " + std::to_string(moskeeen->huidig()->moskeeen.size()) + "\n";
    t += "# HELP tervalo_reloads_total Readings of the mosque folder.\n";
    t += "# TYPE tervalo_reloads_total counter\n";
    t += "tervalo_reloads_total " + std::to_string(moskeeen->herladingen()) + "\n";
    t += "# HELP tervalo_reloads_failed_total Readings that met a problem (a mosque kept its previous version or was left out).\n";
    t += "# TYPE tervalo_reloads_failed_total counter\n";
    t += "tervalo_reloads_failed_total " + std::to_string(moskeeen->mislukte_herladingen()) + "\n";
  }
  return t;
}

}  // namespace tervalo::dienst
