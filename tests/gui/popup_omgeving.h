#pragma once
// Shared set-up for the popup's widget tests: a private program directory and
// HOME, a fixed clock, the default settings, and readers of a widget's colours.
#include <QColor>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QDir>
#include <QLabel>
#include <QPalette>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <map>
#include <string>

#include "../unit/cfg_hulp.h"
#include "toestand/state.h"
#include "toestand/config.h"
#include "kern/klok.h"

namespace popup_test {

using namespace std::chrono;

// 2026-12-16 is a Wednesday, 2026-12-18 a Friday.
inline constexpr int WOENSDAG = 16;
inline constexpr int VRIJDAG = 18;

inline tervalo::Moment op(int dag, int uur, int minuut, int seconde = 0) {
  return tervalo::moment_op(tervalo::Datum{year{2026}, month{12}, day{static_cast<unsigned>(dag)}}, uur,
                            minuut, seconde);
}

inline void zet_nu(tervalo::Moment m) {
  tervalo::zet_klok([m] { return m; }, [] { return 1.8e9; });
}

// Default settings with the given text settings over them.
inline void zet_cfg(const std::map<std::string, tervalo::Json>& waarden = {}) {
  tervalo::cfg_bewerk([&](tervalo::Json& c) {
    c = tervalo::DEFAULT_CONFIG();
    for (const auto& [k, v] : waarden) c[k] = v;
    return 0;
  });
}

// A temporary directory as the program's directory and as HOME, for the
// life of the test program.
class Omgeving {
 public:
  Omgeving() {
    tervalo::zet_base_dir(dir_.path().toStdString());
    qputenv("HOME", dir_.path().toLocal8Bit());
  }
  ~Omgeving() { tervalo::zet_base_dir({}); }
  QString pad() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// The colours a widget is drawn with, as #rrggbb, after its style sheet has
// been applied.
inline QString tekstkleur(QWidget* w) {
  w->ensurePolished();
  return w->palette().color(w->foregroundRole()).name();
}
inline QString grondkleur(QWidget* w) {
  w->ensurePolished();
  return w->palette().color(w->backgroundRole()).name();
}
inline QString klein(const char* kleur) { return QString::fromLatin1(kleur).toLower(); }

// The pointer entering and leaving a widget.
inline void stuur_binnen(QWidget* w) {
  QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
  QCoreApplication::sendEvent(w, &e);
}
inline void stuur_buiten(QWidget* w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(w, &e);
}

}  // namespace popup_test
