#pragma once
// The settings tab: the position reset, the autostart switch, the city and its
// coordinates, the calculation source (MethodeSectie) and the save.
#include <QFrame>
#include <QString>

#include <exception>
#include <functional>

#include "core/state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tervalo {

class MethodeSectie;
class OverlayVenster;
class PopupVenster;

// Built from cfg at construction; lives as long as its popup. Everything runs
// on the GUI thread; the city lookup and the save wait for the network there.
//
// Object names for tests: the inner column "instellingen_inhoud"; the buttons
// "reset_knop", "zoek_stad_knop", "opslaan_knop"; the check box
// "autostart_check"; the entries "stad_invoer", "lat_invoer", "lng_invoer";
// the status line "status_label"; the save's section header "sectie_opslaan".
class InstellingenTab : public QFrame {
  Q_OBJECT

 public:
  // `popup` (may be null) is the popup the tab belongs to: it is re-placed
  // when the tab changes height, and through it the tab reaches the floating
  // window (the position reset, the refresh after a save).
  explicit InstellingenTab(PopupVenster* popup = nullptr, QWidget* ouder = nullptr);

 signals:
  // A save went through: the popup rebuilds its times tab and shows it.
  void opgeslagen();

 private:
  void vul_instellingen_tab();
  void maak_positie();
  void maak_autostart();
  void maak_locatie(const Json& c);
  void maak_opslaan();

  // Adds a section header at the bottom of the tab.
  QWidget* sectie(const QString& tekst);
  // Adds a labelled entry row for `waarde` and gives the entry back.
  QLineEdit* invoer_rij(const QString& tekst, const QString& waarde, int breedte = 12);

  // The buttons' actions.
  void reset_positie();
  void toggle_autostart(bool aan);
  void zoek_stad();
  void opslaan();

  // Makes the changes of `wijzig` to cfg and writes it to the file
  // (wijzig_config). On failure cfg is as it was, the status line says why
  // (after `wat`), and the caller stops at this step.
  bool schrijf_config(const char* wat, const std::function<void(Json&)>& wijzig);
  // A failed write on the status line, "✗ {wat}: " and the reason in Dutch;
  // the system's own description goes to standard error.
  void meld_fout(const char* wat, const std::exception& e);
  // Waits, at most the service client's time-out, for the details of the
  // chosen mosque when they are still under way.
  void wacht_op_details();
  void zet_status(const QString& tekst);
  OverlayVenster* overlay() const;

  PopupVenster* popup_;
  QVBoxLayout* lay_ = nullptr;
  QLineEdit* stad_ = nullptr;
  QLineEdit* lat_ = nullptr;
  QLineEdit* lng_ = nullptr;
  QLabel* status_ = nullptr;
  QCheckBox* autostart_ = nullptr;
  MethodeSectie* sectie_ = nullptr;
};

}  // namespace tervalo
