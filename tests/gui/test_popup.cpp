// The popup panel on the offscreen platform: opening and closing, its window,
// the tab switcher, the close mark and the placement beside the floating window.
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include <algorithm>

#include "programma/afsluiten.h"
#include "popup_omgeving.h"
#include "venster/overlay.h"
#include "venster/paneel/popup.h"
#include "venster/paneel/tijden_tab.h"
#include "venster/theme.h"

using namespace tervalo;
using namespace popup_test;

namespace {

const char* const TABS[] = {"tijden", "instellingen", "over"};

void verwerk_verwijderingen() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The open popup of the floating window: a shown window of its own (a closed
// one is hidden at once and deleted later).
PopupVenster* popup_van(QWidget* overlay) {
  if (!overlay) return nullptr;
  for (PopupVenster* p : overlay->findChildren<PopupVenster*>())
    if (p->isVisible()) return p;
  return nullptr;
}

QFrame* frame_van(QWidget* w, const char* tab) {
  return w->findChild<QFrame*>(QStringLiteral("tab_") + QLatin1String(tab));
}
QLabel* label_van(QWidget* w, const char* tab) {
  return w->findChild<QLabel*>(QStringLiteral("tablabel_") + QLatin1String(tab));
}

// Which content frames are shown, as "tijden" or "tijden+over".
QString getoonde_frames(QWidget* w) {
  QStringList uit;
  for (const char* tab : TABS)
    if (!frame_van(w, tab)->isHidden()) uit << QLatin1String(tab);
  return uit.join(QLatin1Char('+'));
}

QSize scherm() { return QGuiApplication::primaryScreen()->geometry().size(); }

QColor kleur(const char* naam) { return QColor(QLatin1String(naam)); }

// How many pixels of the panel, as drawn, are not its ground: all of them
// except its 1-pixel rim and what its texts, entries and lists cover (their
// glyphs are smoothed into the ground). Their own grounds are checked apart.
int vreemd_in_paneel(QWidget* paneel) {
  const QImage beeld = paneel->grab().toImage();
  QList<QRect> bedekt;
  for (QWidget* w : paneel->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QListWidget*>(w))
      bedekt << QRect(w->mapTo(paneel, QPoint(0, 0)), w->size());
  }
  const QRgb grond = kleur(theme::C_PANEEL).rgb();
  int n = 0;
  for (int y = 1; y < beeld.height() - 1; ++y)
    for (int x = 1; x < beeld.width() - 1; ++x) {
      if (std::any_of(bedekt.begin(), bedekt.end(), [x, y](const QRect& r) { return r.contains(x, y); }))
        continue;
      n += beeld.pixel(x, y) != grond;
    }
  return n;
}

// Every text label in the panel is drawn on the panel's ground.
bool labels_op_paneelgrond(QWidget* paneel) {
  for (QLabel* l : paneel->findChildren<QLabel*>())
    if (grondkleur(l) != klein(theme::C_PANEEL)) return false;
  return true;
}

// The colour at the centre of a check or radio button's indicator, and the
// colour `rand` pixels inside its left edge.
QColor indicator_kleur(QAbstractButton* b, int rand = -1) {
  QStyleOptionButton opt;
  opt.initFrom(b);
  const QRect vak = b->style()->subElementRect(
      qobject_cast<QRadioButton*>(b) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
  const QImage beeld = b->grab().toImage();
  const QPoint p = rand < 0 ? vak.center() : QPoint(vak.left() + rand, vak.center().y());
  return beeld.pixelColor(p);
}

}  // namespace

class TestPopup : public QObject {
  Q_OBJECT

  Omgeving omgeving;
  QPointer<OverlayVenster> overlay;

  PopupVenster* popup_window() { return popup_van(overlay); }
  void toggle_popup() { overlay->toggle_popup(); }
  void sluit_alles() {
    if (overlay) overlay->sluit_popup();
    verwerk_verwijderingen();
  }
  PopupVenster* open_popup() {
    sluit_alles();
    toggle_popup();
    return popup_window();
  }

 private slots:
  void initTestCase() {
    zet_nu(op(WOENSDAG, 14, 0));
    zet_cfg();
    tijden_publiceer({{"fajr", "06:10"}, {"sunrise", "08:00"}, {"dhuhr", "13:40"},
                      {"asr", "16:30"}, {"maghrib", "19:20"}, {"isha", "21:00"}});
    overlay = new OverlayVenster();
    QVERIFY(overlay);
  }
  void init() { QVERIFY(overlay); }
  void cleanup() { sluit_alles(); }

  void venster_en_eigenaar() {
    PopupVenster* w = open_popup();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(w->isWindow());
    QCOMPARE(w->parentWidget(), overlay.data());
    const Qt::WindowFlags f = w->windowFlags();
    for (Qt::WindowType vlag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint,
                                Qt::X11BypassWindowManagerHint, Qt::Tool})
      QVERIFY(f.testFlag(vlag));
    QCOMPARE(w->windowTitle(), QString::fromLatin1(POPUP_TITEL));
    QVERIFY(qobject_cast<TijdenTab*>(frame_van(w, "tijden")));
    QCOMPARE(w->overlay(), overlay.data());
  }

  // Header, tab bar and footer: texts, colours, sizes, and the 1-pixel rim.
  void opbouw() {
    PopupVenster* w = open_popup();
    auto* titel = w->findChild<QLabel*>(QStringLiteral("popup_titel"));
    auto* sluit = w->findChild<QLabel*>(QStringLiteral("sluitteken"));
    auto* knop = w->findChild<QPushButton*>(QStringLiteral("afsluitknop"));
    QVERIFY(titel && sluit && knop);
    QCOMPARE(titel->text(), QStringLiteral("🕌  Tervalo"));
    QCOMPARE(tekstkleur(titel), klein(theme::C_GOUD));
    QCOMPARE(titel->font().pointSize(), 11);
    QVERIFY(titel->font().bold());
    QCOMPARE(sluit->text(), QStringLiteral("✕"));
    QCOMPARE(tekstkleur(sluit), klein(theme::C_GRIJS));
    QCOMPARE(sluit->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(knop->text(), QStringLiteral("App afsluiten"));
    QCOMPARE(knop->font().pointSize(), 8);
    QCOMPARE(knop->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label_van(w, "tijden")->text(), QStringLiteral(" Tervalo "));
    QCOMPARE(label_van(w, "instellingen")->text(), QStringLiteral(" Instellingen "));
    QCOMPARE(label_van(w, "over")->text(), QStringLiteral(" Over "));
    for (const char* naam : {"popup_kop", "popup_tabbalk", "popup_voet"})
      QCOMPARE(grondkleur(w->findChild<QFrame*>(QLatin1String(naam))), klein(theme::C_BG));
    QCOMPARE(grondkleur(w->findChild<QFrame*>(QStringLiteral("popup_binnen"))), klein(theme::C_BG2));

    // Paddings of the content frames.
    QCOMPARE(frame_van(w, "tijden")->contentsMargins(), QMargins(12, 6, 12, 6));
    QCOMPARE(frame_van(w, "instellingen")->contentsMargins(), QMargins(14, 8, 14, 8));
    QCOMPARE(frame_van(w, "over")->contentsMargins(), QMargins(14, 8, 14, 8));

    // The tab labels stand left to right in the order of the tabs.
    QVERIFY(label_van(w, "tijden")->x() < label_van(w, "instellingen")->x());
    QVERIFY(label_van(w, "instellingen")->x() < label_van(w, "over")->x());

    // The rim: the inner frame leaves one pixel of C_RAND on every side.
    auto* rand = w->findChild<QFrame*>(QStringLiteral("popup_rand"));
    auto* binnen = w->findChild<QFrame*>(QStringLiteral("popup_binnen"));
    QCOMPARE(grondkleur(rand), klein(theme::C_RAND));
    QCOMPARE(rand->geometry(), w->rect());
    QCOMPARE(binnen->geometry(), rand->rect().adjusted(1, 1, -1, -1));

    // Header, tab bar, content and footer stretch to the full width, top to bottom.
    QWidget* kolom[] = {w->findChild<QFrame*>(QStringLiteral("popup_kop")),
                        w->findChild<QFrame*>(QStringLiteral("popup_tabbalk")), frame_van(w, "tijden"),
                        w->findChild<QFrame*>(QStringLiteral("popup_voet"))};
    int y = 0;
    for (QWidget* deel : kolom) {
      QCOMPARE(deel->width(), binnen->width());
      QCOMPARE(deel->y(), y);
      y += deel->height();
    }
    QCOMPARE(y, binnen->height());
  }

  // Only labels of the popup itself, the times tab and the about tab; the
  // settings tab answers for its own.
  void platte_tekst() {
    PopupVenster* w = open_popup();
    QFrame* instellingen = frame_van(w, "instellingen");
    int geteld = 0;
    for (QLabel* l : w->findChildren<QLabel*>()) {
      if (instellingen->isAncestorOf(l)) continue;
      QVERIFY2(l->textFormat() == Qt::PlainText, qPrintable(l->objectName()));
      ++geteld;
    }
    QVERIFY(geteld > 20);
  }

  void tabs_wisselen() {
    PopupVenster* w = open_popup();
    QCOMPARE(getoonde_frames(w), QStringLiteral("tijden"));
    for (const char* gekozen : {"over", "instellingen", "instellingen", "tijden", "over"}) {
      QTest::mousePress(label_van(w, gekozen), Qt::LeftButton);
      QCOMPARE(getoonde_frames(w), QLatin1String(gekozen));
      for (const char* tab : TABS) {
        QLabel* l = label_van(w, tab);
        const bool aan = qstrcmp(tab, gekozen) == 0;
        QCOMPARE(tekstkleur(l), klein(aan ? theme::C_GOUD : theme::C_GRIJS));
        QCOMPARE(grondkleur(l), klein(aan ? theme::C_BG2 : theme::C_BG));
      }
    }
    // Other buttons and unknown identifiers change nothing.
    QTest::mousePress(label_van(w, "tijden"), Qt::RightButton);
    w->toon_tab("onbekend");
    QCOMPARE(getoonde_frames(w), QStringLiteral("over"));
  }

  // After a switch the popup takes the new tab's size and is placed beside
  // the floating window where it is now, 10 ms later.
  void herplaatsen_na_wisselen() {
    PopupVenster* w = open_popup();
    const QRect voor = w->geometry();
    overlay->move(120, scherm().height() - overlay->height() - 20);
    QCOMPARE(w->geometry(), voor);  // an open popup does not follow the floating window

    w->toon_tab("over");
    QCOMPARE(w->geometry(), voor);  // not at once
    w->layout()->activate();
    const QSize over = w->sizeHint();
    QVERIFY(over.height() != voor.height());
    QTRY_COMPARE(w->geometry(), QRect(120, overlay->y() - 4 - over.height(), std::max(360, over.width()),
                                      over.height()));
  }

  void herplaatsing_na_sluiten_doet_niets() {
    PopupVenster* w = open_popup();
    QPointer<QWidget> oud = w;
    w->toon_tab("over");
    overlay->sluit_popup();
    verwerk_verwijderingen();
    QVERIFY(!oud);
    QTest::qWait(30);
    QVERIFY(!popup_window());
    QVERIFY(overlay);
  }

  void drie_klikken_open_dicht_open() {
    toggle_popup();
    QPointer<PopupVenster> eerste = popup_window();
    QVERIFY(eerste && eerste->isVisible());
    QCOMPARE(getoonde_frames(eerste), QStringLiteral("tijden"));
    eerste->toon_tab("instellingen");

    toggle_popup();
    QVERIFY(!popup_window());
    QVERIFY(!eerste || !eerste->isVisible());
    verwerk_verwijderingen();
    QVERIFY(!eerste);

    toggle_popup();
    QWidget* tweede = popup_window();
    QVERIFY(tweede && tweede->isVisible());
    QCOMPARE(getoonde_frames(tweede), QStringLiteral("tijden"));
    QCOMPARE(tekstkleur(label_van(tweede, "tijden")), klein(theme::C_GOUD));
  }

  // The times tab of the open popup filled anew (as at a change of the
  // schedule): its new rows are shown, the others hidden, and the next
  // placement takes their size.
  void tijden_opnieuw_in_open_popup() {
    PopupVenster* w = open_popup();
    const int oud = w->height();
    tijden_publiceer({{"asr", "16:30"}, {"maghrib", "19:20"}});
    auto* tab = qobject_cast<TijdenTab*>(frame_van(w, "tijden"));
    QVERIFY(tab);
    tab->vul_tijden_tab();
    QCoreApplication::processEvents();
    verwerk_verwijderingen();
    QFrame* frame = tab;
    QVERIFY(!frame->findChild<QFrame*>(QStringLiteral("rij_fajr"))->isVisible());
    QVERIFY(frame->findChild<QFrame*>(QStringLiteral("rij_asr"))->isVisible());
    QVERIFY(frame->findChild<QFrame*>(QStringLiteral("rij_maghrib"))->isVisible());
    w->herplaats_later();
    QTRY_VERIFY(w->height() < oud);
    QCOMPARE(w->height(), w->sizeHint().height());
    tijden_publiceer({{"fajr", "06:10"}, {"sunrise", "08:00"}, {"dhuhr", "13:40"},
                      {"asr", "16:30"}, {"maghrib", "19:20"}, {"isha", "21:00"}});
  }

  // A popup that went without sluit_popup: the next toggle opens a new one.
  void verdwenen_popup() {
    PopupVenster* w = open_popup();
    delete w;
    QVERIFY(!popup_window());
    toggle_popup();
    QVERIFY(popup_window());
    QVERIFY(popup_window()->isVisible());
  }

  void sluitteken() {
    PopupVenster* w = open_popup();
    QPointer<QWidget> p = w;
    auto* sluit = w->findChild<QLabel*>(QStringLiteral("sluitteken"));
    stuur_binnen(sluit);
    QCOMPARE(tekstkleur(sluit), klein(theme::C_ROOD));
    stuur_buiten(sluit);
    QCOMPARE(tekstkleur(sluit), klein(theme::C_GRIJS));

    QTest::mousePress(sluit, Qt::RightButton);
    QCOMPARE(popup_window(), w);
    QTest::mousePress(sluit, Qt::LeftButton);
    QVERIFY(!popup_window());
    verwerk_verwijderingen();
    QVERIFY(!p);
    toggle_popup();
    QVERIFY(popup_window());
  }

  // The popup takes exactly its contents' size on every tab: header, tab bar
  // and footer keep their own heights, and the shown tab gets its own.
  void kop_en_voet_op_elke_tab() {
    PopupVenster* w = open_popup();
    QList<int> eerste;
    for (const char* tab : TABS) {
      w->toon_tab(tab);
      QFrame* inhoud = frame_van(w, tab);
      QTRY_VERIFY(inhoud->isVisible());
      QTRY_COMPARE(w->height(), w->sizeHint().height());
      QCOMPARE(inhoud->height(), inhoud->sizeHint().height());
      QList<int> hoogtes;
      for (const char* naam : {"popup_kop", "popup_tabbalk", "popup_voet"}) {
        QFrame* deel = w->findChild<QFrame*>(QLatin1String(naam));
        QCOMPARE(deel->height(), deel->sizeHint().height());
        hoogtes << deel->height();
      }
      if (eerste.isEmpty()) eerste = hoogtes;
      QCOMPARE(hoogtes, eerste);
    }
  }

  // Inside the angles panel and the mosque panel every ground is the panels'
  // own: no holder of a row shows the content frame's ground. The mosque
  // list's slider stands out from its trough, and the method choices'
  // indicators are filled as the theme has them.
  void panelen_en_keuzes() {
    PopupVenster* w = open_popup();
    w->toon_tab("instellingen");
    auto* custom = w->findChild<QRadioButton*>(QStringLiteral("methode_custom"));
    auto* mawaqit = w->findChild<QRadioButton*>(QStringLiteral("methode_mawaqit"));
    QVERIFY(custom && mawaqit);

    QTest::mouseClick(custom, Qt::LeftButton);
    auto* hoeken = w->findChild<QFrame*>(QStringLiteral("custom_frame"));
    QTRY_VERIFY(hoeken->isVisible() && hoeken->height() > 40);
    QTRY_COMPARE(w->height(), w->sizeHint().height());
    QCOMPARE(vreemd_in_paneel(hoeken), 0);
    QVERIFY(labels_op_paneelgrond(hoeken));
    const QImage rand = hoeken->grab().toImage();
    QCOMPARE(rand.pixelColor(0, rand.height() / 2), kleur(theme::C_RAND));
    QCOMPARE(rand.pixelColor(rand.width() / 2, rand.height() - 1), kleur(theme::C_RAND));

    // Checked: a gold centre in a ring of the indicator fill; unchecked: the fill.
    QCOMPARE(indicator_kleur(custom), kleur(theme::C_GOUD));
    QCOMPARE(indicator_kleur(custom, 1), kleur(theme::C_INVOER));
    QCOMPARE(indicator_kleur(mawaqit), kleur(theme::C_INVOER));

    QTest::mouseClick(mawaqit, Qt::LeftButton);
    auto* moskee = w->findChild<QFrame*>(QStringLiteral("moskee_frame"));
    QTRY_VERIFY(moskee->isVisible() && moskee->height() > 40);
    auto* lijst = w->findChild<QListWidget*>(QStringLiteral("moskee_lijst"));
    for (int i = 0; i < 20; ++i) lijst->addItem(QStringLiteral("  Moskee %1").arg(i));
    QScrollBar* balk = lijst->verticalScrollBar();
    QTRY_VERIFY(balk->maximum() > 0);
    QTRY_COMPARE(w->height(), w->sizeHint().height());
    QCOMPARE(vreemd_in_paneel(moskee), 0);
    QVERIFY(labels_op_paneelgrond(moskee));

    // At the top of the list: the slider at the top of the bar, the trough below.
    const QImage bar = balk->grab().toImage();
    QVERIFY(bar.height() > 40);
    QCOMPARE(bar.pixelColor(bar.width() / 2, 2), kleur(theme::C_RAND));
    QCOMPARE(bar.pixelColor(bar.width() / 2, bar.height() - 3), kleur(theme::C_BG));
    QCOMPARE(indicator_kleur(mawaqit), kleur(theme::C_GOUD));
    QCOMPARE(indicator_kleur(custom), kleur(theme::C_INVOER));
  }

  // The seven steps of the placement, for the floating window at each edge.
  void plaatsing_data() {
    QTest::addColumn<QString>("waar");
    QTest::newRow("standaardplek rechtsonder") << "standaard";
    QTest::newRow("linkerrand onderaan") << "links";
    QTest::newRow("rechterrand") << "rechts";
    QTest::newRow("midden") << "midden";
    QTest::newRow("bovenrand: eronder") << "boven";
    QTest::newRow("net te weinig ruimte erboven") << "krap";
    QTest::newRow("precies genoeg ruimte erboven") << "precies";
    QTest::newRow("onderrand") << "onder";
  }

  void plaatsing() {
    QFETCH(QString, waar);
    PopupVenster* w = open_popup();
    const int sw = scherm().width(), sh = scherm().height();
    const int ow = overlay->width(), oh = overlay->height();
    w->layout()->activate();
    const int pw = std::max(360, w->sizeHint().width());
    const int ph = w->sizeHint().height();
    QVERIFY(pw < sw && ph + oh + 8 < sh);

    int ox = 0, oy = 0, px = 0, py = 0;
    if (waar == "standaard") {
      ox = sw - ow - 10, oy = sh - oh - 52;
      px = sw - pw, py = oy - 4 - ph;  // right edge on the screen, bottom 4 above
    } else if (waar == "links") {
      ox = 0, oy = sh - oh, px = 0, py = oy - 4 - ph;
    } else if (waar == "rechts") {
      ox = sw - ow, oy = sh / 2 + ph / 2, px = sw - pw, py = oy - 4 - ph;
    } else if (waar == "midden") {
      ox = 100, oy = ph + 40, px = 100, py = 36;
    } else if (waar == "boven") {
      ox = 30, oy = 0, px = 30, py = oh + 4;
    } else if (waar == "krap") {
      ox = 30, oy = ph + 3, px = 30, py = ph + 3 + oh + 4;
    } else if (waar == "precies") {
      ox = 30, oy = ph + 4, px = 30, py = 0;
    } else if (waar == "onder") {
      ox = 200, oy = sh - oh, px = 200, py = sh - oh - 4 - ph;
    }
    overlay->move(ox, oy);
    QCOMPARE(overlay->pos(), QPoint(ox, oy));
    w->herplaats_later();
    QTRY_COMPARE(w->geometry(), QRect(px, py, pw, ph));
  }

  // Contents wider or taller than the screen, and a popup that fits neither
  // above nor below the floating window. hoogte is the popup's height
  // relative to the screen's.
  void grote_inhoud_data() {
    QTest::addColumn<int>("extra_breed");
    QTest::addColumn<int>("hoogte");
    QTest::addColumn<QString>("waar");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("breder en hoger dan het scherm") << 100 << 100 << "rechtsonder" << 0 << 0;
    QTest::newRow("hoger dan het scherm") << 0 << 1 << "midden" << -1 << 0;
    QTest::newRow("past boven noch onder") << 0 << -20 << "midden" << -1 << 20;
  }

  void grote_inhoud() {
    QFETCH(int, extra_breed);
    QFETCH(int, hoogte);
    QFETCH(QString, waar);
    QFETCH(int, px);
    QFETCH(int, py);
    PopupVenster* w = open_popup();
    const int sw = scherm().width(), sh = scherm().height();
    w->layout()->activate();
    const int zonder = w->sizeHint().height();
    auto* vulsel = new QWidget(frame_van(w, "tijden"));
    // The filler follows the last row at the layout's spacing.
    const int tussen = frame_van(w, "tijden")->layout()->spacing();
    vulsel->setFixedSize(extra_breed ? sw + extra_breed : 10, sh + hoogte - zonder - tussen);
    frame_van(w, "tijden")->layout()->addWidget(vulsel);
    vulsel->show();
    if (waar == "rechtsonder")
      overlay->move(sw - overlay->width(), sh - overlay->height());
    else
      overlay->move(sw / 3, sh / 2);
    w->herplaats_later();
    QTRY_COMPARE(w->pos(), QPoint(px < 0 ? sw / 3 : px, py));
    const QSize hint = w->sizeHint();
    QCOMPARE(hint.height(), sh + hoogte);
    QCOMPARE(w->size(), QSize(std::max(360, hint.width()), hint.height()));
  }

  // Narrow contents: 360 wide, everything stretched to it.
  void minimale_breedte() {
    tijden_publiceer({});
    PopupVenster* w = open_popup();
    tijden_publiceer({{"fajr", "06:10"}, {"sunrise", "08:00"}, {"dhuhr", "13:40"},
                      {"asr", "16:30"}, {"maghrib", "19:20"}, {"isha", "21:00"}});
    QVERIFY(w->sizeHint().width() < 360);
    QCOMPARE(w->width(), 360);
    QCOMPARE(frame_van(w, "tijden")->width(), 358);
    QCOMPARE(w->findChild<QFrame*>(QStringLiteral("popup_voet"))->width(), 358);
  }

  // Last: the quit button, connected as start-up does, ends the floating
  // window, and the popup goes with it.
  void afsluitknop() {
    verbind_afsluiten(*overlay);
    PopupVenster* w = open_popup();
    QPointer<QWidget> p = w;
    QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("afsluitknop")), Qt::LeftButton);
    QVERIFY(!popup_window());
    verwerk_verwijderingen();
    QVERIFY(!overlay);
    QVERIFY(!p);
  }
};

QTEST_MAIN(TestPopup)
#include "test_popup.moc"
