#pragma once
// The service's mosques: a MoskeeVoorraad (rooster.h), whose set is replaced
// as a whole by one atomic swap when the folder is read again. A request
// takes one snapshot and so sees the old set or the new one, never half of
// one. What the service adds: reading again happens on a thread of its own
// (never on a thread that answers requests), when asked (SIGHUP) and when
// the folder's stamp changes (a poll every `interval`); each reading is
// logged and counted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rooster/rooster.h"

namespace tervalo::dienst {

using MoskeeSetPtr = std::shared_ptr<const MoskeeSet>;

// What one reading gave, for the log and the metrics.
struct Herlading {
  std::size_t moskeeen = 0;
  std::size_t problemen = 0;
  std::chrono::steady_clock::duration duur{};
  std::int64_t tijdstip = 0;  // seconds since the epoch
};

class VoorraadDraad {
 public:
  // `melding` receives each log line (problems "pad:regel: reden", and one
  // line per reading; control and bidirectional-control characters of names
  // as '?'); it is called from the reading thread.
  VoorraadDraad(std::vector<std::filesystem::path> mappen,
             std::function<void(const std::string&)> melding = {});
  ~VoorraadDraad();
  VoorraadDraad(const VoorraadDraad&) = delete;
  VoorraadDraad& operator=(const VoorraadDraad&) = delete;

  // The folders read, in their order.
  const std::vector<std::filesystem::path>& mappen() const { return voorraad_.mappen(); }

  // One snapshot; never null (an empty set without folders).
  MoskeeSetPtr huidig() const { return voorraad_.huidig(); }

  // Reads the folders now on the calling thread and publishes the result.
  Herlading herlaad();

  // Starts the reading thread: polls the stamp every `interval`, and reads
  // at once after vraag_herlading(). stop() ends it (the destructor too).
  void start(std::chrono::milliseconds interval = std::chrono::seconds(2));
  void vraag_herlading();
  void stop();

  // Counters for /healthz and /metrics.
  std::uint64_t herladingen() const { return herladingen_.load(); }
  std::uint64_t mislukte_herladingen() const { return mislukt_.load(); }
  // The last reading that published a set (a mosque with a problem keeps its
  // previous version or is left out; the others are served): epoch s; 0: never.
  std::int64_t laatste_goede() const { return laatste_goede_.load(); }
  // The mosque folders (their names) that had a problem in that reading.
  std::vector<std::string> mappen_met_probleem() const;

 private:
  void lus(std::chrono::milliseconds interval);

  MoskeeVoorraad voorraad_;
  const std::function<void(const std::string&)> melding_;

  std::mutex mutex_;
  std::condition_variable wek_;
  bool gevraagd_ = false;
  bool stoppen_ = false;
  std::thread draad_;

  std::atomic<std::uint64_t> herladingen_{0};
  std::atomic<std::uint64_t> mislukt_{0};
  std::atomic<std::int64_t> laatste_goede_{0};
  mutable std::mutex probleem_mutex_;
  std::vector<std::string> probleem_mappen_;
};

}  // namespace tervalo::dienst
