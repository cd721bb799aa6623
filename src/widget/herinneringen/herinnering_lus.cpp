/*
 * Runs the reminder passes on one background thread, which other threads can wake or end. They
 * share one static Draad: wek_herinneringen and stop_herinneringen set a flag under its mutex and
 * notify, and loop tests both flags in its pause. A change of the schedule reaches loop as such a
 * wake.
 */
#include "herinneringen/herinnering_lus.h"
#include "herinneringen/notif.h"

#include <pthread.h>

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "ophalen/dagrooster.h"
#include "herinneringen/adhan.h"
#include "herinneringen/herinnering.h"

namespace tervalo {
namespace {

// The thread and its pause, and what ends or shortens it.
struct Draad {
  std::mutex mutex;
  std::condition_variable wekker;
  bool stoppen = false;
  bool gewekt = false;
  std::thread draad;
};

Draad& draad() {
  static Draad d;
  return d;
}

}  // namespace

void loop() {
  Draad& d = draad();
  HerinneringThread thread{vandaag(), notif, willekeurige_kiezer(),
                           [](const std::string& dag, const std::string& key, const std::string& titel,
                              const std::string& bericht) {
                             // The settings are copied anew for each adhan, so a change counts
                             // from the next one on.
                             return adhan().bij_gebed(dag, key, titel, bericht, cfg_kopie());
                           }};
  for (;;) {
    // Caught per pass, so that one failure costs one pass and not the thread.
    try {
      herinnering_pass(thread);
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: herinneringen: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "tervalo-widget: herinneringen: onbekende fout\n";
    }
    std::unique_lock<std::mutex> hold(d.mutex);
    // The flags are tested before waiting too, so a wake that came during the pass is not lost:
    // the next pass follows at once.
    d.wekker.wait_for(hold, std::chrono::seconds(30), [&d] { return d.stoppen || d.gewekt; });
    if (d.stoppen) return;
    d.gewekt = false;
  }
}

void volg_dagrooster(Dagrooster& rooster) {
  QObject::connect(&rooster, &Dagrooster::gewijzigd, &rooster, [](Dagrooster::Aanleiding waarom) {
    // Emptied before the wake, or the pass could still find the old keys and send nothing again.
    if (waarom == Dagrooster::Aanleiding::opslaan) notif_verstuurd_leeg();
    wek_herinneringen();
  });
}

void start_herinneringen(Dagrooster& rooster) {
  volg_dagrooster(rooster);
  Draad& d = draad();
  std::lock_guard<std::mutex> hold(d.mutex);
  if (d.draad.joinable()) return;
  d.stoppen = false;
  d.gewekt = false;
  try {
    d.draad = std::thread([] {
      try {
        loop();
      } catch (...) {
        // loop() catches per pass; this only guards its set-up
        std::cerr << "tervalo-widget: herinneringen gestopt\n";
      }
    });
    pthread_setname_np(d.draad.native_handle(), "tervalo-wekker");
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: herinneringen niet gestart: " << e.what() << '\n';
  }
}

void wek_herinneringen() {
  Draad& d = draad();
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    d.gewekt = true;
  }
  d.wekker.notify_all();
}

void stop_herinneringen() {
  Draad& d = draad();
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    d.stoppen = true;
    // Moved out under the mutex but joined outside it: loop needs that mutex to see stoppen, and
    // joining while holding it would never end.
    t = std::move(d.draad);
  }
  d.wekker.notify_all();
  // Joined before the adhan is stopped, so no pass can start another one afterwards.
  if (t.joinable()) t.join();
  // Quitting ends a playing adhan with the reminders.
  adhan().stop();
}

}  // namespace tervalo
