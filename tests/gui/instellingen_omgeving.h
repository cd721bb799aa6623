#pragma once
// Surroundings for widget tests of the settings tab: a temporary program
// directory and HOME, cfg at its defaults, the stand-in service behind both
// web clients, a settings tab as a window of its own, and a receiver of the
// tasks that workers post to the GUI thread.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "../unit/cfg_hulp.h"
#include "../unit/standin.h"
#include "toestand/state.h"
#include "toestand/config.h"
#include "kern/klok.h"
#include "ophalen/dagrooster.h"
#include "ophalen/geocoder.h"
#include "ophalen/prayer_service.h"
#include "ophalen/werkdraad.h"
#include "herinneringen/herinnering_lus.h"
#include "venster/paneel/instellingen_tab.h"
#include "venster/paneel/methode_sectie.h"
#include "venster/qt_app.h"

namespace instellingen_test {

namespace fs = std::filesystem;

// HOME points into a temporary directory from before main() on, so that not
// even the toolkit's start-up touches the real home directory.
inline char tijdelijk_home_pad[64] = "/tmp/tervalo-instellingen-home-XXXXXX";
inline const std::string TIJDELIJK_HOME = [] {
  if (!::mkdtemp(tijdelijk_home_pad)) return std::string();
  ::setenv("HOME", tijdelijk_home_pad, 1);
  // Runs after static strings are gone: works on the plain buffer.
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(tijdelijk_home_pad, ec);
  });
  return std::string(tijdelijk_home_pad);
}();

inline std::string lees_bestand(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void schrijf_bestand(const fs::path& p, const std::string& tekst) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << tekst;
}

// One per test function: everything is fresh and nothing outside the
// temporary directory is touched.
class Omgeving {
 public:
  explicit Omgeving(bool met_standin = true) {
    if (!tmp_.isValid()) throw std::runtime_error("no temporary directory");
    root_ = fs::path(tmp_.path().toStdString());
    fs::create_directories(app_dir());
    fs::create_directories(home());
    ::setenv("HOME", home().c_str(), 1);
    tervalo::zet_base_dir(app_dir());
    tervalo::zet_klok([] {
      return tervalo::moment_op(
          tervalo::Datum{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{17}}, 10, 0);
    });
    tervalo::cfg_bewerk([](tervalo::Json& c) { c = tervalo::DEFAULT_CONFIG(); });
    tervalo::tijden_publiceer({});
    tervalo::notif_verstuurd_leeg();
    // Where the floating window would take them: on the GUI thread, counted
    // once they have run, whether the section applied or dropped the answer.
    tervalo::zet_gui_poster([this](tervalo::GuiTaak taak) {
      QMetaObject::invokeMethod(
          &ontvanger_,
          [this, t = std::move(taak)] {
            tervalo::veilig("een taak voor de test", t);
            ++aangekomen_;
          },
          Qt::QueuedConnection);
    });
    // The day's schedule as the program has it: fetches on the schedule's worker.
    rooster_ = std::make_unique<tervalo::Dagrooster>(
        [](std::optional<tervalo::Datum> d) { return tervalo::fetch_dag(d); },
        [](std::function<void()> taak) { tervalo::rooster_werker().geef(tervalo::Verzoeksoort::rooster, std::move(taak)); });
    tervalo::volg_dagrooster(*rooster_);
    if (met_standin) {
      standin_ = std::make_unique<tervalo::test::Standin>();
      richt_op(standin_->base_url(), standin_->ca_path().string());
    } else {
      // Nothing listens there: every request fails at once.
      richt_op("https://127.0.0.1:" + std::to_string(tervalo::test::closed_port()), "");
    }
  }
  ~Omgeving() {
    tervalo::zet_gui_poster({});
    delete frame_;
    rooster_.reset();
    tervalo::zet_base_dir({});
    tervalo::zet_klok({});
    ::setenv("HOME", TIJDELIJK_HOME.c_str(), 1);
  }

  static void richt_op(const std::string& basis, const std::string& ca) {
    tervalo::zet_gebedsdienst(tervalo::DienstAdres{basis, ca, 5});
    tervalo::zet_geocoder(tervalo::DienstAdres{basis, ca, 5});
  }

  fs::path app_dir() const { return root_ / "app"; }
  fs::path home() const { return root_ / "home"; }
  fs::path config_file() const { return app_dir() / "config.json"; }
  tervalo::test::Standin& standin() { return *standin_; }

  // Builds the tab from the current cfg, without a popup, as a window of its own.
  QWidget* bouw() {
    delete frame_;
    frame_ = new tervalo::InstellingenTab;
    QObject::connect(frame_, &tervalo::InstellingenTab::opgeslagen, [this] { ++naar_tijden; });
    frame_->show();
    return frame_;
  }
  QWidget* frame() const { return frame_; }
  // Tasks posted to the GUI thread that have run there. Workers are not
  // waited for by the program: a test that starts some waits for their
  // answers before it ends, or they would be counted in the next one.
  int aangekomen() const { return aangekomen_; }

  template <class T>
  T* vind(const char* naam) const {
    T* w = frame_->findChild<T*>(QLatin1String(naam));
    if (!w) throw std::runtime_error(std::string("widget not found: ") + naam);
    return w;
  }
  QLineEdit* invoer(const char* naam) const { return vind<QLineEdit>(naam); }
  QString status() const { return vind<QLabel>("status_label")->text(); }
  tervalo::MethodeSectie* sectie() const {
    auto* s = frame_->findChild<tervalo::MethodeSectie*>();
    if (!s) throw std::runtime_error("method section not found");
    return s;
  }
  // Clicks the button and waits for the answer of the work it started (the
  // save, the city lookup): until the status line no longer says "⏳ ".
  void klik(const char* knop) const {
    QTest::mouseClick(vind<QPushButton>(knop), Qt::LeftButton);
    if (!QTest::qWaitFor([this] { return !status().startsWith(QStringLiteral("⏳")); }, 30000))
      QTest::qFail("the work of the button did not end", __FILE__, __LINE__);
  }
  void kies_methode(const std::string& id) const {
    QTest::mouseClick(vind<QRadioButton>(("methode_" + id).c_str()), Qt::LeftButton);
  }
  void typ(const char* naam, const QString& tekst) const {
    QLineEdit* e = invoer(naam);
    e->setText(tekst);
  }

  // Saves that went through (the popup then shows its times tab).
  int naar_tijden = 0;

 private:
  QTemporaryDir tmp_;
  fs::path root_;
  std::unique_ptr<tervalo::test::Standin> standin_;
  std::unique_ptr<tervalo::Dagrooster> rooster_;
  QObject ontvanger_;
  int aangekomen_ = 0;
  tervalo::InstellingenTab* frame_ = nullptr;
};

}  // namespace instellingen_test
