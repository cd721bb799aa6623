// The floating window on the offscreen platform: placement, text, size after
// a text change, dragging and clicking, the tick's fetch after a pause,
// posting from other threads, quitting, and exceptions in the event loop.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "../unit/cfg_hulp.h"
#include "../unit/standin.h"
#include "programma/afsluiten.h"
#include "toestand/state.h"
#include "toestand/config.h"
#include "kern/json_text.h"
#include "kern/klok.h"
#include "ophalen/dagrooster.h"
#include "ophalen/prayer_service.h"
#include "ophalen/werkdraad.h"
#include "venster/overlay.h"
#include "venster/paneel/popup.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

using namespace tervalo;
namespace fs = std::filesystem;

namespace {

// A fixed local date-time: Thursday 17 December 2026 (not a Friday).
const Datum DAG{std::chrono::year{2026}, std::chrono::month{12}, std::chrono::day{17}};

Moment om(int uur, int minuut, int seconde = 0) { return moment_op(DAG, uur, minuut, seconde); }

Tijden dag_rooster() {
  return {{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
          {"asr", "15:42"},  {"maghrib", "16:33"}, {"isha", "18:27"}};
}

std::string lees(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The configuration file's layout for the defaults with the given position.
std::string verwacht_bestand(int x, int y) {
  return "{\n"
         "  \"stad\": \"Tilburg\",\n"
         "  \"lat\": 51.5555,\n"
         "  \"lng\": 5.0913,\n"
         "  \"methode\": \"zarvo\",\n"
         "  \"moskee\": \"\",\n"
         "  \"moskee_naam\": \"\",\n"
         "  \"jummah\": \"\",\n"
         "  \"notify_min\": 15,\n"
         "  \"fajr_angle\": 9,\n"
         "  \"isha_angle\": 12,\n"
         "  \"positie_x\": " + std::to_string(x) + ",\n"
         "  \"positie_y\": " + std::to_string(y) + ",\n"
         "  \"autostart\": true\n"
         "}";
}

QSize scherm() { return QGuiApplication::primaryScreen()->geometry().size(); }

// The open popup: a shown window of the floating window's (a closed one is
// hidden at once and deleted later).
PopupVenster* open_popup(QWidget* venster) {
  for (PopupVenster* p : venster->findChildren<PopupVenster*>())
    if (p->isVisible()) return p;
  return nullptr;
}

}  // namespace

class TestOverlay : public QObject {
  Q_OBJECT

  fs::path dir_;
  Moment nu_ = om(14, 37);
  double wand_ = 1000.0;
  QPointer<OverlayVenster> venster_;
  std::unique_ptr<Dagrooster> rooster_;
  std::function<OpgehaaldeDag(std::optional<Datum>)> haal_;  // empty: the real fetch

  QLabel* label() { return venster_->findChild<QLabel*>(QStringLiteral("overlay_label")); }
  PopupVenster* popup() { return open_popup(venster_); }

  // Runs the tick now, through the window's own timer: started at 0 ms, it
  // fires at the next turn of the event loop, and the tick re-arms it for 15 s.
  void tik() {
    auto* timer = venster_->findChild<QTimer*>(QStringLiteral("overlay_tick"));
    QVERIFY(timer);
    timer->start(0);
    QTRY_COMPARE(timer->interval(), 15000);
    QVERIFY(timer->isActive());
  }

  void zet_positie(long long x, long long y) {
    cfg_ruw("positie_x", x);
    cfg_ruw("positie_y", y);
  }

  // A mouse event at a screen position, routed through the window as the
  // window system would deliver it (so the child under the pointer is found).
  void muis(QEvent::Type soort, QPoint scherm_punt) {
    QWindow* w = venster_->windowHandle();
    const QPoint lokaal = scherm_punt - venster_->pos();
    switch (soort) {
      case QEvent::MouseButtonPress:
        QTest::mousePress(w, Qt::LeftButton, {}, lokaal);
        break;
      case QEvent::MouseMove:
        QTest::mouseMove(w, lokaal);
        break;
      case QEvent::MouseButtonRelease:
        QTest::mouseRelease(w, Qt::LeftButton, {}, lokaal);
        break;
      default:
        QFAIL("unexpected event type");
    }
  }

  OverlayVenster* maak() {
    venster_ = new OverlayVenster();
    // QVERIFY cannot return a value: record the failure and let the caller go on.
    if (!QTest::qWaitForWindowExposed(venster_))
      QTest::qFail("the floating window was not exposed", __FILE__, __LINE__);
    return venster_;
  }

 private slots:
  void init() {
    dir_ = fs::temp_directory_path() / ("tervalo-gui-overlay-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    zet_base_dir(dir_);
    laad_config();
    tijden_publiceer({});
    nu_ = om(14, 37);
    wand_ = 1000.0;
    zet_klok([this] { return nu_; }, [this] { return wand_; });
    // The day's schedule as the program has it, its fetches on the schedule's worker.
    haal_ = {};
    rooster_ = std::make_unique<Dagrooster>(
        [this](std::optional<Datum> d) { return haal_ ? haal_(d) : fetch_dag(d); },
        [](std::function<void()> taak) { rooster_werker().geef(Verzoeksoort::rooster, std::move(taak)); });
  }

  void cleanup() {
    delete venster_.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rooster_.reset();
    zet_klok({}, {});
    zet_base_dir({});
    fs::remove_all(dir_);
  }

  // ---- placement ------------------------------------------------------------
  void plaatsing_data() {
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    const int sw = scherm().width(), sh = scherm().height();
    QTest::newRow("default corner") << -1 << -1 << 150 << 25 << sw - 160 << sh - 77;
    QTest::newRow("saved y only") << -1 << 300 << 150 << 25 << sw - 160 << 300;
    QTest::newRow("saved x only") << 40 << -7 << 150 << 25 << 40 << sh - 77;
    QTest::newRow("saved inside") << 12 << 34 << 150 << 25 << 12 << 34;
    QTest::newRow("zero is a place") << 0 << 0 << 150 << 25 << 0 << 0;
    QTest::newRow("saved beyond smaller screen") << sw + 500 << sh + 500 << 150 << 25 << sw - 150
                                                 << sh - 25;
    QTest::newRow("exactly at the edge") << sw - 150 << sh - 25 << 150 << 25 << sw - 150 << sh - 25;
    QTest::newRow("wider than screen, default") << -1 << -1 << sw + 40 << 25 << 0 << sh - 77;
    QTest::newRow("wider than screen, saved") << 30 << 30 << sw + 40 << 25 << 0 << 30;
    QTest::newRow("taller than screen") << -1 << 10 << 150 << sh + 1 << sw - 160 << 0;
    QTest::newRow("default with no room") << -1 << -1 << sw - 5 << sh - 40 << 0 << 0;
  }
  void plaatsing() {
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, x);
    QFETCH(int, y);
    zet_positie(px, py);
    OverlayVenster* root = maak();
    root->resize(w, h);
    root->herplaats();
    QCOMPARE(root->pos(), QPoint(x, y));
    QCOMPARE(root->size(), QSize(w, h));
  }

  // Hand-edited positions beyond 64 bits are whole numbers of 0 or more (or
  // below 0) like any other: far out clamps to the screen's edge.
  void plaatsing_voorbij_64_bits_data() {
    QTest::addColumn<QString>("px");
    QTest::addColumn<QString>("py");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    const int sw = scherm().width(), sh = scherm().height();
    QTest::newRow("2^63 and 10^23") << "9223372036854775808" << "100000000000000000000000" << sw - 150
                                    << sh - 25;
    QTest::newRow("as 5000") << "5000" << "5000" << sw - 150 << sh - 25;
    QTest::newRow("a fraction far out") << "1e30" << "12" << sw - 150 << 12;
    QTest::newRow("far below zero is the default place") << "-100000000000000000000000" << "12" << sw - 160
                                                         << 12;
  }
  void plaatsing_voorbij_64_bits() {
    QFETCH(QString, px);
    QFETCH(QString, py);
    QFETCH(int, x);
    QFETCH(int, y);
    // Read as the settings file is read.
    const auto c = lees_json("{\"x\": " + px.toStdString() + ", \"y\": " + py.toStdString() + "}");
    QVERIFY(c.has_value());
    cfg_ruw("positie_x", (*c)["x"]);
    cfg_ruw("positie_y", (*c)["y"]);
    OverlayVenster* root = maak();
    root->resize(150, 25);
    root->herplaats();
    QCOMPARE(root->pos(), QPoint(x, y));
  }

  // ---- creation -------------------------------------------------------------
  void venster_en_label() {
    OverlayVenster* root = maak();
    QVERIFY(post_naar_gui([] {}));  // tasks for the GUI thread arrive here now
    const auto f = root->windowFlags();
    for (auto vlag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                      Qt::X11BypassWindowManagerHint})
      QVERIFY(f.testFlag(vlag));
    QCOMPARE(root->windowType(), Qt::Tool);
    QCOMPARE(root->windowTitle(), QString::fromLatin1(OVERLAY_TITEL));
    QCOMPARE(root->palette().color(QPalette::Window), QColor(theme::C_BG));
    QCOMPARE(root->cursor().shape(), Qt::SizeAllCursor);

    QLabel* label = this->label();
    QVERIFY(label != nullptr);
    QCOMPARE(label->parentWidget(), root);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->font().family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(label->font().pointSize(), 10);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(theme::C_GOUD));
    QCOMPARE(label->palette().color(QPalette::Window), QColor(theme::C_BG));
    QCOMPARE(label->contentsMargins(), QMargins(10, 4, 10, 4));
    QCOMPARE(label->cursor().shape(), Qt::SizeAllCursor);

    // requested size at the default place; the label fills it from the top
    const QSize wil = label->sizeHint();
    QCOMPARE(root->size(), wil);
    QCOMPARE(root->pos(), QPoint(scherm().width() - wil.width() - 10, scherm().height() - wil.height() - 52));
    QCOMPARE(label->geometry().topLeft(), QPoint(0, 0));
    QVERIFY(root->isVisible());

    // the first tick 30 s after the window appears
    auto* timer = root->findChild<QTimer*>(QStringLiteral("overlay_tick"));
    QVERIFY(timer && timer->isActive() && timer->isSingleShot());
    QCOMPARE(timer->interval(), 30000);
  }

  // ---- text -----------------------------------------------------------------
  void tekst_data() {
    QTest::addColumn<bool>("met_rooster");
    QTest::addColumn<int>("uur");
    QTest::addColumn<int>("minuut");
    QTest::addColumn<int>("seconde");
    QTest::addColumn<QString>("tekst");
    QTest::newRow("hours and minutes") << true << 14 << 37 << 0 << "  Asr  1u 5m  ";
    QTest::newRow("minutes only") << true << 15 << 28 << 0 << "  Asr  14m  ";
    QTest::newRow("last minute") << true << 15 << 41 << 30 << "  Asr  0m  ";
    QTest::newRow("early morning") << true << 3 << 0 << 0 << "  Fajr  3u 44m  ";
    QTest::newRow("after the last prayer") << true << 19 << 0 << 0 << "  Tervalo  ";
    QTest::newRow("empty schedule") << false << 14 << 37 << 0 << "  Tervalo  ";
  }
  void tekst() {
    QFETCH(bool, met_rooster);
    QFETCH(int, uur);
    QFETCH(int, minuut);
    QFETCH(int, seconde);
    QFETCH(QString, tekst);
    if (met_rooster) tijden_publiceer(dag_rooster());
    nu_ = om(uur, minuut, seconde);
    QCOMPARE(QString::fromStdString(overlay_tekst()), tekst);
    maak();
    QCOMPARE(label()->text(), tekst);
  }

  // The tooltip is the Hijri date of the clock's day, made when it is asked
  // for, with the setting hijri_correctie; the tip's window carries its text.
  void tooltip_toont_hijri_datum() {
    maak();
    const QPoint midden = venster_->rect().center();
    QHelpEvent vraag(QEvent::ToolTip, midden, venster_->mapToGlobal(midden));
    QApplication::sendEvent(venster_, &vraag);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("8 Rajab 1448"));  // 17 December 2026
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    cfg_ruw("hijri_correctie", 1);
    nu_ = moment_op(Datum{std::chrono::year{2026}, std::chrono::month{3}, std::chrono::day{19}}, 12, 0);
    QHelpEvent weer(QEvent::ToolTip, midden, venster_->mapToGlobal(midden));
    QApplication::sendEvent(venster_, &weer);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("1 Sjawwal 1447"));
    bool gevonden = false;
    for (QWidget* w : QApplication::topLevelWidgets())
      gevonden = gevonden || (w->isVisible() && w->windowTitle() == QStringLiteral("1 Sjawwal 1447"));
    QVERIFY(gevonden);
    QToolTip::hideText();
  }

  // Below the Hijri date, the day's next congregation while one is still to
  // come, as the schedule's fetch brought it; a day without any keeps the date alone.
  void tooltip_toont_volgende_iqamah() {
    maak();
    haal_ = [](std::optional<Datum>) {
      return OpgehaaldeDag{dag_rooster(), {{"asr", "15:52"}, {"isha", "18:40"}}};
    };
    rooster_->na_pauze();
    QTRY_VERIFY(!iqamah_nu()->empty());
    const QPoint midden = venster_->rect().center();
    auto tip = [this, midden] {
      QHelpEvent vraag(QEvent::ToolTip, midden, venster_->mapToGlobal(midden));
      QApplication::sendEvent(venster_, &vraag);
      const QString tekst =
          QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000) ? QToolTip::text() : QString();
      QToolTip::hideText();
      return tekst;
    };
    QCOMPARE(tip(), QStringLiteral("8 Rajab 1448\nIqamah Asr 15:52"));
    nu_ = om(15, 52);
    QCOMPARE(tip(), QStringLiteral("8 Rajab 1448\nIqamah Isha 18:40"));
    nu_ = om(18, 40);
    QCOMPARE(tip(), QStringLiteral("8 Rajab 1448"));
    // a day fetched without congregations
    nu_ = om(9, 0);
    haal_ = [](std::optional<Datum>) { return OpgehaaldeDag{dag_rooster()}; };
    rooster_->na_pauze();
    QTRY_VERIFY(iqamah_nu()->empty());
    QCOMPARE(tip(), QStringLiteral("8 Rajab 1448"));
  }

  void verversing_volgt_klok_en_rooster() {
    OverlayVenster* root = maak();
    QCOMPARE(label()->text(), QStringLiteral("  Tervalo  "));
    tijden_publiceer(dag_rooster());
    root->update_overlay();
    QCOMPARE(label()->text(), QStringLiteral("  Asr  1u 5m  "));
    nu_ = om(15, 50);
    root->update_overlay();
    QCOMPARE(label()->text(), QStringLiteral("  Maghrib  43m  "));
  }

  // The window follows the day's schedule's changes by itself.
  void verversing_volgt_dagrooster() {
    maak();
    QCOMPARE(label()->text(), QStringLiteral("  Tervalo  "));
    haal_ = [](std::optional<Datum>) { return dag_rooster(); };
    rooster_->na_pauze();
    QTRY_COMPARE(label()->text(), QStringLiteral("  Asr  1u 5m  "));
  }

  // ---- size after a text change ----------------------------------------------------
  void grootte_volgt_tekst_standaardplek() {
    OverlayVenster* root = maak();  // idle text
    const QSize s = scherm();
    const int smal = root->width();
    tijden_publiceer(dag_rooster());
    root->update_overlay();  // "  Asr  1u 5m  " is longer
    QVERIFY(root->width() > smal);
    QCOMPARE(root->size(), label()->sizeHint());
    QCOMPARE(root->x() + root->width(), s.width() - 10);  // grew to the left
    QCOMPARE(root->y() + root->height(), s.height() - 52);
  }

  void grootte_volgt_tekst_opgeslagen_plek() {
    zet_positie(100, 200);
    OverlayVenster* root = maak();
    QCOMPARE(root->pos(), QPoint(100, 200));
    tijden_publiceer(dag_rooster());
    venster_->update_overlay();
    QCOMPARE(root->size(), label()->sizeHint());
    QCOMPARE(root->pos(), QPoint(100, 200));  // left edge kept
  }

  void grootte_volgt_tekst_blijft_op_scherm() {
    const QSize s = scherm();
    zet_positie(s.width(), s.height());  // pulled to the bottom-right corner
    OverlayVenster* root = maak();
    QCOMPARE(root->x() + root->width(), s.width());
    tijden_publiceer(dag_rooster());
    venster_->update_overlay();
    QCOMPARE(root->size(), label()->sizeHint());
    QCOMPARE(root->x() + root->width(), s.width());
    QCOMPARE(root->y() + root->height(), s.height());
  }

  void grootte_volgt_tekst_tijdens_slepen() {
    // A refresh in the middle of a drag from the default place leaves the window under the pointer.
    OverlayVenster* root = maak();
    const QPoint p = root->pos() + QPoint(3, 3);
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(-100, -100));
    const QPoint gesleept = root->pos();
    tijden_publiceer(dag_rooster());
    venster_->update_overlay();
    QCOMPARE(root->size(), label()->sizeHint());
    QCOMPARE(root->pos(), gesleept);
    muis(QEvent::MouseButtonRelease, p + QPoint(-100, -100));
    QCOMPARE(root->pos(), gesleept);
  }

  // ---- dragging and clicking ---------------------------------------------------------
  void klik_binnen_drempel() {
    zet_positie(100, 100);
    OverlayVenster* root = maak();
    const QPoint start = root->pos();
    // over the label and over the window's own ground alike
    const QPoint p = start + QPoint(root->width() / 2, root->height() / 2);
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(4, -4));
    muis(QEvent::MouseMove, p + QPoint(-4, 3));
    muis(QEvent::MouseButtonRelease, p + QPoint(3, 4));
    QCOMPARE(root->pos(), start);
    QVERIFY(popup() == nullptr);  // only after 10 ms
    QTRY_VERIFY_WITH_TIMEOUT(popup() != nullptr, 2000);
    QVERIFY(!fs::exists(CONFIG_FILE()));  // nothing saved
    // A second click closes it again: each release toggles once.
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseButtonRelease, p);
    QTRY_VERIFY_WITH_TIMEOUT(popup() == nullptr, 2000);
    QCOMPARE(root->pos(), start);
    QVERIFY(!fs::exists(CONFIG_FILE()));
  }

  void sleep_verplaatst_en_bewaart() {
    zet_positie(100, 100);
    OverlayVenster* root = maak();
    const QPoint p = root->pos() + QPoint(3, 3);  // near the corner: the window's ground
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(5, 0));  // passes the threshold: jumps 5 px
    QCOMPARE(root->pos(), QPoint(105, 100));
    muis(QEvent::MouseMove, p + QPoint(2, 1));  // back inside 4 px: keeps following
    QCOMPARE(root->pos(), QPoint(102, 101));
    muis(QEvent::MouseMove, p + QPoint(60, 40));
    QCOMPARE(root->pos(), QPoint(160, 140));
    muis(QEvent::MouseButtonRelease, p + QPoint(60, 40));
    QCOMPARE(QString::fromStdString(lees(CONFIG_FILE())),
             QString::fromStdString(verwacht_bestand(160, 140)));
    const Json c = cfg_kopie();
    QVERIFY(c["positie_x"].is_number_integer());
    QCOMPARE(c["positie_x"].get<int>(), 160);
    QCOMPARE(c["positie_y"].get<int>(), 140);
    QTest::qWait(50);
    QVERIFY(popup() == nullptr);  // a drag is not a click
  }

  void sleep_terug_naar_begin_bewaart_ongewijzigd() {
    zet_positie(100, 100);
    OverlayVenster* root = maak();
    const QPoint p = root->pos() + QPoint(3, 3);
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(0, -9));
    muis(QEvent::MouseMove, p);
    muis(QEvent::MouseButtonRelease, p);
    QCOMPARE(root->pos(), QPoint(100, 100));
    QCOMPARE(QString::fromStdString(lees(CONFIG_FILE())),
             QString::fromStdString(verwacht_bestand(100, 100)));
    QTest::qWait(50);
    QVERIFY(popup() == nullptr);
  }

  void sleep_klemt_aan_schermrand() {
    zet_positie(20, 20);
    OverlayVenster* root = maak();
    const QSize s = scherm();
    const QPoint p = root->pos() + QPoint(3, 3);
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(-200, -200));
    QCOMPARE(root->pos(), QPoint(0, 0));
    muis(QEvent::MouseMove, p + QPoint(s.width() * 2, s.height() * 2));
    QCOMPARE(root->pos(), QPoint(s.width() - root->width(), s.height() - root->height()));
    muis(QEvent::MouseButtonRelease, p + QPoint(s.width() * 2, s.height() * 2));
    QCOMPARE(QString::fromStdString(lees(CONFIG_FILE())),
             QString::fromStdString(
                 verwacht_bestand(s.width() - root->width(), s.height() - root->height())));
  }

  void andere_knoppen_doen_niets() {
    zet_positie(100, 100);
    OverlayVenster* root = maak();
    QWindow* w = root->windowHandle();
    const QPoint lokaal(3, 3);
    QTest::mousePress(w, Qt::RightButton, {}, lokaal);
    QTest::mouseMove(w, lokaal + QPoint(30, 30));
    QTest::mouseRelease(w, Qt::RightButton, {}, lokaal + QPoint(30, 30));
    QTest::qWait(50);
    QCOMPARE(root->pos(), QPoint(100, 100));
    QVERIFY(popup() == nullptr);
    QVERIFY(!fs::exists(CONFIG_FILE()));
  }

  void mislukte_opslag_laat_venster_staan() {
    zet_positie(100, 100);
    sla_config_op();
    OverlayVenster* root = maak();
    zet_base_dir(dir_ / "bestaat-niet" / "dieper");  // the save cannot write here
    const QPoint p = root->pos() + QPoint(3, 3);
    muis(QEvent::MouseButtonPress, p);
    muis(QEvent::MouseMove, p + QPoint(30, 10));
    muis(QEvent::MouseButtonRelease, p + QPoint(30, 10));
    QCOMPARE(root->pos(), QPoint(130, 110));  // where it was dropped
    // Memory is what the file holds: the position of before the drag, which a
    // later write of anything else (an autostart toggle) cannot put on disk.
    QVERIFY(!fs::exists(dir_ / "bestaat-niet"));
    QVERIFY(cfg_kopie() == laad_config_uit(dir_ / "config.json"));
    QCOMPARE(cfg_kopie()["positie_x"].get<int>(), 100);
    QCOMPARE(cfg_kopie()["positie_y"].get<int>(), 100);
    // the window still reacts afterwards, and a drag that can be written is
    zet_base_dir(dir_);
    muis(QEvent::MouseButtonPress, p + QPoint(30, 10));
    muis(QEvent::MouseMove, p + QPoint(40, 10));
    QCOMPARE(root->pos(), QPoint(140, 110));
    muis(QEvent::MouseButtonRelease, p + QPoint(40, 10));
    QVERIFY(cfg_kopie() == laad_config_uit(dir_ / "config.json"));
    QCOMPARE(cfg_kopie()["positie_x"].get<int>(), 140);
  }

  // ---- the tick ---------------------------------------------------------------------
  void tick_haalt_op_na_pauze() {
    test::Standin dienst;
    zet_gebedsdienst(DienstAdres{dienst.base_url(), dienst.ca_path().string(), 5});
    maak();
    const auto salaat = [&] { return dienst.requests("/api/v1/salaat").size(); };

    wand_ = 1000.0;
    tik();  // the first tick never fetches
    wand_ = 1090.0;
    tik();  // exactly 90 s: no fetch
    QCOMPARE(salaat(), size_t{0});
    QVERIFY(tijden_nu()->empty());

    wand_ = 1180.5;  // 90.5 s later
    tik();
    // On the schedule's worker, the window refreshed when the answer is in.
    QTRY_COMPARE(tijden_nu()->size(), size_t{6});
    QCOMPARE(salaat(), size_t{1});
    QTRY_VERIFY(label()->text() != QStringLiteral("  Tervalo  "));

    // A failed or empty answer keeps the schedule in force.
    tijden_publiceer(dag_rooster());
    dienst.set_rule("salaat", {{"json", {{"success", false}}}});
    wand_ = 1400.0;
    tik();
    QTRY_COMPARE(salaat(), size_t{2});
    QTest::qWait(100);  // the answer has been handled
    QCOMPARE(*tijden_nu(), dag_rooster());
    dienst.set_rule("salaat", {{"json", {{"success", true}, {"data", Json::array()}}}});
    wand_ = 1500.0;
    tik();
    QTRY_COMPARE(salaat(), size_t{3});
    QTest::qWait(100);
    QCOMPARE(*tijden_nu(), dag_rooster());
    wand_ = 1515.0;  // the next tick is on time again: no retry
    tik();
    QTest::qWait(100);
    QCOMPARE(salaat(), size_t{3});

    // Setting the clock back never fetches.
    wand_ = 200.0;
    tik();
    QTest::qWait(100);
    QCOMPARE(salaat(), size_t{3});
    zet_gebedsdienst(DienstAdres{});
  }

  void tick_met_onbereikbare_dienst() {
    zet_gebedsdienst(DienstAdres{"https://127.0.0.1:" + std::to_string(test::closed_port()), "", 1});
    tijden_publiceer(dag_rooster());
    maak();
    wand_ = 1000.0;
    tik();
    wand_ = 5000.0;
    tik();
    QTest::qWait(1500);  // the fetch fails within its time-out of 1 s
    QCOMPARE(*tijden_nu(), dag_rooster());
    QCOMPARE(label()->text(), QStringLiteral("  Asr  1u 5m  "));
    zet_gebedsdienst(DienstAdres{});
  }

  // ---- tasks from other threads --------------------------------------------------------
  void posten_naar_gui() {
    QVERIFY(!post_naar_gui([] {}));  // no window yet: dropped
    OverlayVenster* root = maak();
    std::atomic<int> gedaan{0};
    std::thread t([&] {
      QVERIFY(post_naar_gui([&] { throw std::runtime_error("boom"); }));  // reported, loop goes on
      QVERIFY(post_naar_gui([&] {
        if (QThread::currentThread() == root->thread()) ++gedaan;  // runs on the GUI thread
      }));
    });
    t.join();
    QTRY_COMPARE(gedaan.load(), 1);

    // Queued before the window goes: discarded with it.
    QVERIFY(post_naar_gui([&] { ++gedaan; }));
    delete root;
    QVERIFY(!post_naar_gui([&] { ++gedaan; }));
    QTest::qWait(20);
    QCOMPARE(gedaan.load(), 1);
  }

  // ---- quitting ----------------------------------------------------------------------
  // The popup's quit button, as start-up connects it: the panel closes first,
  // then the floating window goes, which ends the event loop.
  void afsluiten_sluit_paneel_en_venster() {
    OverlayVenster* root = maak();
    verbind_afsluiten(*root);
    root->toggle_popup();
    QPointer<QWidget> paneel(popup());
    QVERIFY(paneel);
    bool einde = false;
    QObject::connect(root, &QObject::destroyed, [&einde] { einde = true; });
    bool paneel_eerst = false;
    QObject::connect(paneel, &QObject::destroyed, [&] { paneel_eerst = !einde; });
    QTest::mouseClick(paneel->findChild<QPushButton*>(QStringLiteral("afsluitknop")), Qt::LeftButton);
    QVERIFY(popup() == nullptr);
    QVERIFY(!paneel->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(venster_.isNull());
    QVERIFY(paneel.isNull());
    QVERIFY(einde);
    QVERIFY(paneel_eerst);
    QVERIFY(!post_naar_gui([] {}));
  }

  // ---- exceptions never leave a handler -------------------------------------------------
  void uitzondering_in_gebeurtenis() {
    struct Gooier : QObject {
      bool event(QEvent*) override { throw std::runtime_error("handler failed"); }
    } gooier;
    QEvent e(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&gooier, &e), false);  // reported, not propagated
  }
};

int main(int argc, char** argv) {
  TervaloApp app(argc, argv);  // the program's application, with its guarded notify()
  TestOverlay t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_overlay.moc"
