#include "reminders/herinnering_lus.h"
#include "reminders/notif.h"

#include <pthread.h>

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "prayer/dagschema.h"
#include "reminders/herinnering.h"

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
  HerinneringThread thread{vandaag(), notif, willekeurige_kiezer()};
  for (;;) {
    try {
      herinnering_pass(thread);
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: herinneringen: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "tervalo-widget: herinneringen: onbekende fout\n";
    }
    std::unique_lock<std::mutex> hold(d.mutex);
    d.wekker.wait_for(hold, std::chrono::seconds(30), [&d] { return d.stoppen || d.gewekt; });
    if (d.stoppen) return;
    d.gewekt = false;
  }
}

void volg_dagschema(Dagschema& schema) {
  QObject::connect(&schema, &Dagschema::gewijzigd, &schema, [](Dagschema::Aanleiding waarom) {
    if (waarom == Dagschema::Aanleiding::opslaan) notif_verstuurd_leeg();
    wek_herinneringen();
  });
}

void start_herinneringen(Dagschema& schema) {
  volg_dagschema(schema);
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
    t = std::move(d.draad);
  }
  d.wekker.notify_all();
  if (t.joinable()) t.join();
}

}  // namespace tervalo
