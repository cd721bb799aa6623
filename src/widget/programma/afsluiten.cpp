#include "programma/afsluiten.h"

#include <QObject>

#include "venster/overlay.h"
#include "venster/qt_app.h"

namespace tervalo {

void afsluiten(OverlayVenster& venster) {
  // The panel first, then the floating window.
  veilig("het sluiten van het paneel", [&venster] { venster.sluit_popup(); });
  // The quit button that calls this lives in the panel, a child of the
  // window, so the window goes once this handler has returned.
  try {
    venster.hide();
    venster.deleteLater();
  } catch (...) {
    // errors while destroying are of no consequence: the program is ending
  }
}

void verbind_afsluiten(OverlayVenster& venster) {
  // With the window as the context: nothing is called once it is gone.
  QObject::connect(&venster, &OverlayVenster::afsluiten_gevraagd, &venster,
                   [&venster] { veilig("afsluiten", [&venster] { afsluiten(venster); }); });
}

}  // namespace tervalo
