// Desktop notifications through notify-send: started detached by
// QProcess::startDetached (no shell, the arguments one by one, output to the
// null device, in the user's own environment: start_los). The child is started
// through a short-lived intermediate process that Qt reaps at once, so the
// notification itself is never our child: no zombie is left and no thread
// waits for it. When the command
// cannot be started at all (not installed, not executable) the program says so
// once on stderr and goes on without notifications.
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <string>

#include "toestand/omgeving.h"
#include "herinneringen/notif.h"

namespace tervalo {
namespace {

std::atomic<bool> g_start_gemeld{false};

void meld_niet_gestart() {
  if (g_start_gemeld.exchange(true)) return;
  std::fputs("tervalo-widget: notify-send kon niet worden gestart; meldingen worden niet getoond\n", stderr);
}

}  // namespace

void notif(const std::string& titel, const std::string& bericht) {
  try {
    // Looked up on PATH here: Qt does not report a program it cannot find.
    const QString programma = QStandardPaths::findExecutable(QStringLiteral("notify-send"));
    if (programma.isEmpty()) {
      meld_niet_gestart();
      return;
    }
    // not found, not executable, no resources: no notification
    if (!start_los(programma, {QStringLiteral("--urgency=normal"), QStringLiteral("--expire-time=12000"),
                               QString::fromStdString(titel), QString::fromStdString(bericht)}))
      meld_niet_gestart();
  } catch (...) {
    // a notification is never worth ending the caller for
  }
}

}  // namespace tervalo
