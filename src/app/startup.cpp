#include "app/startup.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <thread>

#include "app/state.h"
#include "core/autostart.h"
#include "core/config.h"
#include "prayer/prayer_service.h"
#include "reminders/reminders.h"
#include "ui/overlay.h"

namespace tervalo {

int start_programma() {
  // 1. settings
  laad_config();

  // 2. login autostart entry, rewritten at every start while the setting is on
  if (cfg_aan(cfg_kopie(), "autostart", true)) {
    try {
      zet_autostart(true);
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: autostart-item niet geschreven: " << e.what() << '\n';
    }
  }

  // 3-6. The application object comes first: fetching runs on Qt Network.
  return start_overlay([] {
    // 3. today's schedule (empty on failure)
    tijden_publiceer(fetch_tijden());

    // 4. reminders
    start_herinneringen();

    // 5.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  });  // 6. floating window and event loop
}

}  // namespace tervalo
