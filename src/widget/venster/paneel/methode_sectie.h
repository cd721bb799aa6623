#pragma once
// The "⚙ Methode" section of the settings tab: the row of calculation sources,
// the angles panel ("custom") and the mosque search panel ("mawaqit").
//
// The section holds the values the tab's save reads (method, mosque id,
// selected-mosque line, Jumu'ah time, angle texts). Mosque searches and the
// chosen mosque's details are fetched on the panel's worker (paneel_werker),
// where a new search ends the one before and a new choice the details of the
// one before; the worker touches no widget and no value, it posts its answer
// to the GUI thread (post_naar_gui), where only the answer of the latest
// search (or choice) is applied and nothing at all once the section is gone.
//
// The Jumu'ah time belongs to the chosen mosque: a choice empties it at once,
// and the details' time, when one comes and is a time text, fills it. The
// line below the chosen mosque says which: "Vrijdaggebed: {HH:MM}" or
// "Vrijdaggebed: onbekend", nothing while the details are under way.
#include <QPointer>
#include <QWidget>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "toestand/state.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;

namespace tervalo {

// Object names for tests: the choices "methode_{id}" in the row
// "methode_rij"; the panels "custom_frame" and "moskee_frame"; the entries
// "fajr_invoer", "isha_invoer", "moskee_zoek"; the list "moskee_lijst"; the
// selected-mosque line "moskee_regel" and below it the Friday line "jumua_regel".
class MethodeSectie : public QWidget {
  Q_OBJECT

 public:
  // The row of method choices and below it the two panels (hidden), in a
  // layout of its own, starting from the settings in `c`; shows the panel of
  // the stored method.
  explicit MethodeSectie(const Json& c, QWidget* ouder = nullptr);

  // The values the save reads.
  const std::string& methode() const { return methode_; }
  const std::string& moskee_id() const { return moskee_id_; }
  // The chosen mosque's name as it is saved (empty when none is chosen).
  const std::string& moskee_naam() const { return moskee_naam_; }
  const std::string& jumua() const { return jumua_; }
  QString fajr_tekst() const;
  QString isha_tekst() const;
  // Whether the details of the chosen mosque are still under way.
  bool details_onderweg() const { return details_onderweg_; }
  // A save no longer waits for them: their answer, should it still come, is
  // not taken, and the Friday line says the time is unknown (none is saved).
  void geef_details_op();

 signals:
  // The details of the chosen mosque are in (with a time or without), and
  // the Jumu'ah time is what they make it.
  void details_binnen();
  // The section took another height (a panel shown or hidden, the Friday
  // line changed): the window that holds it takes its new size.
  void grootte_gewijzigd();

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void maak_keuzes(QVBoxLayout* lay);
  void maak_hoeken(QVBoxLayout* lay, const QString& fajr, const QString& isha);
  void maak_moskee(QVBoxLayout* lay, const QString& regel);

  // Handlers, on the GUI thread.
  void on_methode();
  void zoek_moskeen();
  void vul_lb(std::vector<Json> resultaten);
  void selecteer_moskee();
  void neem_jumua(const std::string& jumua);
  void zet_jumua(const QString& tekst);

  // Worker bodies: each fetches on the panel's worker and posts its answer, which
  // the section applies only while it exists and the request is its latest.
  static void doe_zoek(QPointer<MethodeSectie> sectie, std::string term, std::uint64_t generatie);
  static void haal_jumua(QPointer<MethodeSectie> sectie, std::string slug, std::uint64_t generatie);

  std::string methode_;
  std::string moskee_id_;
  std::string moskee_naam_;
  std::string jumua_;
  std::uint64_t zoek_generatie_ = 0;
  std::uint64_t keuze_generatie_ = 0;
  bool details_onderweg_ = false;

  QButtonGroup* keuzes_ = nullptr;
  QWidget* custom_houder_ = nullptr;
  QWidget* moskee_houder_ = nullptr;
  QLineEdit* fajr_ = nullptr;
  QLineEdit* isha_ = nullptr;
  QLineEdit* zoek_ = nullptr;
  QListWidget* lijst_ = nullptr;
  QLabel* regel_ = nullptr;
  QLabel* jumua_regel_ = nullptr;
};

}  // namespace tervalo
