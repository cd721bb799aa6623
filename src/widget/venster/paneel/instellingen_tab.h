#pragma once
// The settings tab: the position reset, the autostart switch, the city and its
// coordinates, the calculation source (MethodeSectie) and the save.
#include <QFrame>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "toestand/state.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace tervalo {

class MethodeSectie;
class Wijziging;

// Built from cfg at construction; lives as long as its popup. Everything runs
// on the GUI thread, which never waits for the network: the city lookup goes
// to the panel's worker (ophalen/werkdraad.h) and comes back as a task for the
// GUI thread; after a save the day's schedule fetches (ophalen/dagrooster.h) and
// says when it is done. While a save is under way its button is off and the status line
// says "⏳ Opslaan...".
//
// Object names for tests: the inner column "instellingen_inhoud"; the buttons
// "reset_knop", "zoek_stad_knop", "opslaan_knop"; the check box
// "autostart_check"; the entries "stad_invoer", "lat_invoer", "lng_invoer";
// the status line "status_label"; the save's section header "sectie_opslaan".
class InstellingenTab : public QFrame {
  Q_OBJECT

 public:
  explicit InstellingenTab(QWidget* ouder = nullptr);

 signals:
  // A save went through: the popup rebuilds its times tab and shows it.
  void opgeslagen();
  // The tab took another height: the popup is re-placed.
  void grootte_gewijzigd();
  // The saved position was reset: the floating window goes to its default place.
  void positie_hersteld();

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

  // The city lookup's answer.
  void neem_stad(const QString& naam, const std::optional<std::pair<double, double>>& coord);

  // A save, in the order of its steps; stap_ says which one it waits at.
  //  1. opslaan: every value is read and checked; one refused ends the save
  //     with nothing changed.
  //  2. Stap::details: the chosen mosque's details (its Friday time) are
  //     waited for while under way, at most the service's time-out; past it
  //     they are given up, so the Friday line shows what is written.
  //  3. schrijf: the settings are written, all or nothing.
  //  4. Stap::ophalen: the day's schedule fetches for them (opslaan_klaar).
  //  5. klaar: the status line says how it went, and opgeslagen() follows.
  enum class Stap { geen, details, ophalen };
  void na_details();
  void schrijf();
  void klaar(bool opgehaald, bool andere_bron);

  // Makes the changes of `wijzig` to cfg and writes it to the file
  // (wijzig_instellingen). On failure cfg is as it was, the status line says why
  // (after `wat`), and the caller stops at this step.
  bool schrijf_config(const char* wat, const std::function<void(Wijziging&)>& wijzig);
  // A failed write on the status line, "✗ {wat}: " and the reason in Dutch;
  // the system's own description goes to standard error.
  void meld_fout(const char* wat, const std::exception& e);
  void zet_status(const QString& tekst);

  QVBoxLayout* lay_ = nullptr;
  QLineEdit* stad_ = nullptr;
  QLineEdit* lat_ = nullptr;
  QLineEdit* lng_ = nullptr;
  QLabel* status_ = nullptr;
  QCheckBox* autostart_ = nullptr;
  MethodeSectie* sectie_ = nullptr;
  QPushButton* opslaan_knop_ = nullptr;
  QTimer* details_klok_ = nullptr;  // the longest wait for the mosque's details
  std::uint64_t stad_generatie_ = 0;
  // The place of the save under way, read when its button was pressed.
  struct Plaats {
    std::string stad;
    double lat = 0, lng = 0;
  };
  Plaats plaats_;
  Stap stap_ = Stap::geen;
};

}  // namespace tervalo
