#pragma once
// The "⚙ Methode" section of the settings tab: the row of calculation sources,
// the angles panel ("custom") and the mosque search panel ("mawaqit").
//
// The section holds the values the tab's save reads (method, mosque id,
// selected-mosque line, Jumu'ah time, angle texts). Mosque searches and the
// chosen mosque's details are fetched on worker threads, one per request;
// a worker touches no widget and no value, it posts its answer to the GUI
// thread, where only the answer of the latest search (or choice) is applied
// and nothing at all once the section is gone.
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QVBoxLayout;
class QWidget;

namespace tervalo {

class MethodeSectie : public QObject {
  Q_OBJECT

 public:
  // Adds the row of method choices and the two panels (hidden) at the bottom
  // of `tab`, starting from the settings in `c`, and shows the panel of the
  // stored method. `popup_win` (may be null) is re-placed after every change
  // of method. The section is a child of `ouder` and lives as long as it.
  MethodeSectie(QVBoxLayout* tab, const Json& c, QWidget* popup_win, QObject* ouder);
  ~MethodeSectie() override;

  // The values the save reads.
  const std::string& methode() const { return methode_; }
  const std::string& moskee_id() const { return moskee_id_; }
  QString moskee_regel() const;
  const std::string& jummah() const { return jummah_; }
  QString fajr_tekst() const;
  QString isha_tekst() const;
  // The mosque items behind the rows of the list (empty while it shows a status row).
  const std::vector<Json>& moskee_lijst() const { return moskee_lijst_; }

  // Handlers (GUI thread).
  void on_methode();
  void zoek_moskeen();
  void _vul_lb(std::vector<Json> resultaten);
  void selecteer_moskee();

  // Answers that came back from a worker: applied, and dropped because a
  // later search or choice had been started meanwhile.
  int antwoorden_toegepast() const { return toegepast_; }
  int antwoorden_verworpen() const { return verworpen_; }

  struct Brievenbus;  // where workers post to; outlives the section

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override;

 private:
  void zet_methode(const std::string& m);
  void start_zoek(const std::string& term, std::uint64_t generatie);
  void start_jumua(const std::string& slug);

  std::string methode_;
  std::string moskee_id_;
  std::string jummah_;
  std::vector<Json> moskee_lijst_;
  std::uint64_t zoek_generatie_ = 0;
  std::uint64_t keuze_generatie_ = 0;
  int toegepast_ = 0;
  int verworpen_ = 0;

  QPointer<QWidget> popup_;
  QButtonGroup* keuzes_ = nullptr;
  QWidget* custom_houder_ = nullptr;
  QWidget* moskee_houder_ = nullptr;
  QLineEdit* fajr_ = nullptr;
  QLineEdit* isha_ = nullptr;
  QLineEdit* zoek_ = nullptr;
  QListWidget* lijst_ = nullptr;
  QLabel* regel_ = nullptr;
  std::shared_ptr<Brievenbus> bus_;
};

}  // namespace tervalo
