#pragma once
// The times tab: today's schedule, one row per prayer, each marked passed,
// next (with the time left) or coming; on Fridays the Jumu'ah row among them.
#include <QFrame>

#include <array>

#include "kern/dag.h"

class QLabel;

namespace tervalo {

// A snapshot: built at construction and again at every change of the day's
// schedule (ophalen/dagrooster.h: a new day's times, a save), at no other time.
//
// Object names for tests: the header "kop"; each row "rij_{key}" with the
// property "toestand" ("volgende", "jumua", "voorbij", "komend") and the
// labels "teken", "naam", "tijd" and "rest" (shown on the next prayer's row only);
// a row without a time is hidden.
class TijdenTab : public QFrame {
  Q_OBJECT

 public:
  explicit TijdenTab(QWidget* ouder = nullptr);

  // Fills the header and the rows from the clock, tijden and cfg of this
  // moment: the rows of the moment shown, the others hidden.
  void vul_tijden_tab();

 private:
  // One prayer's row, made once.
  struct Rij {
    const char* key = "";
    QFrame* rij = nullptr;
    QLabel* teken = nullptr;
    QLabel* naam = nullptr;
    QLabel* tijd = nullptr;
    QLabel* rest = nullptr;  // shown on the next prayer's row only
  };

  void maak_rijen();

  QLabel* kop_ = nullptr;
  std::array<Rij, AANTAL_TIJDEN + 1> rijen_{};  // the day's times and the Friday prayer
};

}  // namespace tervalo
