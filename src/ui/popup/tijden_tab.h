#pragma once
// The times tab: today's schedule, one row per prayer, each marked passed,
// next (with the time left) or coming; on Fridays the Jumu'ah row among them.
#include <QFrame>

namespace tervalo {

// A snapshot: built at construction and again at every change of the day's
// schedule (prayer/dagschema.h: a new day's times, a save), at no other time.
//
// Object names for tests: the header "kop"; each row "rij_{key}" with the
// property "toestand" ("volgende", "jumuah", "voorbij", "komend") and the
// labels "teken", "naam", "tijd" and, on the next prayer's row, "rest".
class TijdenTab : public QFrame {
  Q_OBJECT

 public:
  explicit TijdenTab(QWidget* ouder = nullptr);

  // Builds the tab anew from the clock, tijden and cfg of this moment; the
  // rows shown before go.
  void vul_tijden_tab();

 private:
  void leeg();
};

}  // namespace tervalo
