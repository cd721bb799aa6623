#pragma once
// One named thread that makes the blocking client calls of the GUI thread for
// it, one at a time, so that the GUI thread never waits for the network and
// no thread is started per request. Of each kind of request only the latest
// counts: a newer one replaces one still waiting and ends the one under way
// at once (Afbreker, netwerk/fetch.h). A task hands its answer to the GUI
// thread itself (post_naar_gui).
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "netwerk/fetch.h"

namespace tervalo {

// What a worker is asked to do; of each kind only the latest request counts.
enum class Verzoeksoort {
  moskeen,  // a mosque search
  details,  // the chosen mosque's details (its Friday prayer)
  stad,     // the city lookup
  rooster,  // the day's schedule
};

class Werkdraad {
 public:
  using Taak = std::function<void()>;

  // The thread starts at the first request and carries `naam` (at most 15
  // characters show in /proc).
  explicit Werkdraad(std::string naam);
  ~Werkdraad();
  Werkdraad(const Werkdraad&) = delete;
  Werkdraad& operator=(const Werkdraad&) = delete;

  // Queues `taak` as the latest request of kind `soort`. Nothing it throws
  // leaves it. After stop() nothing is queued.
  void geef(Verzoeksoort soort, Taak taak);

  // Ends the task under way (its exchanges fail as ended), drops the waiting
  // ones and ends the thread; returns once it has ended. Idempotent.
  void stop();

  // Whether the thread runs (tests).
  bool draait() const;

 private:
  void lus();

  const std::string naam_;
  mutable std::mutex mutex_;
  std::condition_variable wacht_;
  std::deque<std::pair<Verzoeksoort, Taak>> wachtend_;
  std::optional<Verzoeksoort> bezig_soort_;
  std::shared_ptr<Afbreker> bezig_afbreker_;
  bool gestopt_ = false;
  std::thread draad_;
};

// The program's three workers, so that none of these waits behind another:
// the panel's searches (mosques, the city lookup); the chosen mosque's
// details, which a save waits for; and the day's schedule.
Werkdraad& paneel_werker();
Werkdraad& details_werker();
Werkdraad& rooster_werker();

}  // namespace tervalo
