#include "app/afsluiten.h"

#include <QWidget>

#include "ui/overlay.h"
#include "ui/popup/popup.h"
#include "ui/qt_app.h"

namespace tervalo {

void afsluiten() {
  // 1. the panel first
  veilig("het sluiten van het paneel", sluit_popup);
  // 2. then the floating window. The quit button that calls this lives in the
  // panel, a child of the window, so the window goes once this handler has
  // returned; its destruction ends the event loop.
  try {
    if (QWidget* root = overlay_root()) {
      root->hide();
      root->deleteLater();
    }
  } catch (...) {
    // errors while destroying are of no consequence: the program is ending
  }
}

}  // namespace tervalo
