#pragma once
// The adhan at the at-time reminder of a prayer: the sound file of the
// settings adhan / adhan_fajr, played by the desktop's sound server through
// pw-play (PipeWire) or else paplay (PulseAudio), with a notification that
// offers "Stop adhan". One adhan plays at a time; each prayer of a day plays
// once, even when its notification is sent again (after a save).
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>

#include "kern/typen.h"

namespace tervalo {

// What became of a prayer's adhan.
enum class AdhanUitslag {
  geen,          // no adhan for it (none set, sunrise): the caller notifies as ever
  gespeeld,      // playing, and its notification (with the stop action) is sent
  al_gespeeld,   // played already (its notification sent again after a save): notify plainly
  niet_gespeeld  // set, but the file or the player is missing (said once on stderr): notify plainly
};

class Adhan {
 public:
  Adhan() = default;
  ~Adhan();
  Adhan(const Adhan&) = delete;
  Adhan& operator=(const Adhan&) = delete;

  // At the at-time reminder of prayer `gebed` on day `dag` (YYYY-MM-DD): the
  // adhan file the settings record `c` names for it starts, after a playing
  // one is stopped, and the notification (titel, bericht) goes out with the
  // action "Stop adhan"; its answer is read on the adhan's own thread
  // (tervalo-adhan), which also reaps both programs. "~" at the start of the
  // file's path is the home folder ($HOME).
  AdhanUitslag bij_gebed(const std::string& dag, const std::string& gebed, const std::string& titel,
                         const std::string& bericht, const Json& c);
  // Ends a playing adhan and its notification program, and waits until both
  // are reaped and the thread has ended. Nothing when none plays.
  void stop();
  // The player's process id while one plays (tests).
  pid_t speler_pid() const;

 private:
  struct Spel;
  mutable std::mutex mutex_;
  std::set<std::string> gespeeld_;  // "{dag}_{gebed}"
  std::shared_ptr<Spel> spel_;
  std::thread draad_;
};

// The program's one adhan (the reminder thread plays it; quitting stops it).
Adhan& adhan();

// The file for prayer `gebed` in settings record `c` ("~" expanded), or "".
std::string adhan_bestand(const std::string& gebed, const Json& c);

}  // namespace tervalo
