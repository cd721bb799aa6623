#include "programma/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "programma/afsluiten.h"
#include "programma/enkele_instantie.h"
#include "programma/opdrachtregel.h"
#include "toestand/state.h"
#include "toestand/autostart.h"
#include "toestand/config.h"
#include "ophalen/dagrooster.h"
#include "netwerk/fetch.h"
#include "ophalen/prayer_service.h"
#include "ophalen/werkdraad.h"
#include "herinneringen/herinnering_lus.h"
#include "venster/overlay.h"
#include "venster/qt_app.h"

namespace tervalo {

int start_programma() {
  // Set before any other thread exists: setenv races with getenv and tzset.
  zet_gui_omgeving();

  // One widget per display and program directory. A second start ends here,
  // before it has read or written anything; the lock is held until the
  // process ends.
  const InstantieSlot slot = neem_instantie_slot();
  if (slot.uitslag() == Instantie::draait_al) {
    std::cerr << "tervalo-widget: Tervalo draait al." << std::endl;
    return 0;
  }
  if (slot.uitslag() == Instantie::onbewaakt)
    std::cerr << "tervalo-widget: geen slot tegen een tweede start (" << slot.fout()
              << "); het programma start zonder." << std::endl;

  laad_config();
  pas_dienst_instelling_toe(std::cerr);
  // The settings only a hand-edited file holds: a refused value said once now.
  controleer_extra_instellingen(cfg_kopie());

  // The login autostart entry is rewritten at every start while the setting is on.
  if (lees(instelling::AUTOSTART)) {
    try {
      zet_autostart(true);
    } catch (const std::exception& e) {
      std::cerr << "tervalo-widget: autostart-item niet geschreven: " << e.what() << '\n';
    }
  }

  // Without a display there is nothing to show: end before any reminder goes out.
  std::string reden;
  if (!x_display_bereikbaar(reden)) {
    std::cerr << "tervalo-widget: geen X-display beschikbaar (" << reden
              << "); het zwevende venster kan niet worden getoond. Cannot open display."
              << std::endl;
    return 1;
  }

  // Today's schedule, empty on failure: the schedule object tries again. The
  // service is asked over Qt Network, which needs an application object but
  // not the windows' one: a bare one lets the first exchange go out at once
  // instead of after the X connection and the platform plugin. It goes, with
  // the network thread, before the windows' application is made: Qt has one
  // application object at a time, and no Qt thread may run without one. The
  // times computed on the device need neither.
  const Datum datum = vandaag();
  OpgehaaldeDag eerste;
  if (heeft_gebedsdienst()) {
    const auto kern = maak_kern_app();
    eerste = fetch_dag();
    stop_netwerk();
  } else {
    eerste = fetch_dag();
  }

  // Half a second before the window appears, so a desktop that starts many
  // programs at login has settled. The GUI's set-up (the X connection, the
  // fonts, the style) is done meanwhile; no window exists before it ends.
  const auto einde_pauze = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  const auto app = maak_app();
  // From here on the schedule object alone decides when to fetch again; its
  // fetches run on the schedule's worker. The reminders follow its changes.
  Dagrooster rooster([](std::optional<Datum> d) { return fetch_dag(d); },
                   [](std::function<void()> taak) { rooster_werker().geef(Verzoeksoort::rooster, std::move(taak)); });
  rooster.start(std::move(eerste), datum);
  start_herinneringen(rooster);
  bereid_overlay_voor();
  std::this_thread::sleep_until(einde_pauze);

  const int status = start_overlay(verbind_afsluiten);
  // Every thread the program started ends before the application object
  // goes: the workers and the reminder thread (an exchange under way is
  // ended), then the network thread.
  paneel_werker().stop();
  details_werker().stop();
  rooster_werker().stop();
  stop_herinneringen();
  stop_netwerk();
  return status;
}

void voer_uit(int argc, char** argv) {
  int status = 1;
  try {
    if (auto modus = voer_opdrachtregel_uit(argc, argv, std::cout, std::cerr)) {
      status = *modus;
    } else {
      status = start_programma();
    }
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "tervalo-widget: onbekende fout\n";
  }
  // After a normal quit every thread has ended by now; after an error some
  // may still wait on the network: leave without running static destructors.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace tervalo
