#include "reminders/herinnering_lus.h"
#include "reminders/notif.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <thread>
#include <utility>

#include "prayer/prayer_service.h"
#include "reminders/herinnering.h"

namespace tervalo {

void loop(GuiTaak ververs) {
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
    std::this_thread::sleep_for(std::chrono::seconds(30));
  }
}

void start_herinneringen(GuiTaak ververs) {
  try {
    std::thread([ververs = std::move(ververs)]() mutable {
      try {
        loop(std::move(ververs));
      } catch (...) {
        // loop() catches per pass; this only guards its set-up
        std::cerr << "tervalo-widget: herinneringen gestopt\n";
      }
    }).detach();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: herinneringen niet gestart: " << e.what() << '\n';
  }
}

}  // namespace tervalo
