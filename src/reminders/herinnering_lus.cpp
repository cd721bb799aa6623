/*
 * Runs herinnering_pass on one background thread, which pauses between passes on a condition
 * variable. start_herinneringen, loop and stop_herinneringen share one Draad: its mutex guards the
 * stop flag, the thread handle and the pointer to the current Afbreker. The loop copies that
 * pointer at its start, and stopping sets the flag, wakes the pause and breaks off the current
 * Afbreker before joining.
 */
#include "reminders/herinnering_lus.h"
#include "reminders/notif.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "prayer/fetch.h"
#include "prayer/prayer_service.h"
#include "reminders/herinnering.h"

namespace tervalo {
namespace {

// The thread, its pause and what ends both.
struct Draad {
  std::mutex mutex;
  std::condition_variable wekker;
  bool stoppen = false;
  std::shared_ptr<Afbreker> afbreker = std::make_shared<Afbreker>();
  std::thread draad;
};

Draad& draad() {
  static Draad d;
  return d;
}

}  // namespace

void loop(GuiTaak ververs) {
  Draad& d = draad();
  std::shared_ptr<Afbreker> afbreker;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    // start_herinneringen holds this mutex while it creates the thread, so the pointer read here
    // is the one made for this run.
    afbreker = d.afbreker;
  }
  const AfbreekBereik bereik(afbreker);
  HerinneringThread thread{
      vandaag(),  // start-up has just fetched today's schedule
      [](const Datum& datum) { return fetch_tijden(datum); },
      notif,
      willekeurige_kiezer(),
      std::move(ververs),
  };
  for (;;) {
    try {
      herinnering_pass(thread);
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: herinneringen: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "tervalo-widget: herinneringen: onbekende fout\n";
    }
    std::unique_lock<std::mutex> hold(d.mutex);
    // The predicate is tested before the first wait, so a stop requested during a pass ends the
    // loop at once instead of after 30 seconds.
    if (d.wekker.wait_for(hold, std::chrono::seconds(30), [&d] { return d.stoppen; })) return;
  }
}

void start_herinneringen(GuiTaak ververs) {
  Draad& d = draad();
  std::lock_guard<std::mutex> hold(d.mutex);
  if (d.draad.joinable()) return;
  d.stoppen = false;
  d.afbreker = std::make_shared<Afbreker>();
  try {
    d.draad = std::thread([ververs = std::move(ververs)]() mutable {
      try {
        loop(std::move(ververs));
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

void stop_herinneringen() {
  Draad& d = draad();
  std::thread t;
  std::shared_ptr<Afbreker> afbreker;
  {
    std::lock_guard<std::mutex> hold(d.mutex);
    d.stoppen = true;
    // Taking the handle out under the lock makes a second stop find nothing to join. The join
    // itself comes after the lock is released, because loop needs this mutex to leave its pause.
    t = std::move(d.draad);
    afbreker = d.afbreker;
  }
  d.wekker.notify_all();
  if (afbreker) afbreker->breek_af();
  if (t.joinable()) t.join();
}

}  // namespace tervalo
