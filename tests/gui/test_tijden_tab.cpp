// The times tab: which rows it shows, in what order and in which state, the
// countdown, the header line, and rebuilding the same frame.
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QtTest>

#include <algorithm>

#include "../unit/cfg_hulp.h"
#include "popup_omgeving.h"
#include "kern/gebeden.h"
#include "toestand/volgend.h"
#include "venster/paneel/tijden_tab.h"
#include "venster/theme.h"

using namespace tervalo;
using namespace popup_test;

namespace {

// "fajr=06:10 dhuhr=13:40" -> schedule
Tijden rooster(const QString& tekst) {
  Tijden t;
  for (const QString& deel : tekst.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // Each word must hold an '='; without one kv[1] would be out of range. Empty text has no words
    // at all and gives an empty schedule.
    const auto kv = deel.split(QLatin1Char('='));
    // The time is taken over unchecked, so a case can hand the tab an unreadable one such as
    // "13.40".
    t[kv[0].toStdString()] = kv[1].toStdString();
  }
  return t;
}

// The rows shown, in the order of the layout, as "key:state key:state ...".
QString rijen(QWidget* frame) {
  QStringList uit;
  QLayout* lay = frame->layout();
  // A frame without a layout yields an empty string, the same as a frame with no rows shown.
  for (int i = 0; lay && i < lay->count(); ++i) {
    QWidget* w = lay->itemAt(i)->widget();
    // Spacers and nested layouts have no widget. isHidden() is used because most tests never show
    // the frame: isVisible() would then be false for every row, while isHidden() tells whether the
    // row itself was hidden.
    if (!w || !w->objectName().startsWith(QLatin1String("rij_")) || w->isHidden()) continue;
    // mid(4) cuts off "rij_", so the frame "rij_fajr" with toestand "voorbij" becomes
    // "fajr:voorbij".
    uit << w->objectName().mid(4) + QLatin1Char(':') + w->property("toestand").toString();
  }
  return uit.join(QLatin1Char(' '));
}

// The countdowns shown (on a row shown).
QList<QLabel*> aftellers(QWidget* frame) {
  QList<QLabel*> uit;
  // The search goes through all descendants, so it also finds labels on hidden rows. Hiding a row
  // does not mark its labels as hidden, hence the check on the parent too.
  for (QLabel* l : frame->findChildren<QLabel*>(QStringLiteral("rest")))
    if (!l->isHidden() && !l->parentWidget()->isHidden()) uit << l;
  return uit;
}

}  // namespace

// A tab takes its clock, settings and schedule at the moment it is filled, so the tests set these
// first and construct the TijdenTab after that.
class TestTijdenTab : public QObject {
  Q_OBJECT

  Omgeving omgeving;

 private slots:
  // QtTest runs this before each test function and before each data row. Settings and schedule
  // start afresh, but the clock does not, so every test sets its own moment with zet_nu.
  void init() {
    zet_cfg();
    tijden_publiceer({});
  }
  void cleanupTestCase() { zet_klok({}); }

  // "schema" is text for rooster(), "jummah" goes into the settings, "verwacht" has the format of
  // rijen(), and an empty "rest" means that no countdown may be shown. The values of a row must
  // follow the order of the columns.
  void rijen_en_toestanden_data() {
    QTest::addColumn<int>("dag");
    QTest::addColumn<int>("uur");
    QTest::addColumn<int>("minuut");
    QTest::addColumn<int>("seconde");
    QTest::addColumn<QString>("schema");
    QTest::addColumn<QString>("jummah");
    QTest::addColumn<QString>("verwacht");
    QTest::addColumn<QString>("rest");

    const QString dag6 = QStringLiteral("fajr=06:10 sunrise=08:00 dhuhr=13:40 asr=16:30 maghrib=19:20 isha=21:00");
    // Dhuhr is at 13:45 here, later than a jumua of 13:30, so the order in time and the order of
    // the rows differ.
    const QString vrij = QStringLiteral("fajr=06:10 sunrise=08:00 dhuhr=13:45 asr=17:00 maghrib=19:20 isha=21:00");

    // From 14:00 to 16:30 is 2u 30m. The jumua time is set, but on a Wednesday it gives no row.
    QTest::newRow("werkdag 14:00") << WOENSDAG << 14 << 0 << 0 << dag6 << "13:30"
                                   << "fajr:voorbij sunrise:voorbij dhuhr:voorbij asr:volgende maghrib:komend isha:komend"
                                   << "nog 2u 30m";
    // Sunrise counts as a next time like the prayers do. From 07:00 to 08:00 the minutes are
    // written even when they are zero.
    QTest::newRow("tussen fajr en shuruq") << WOENSDAG << 7 << 0 << 0 << dag6 << ""
                                           << "fajr:voorbij sunrise:volgende dhuhr:komend asr:komend maghrib:komend isha:komend"
                                           << "nog 1u 0m";
    // Jumua at 13:30 comes before dhuhr at 13:45 and is therefore the next one, yet its row stays
    // below that of dhuhr.
    QTest::newRow("vrijdag, jumua is de volgende")
        << VRIJDAG << 12 << 0 << 0 << vrij << "13:30"
        << "fajr:voorbij sunrise:voorbij dhuhr:komend jummah:volgende asr:komend maghrib:komend isha:komend"
        << "nog 1u 30m";
    // At 15:00 both dhuhr and jumua have passed; dhuhr becomes "voorbij", while jumua gets a state
    // of its own.
    QTest::newRow("vrijdag na jumua: nooit voorbij")
        << VRIJDAG << 15 << 0 << 0 << vrij << "13:30"
        << "fajr:voorbij sunrise:voorbij dhuhr:voorbij jummah:jumua asr:volgende maghrib:komend isha:komend"
        << "nog 2u 0m";
    // Five minutes after jumua and five before dhuhr: the hours are left out of the countdown when
    // they are zero.
    QTest::newRow("vrijdag, jumua voor dhuhr staat na dhuhr")
        << VRIJDAG << 13 << 35 << 0 << QStringLiteral("dhuhr=13:40 asr=17:00") << "13:30"
        << "dhuhr:volgende jummah:jumua asr:komend" << "nog 5m";
    QTest::newRow("vrijdag zonder jumua-tijd")
        << VRIJDAG << 12 << 0 << 0 << vrij << ""
        << "fajr:voorbij sunrise:voorbij dhuhr:volgende asr:komend maghrib:komend isha:komend" << "nog 1u 45m";
    // If "13.30" were accepted, jumua would be the next one before dhuhr at 13:45. Instead the row
    // is absent and dhuhr is next.
    QTest::newRow("vrijdag, jumua zonder dubbele punt")
        << VRIJDAG << 12 << 0 << 0 << QStringLiteral("dhuhr=13:45") << "13.30" << "dhuhr:volgende" << "nog 1u 45m";
    QTest::newRow("vrijdag, jumua 25:00") << VRIJDAG << 12 << 0 << 0 << QStringLiteral("dhuhr=13:45") << "25:00"
                                            << "dhuhr:volgende" << "nog 1u 45m";
    QTest::newRow("woensdag met jumua-tijd") << WOENSDAG << 12 << 0 << 0 << QStringLiteral("dhuhr=13:45") << "13:30"
                                              << "dhuhr:volgende" << "nog 1u 45m";
    // Isha at 00:20 lies before maghrib at 22:10 and so belongs to the next day: from 23:00 that
    // is 1u 20m.
    QTest::newRow("isha na middernacht") << WOENSDAG << 23 << 0 << 0 << QStringLiteral("maghrib=22:10 isha=00:20")
                                         << "" << "maghrib:voorbij isha:volgende" << "nog 1u 20m";
    // After isha the tab does not go on to the fajr of tomorrow: no row is the next one and there
    // is no countdown.
    QTest::newRow("na het laatste gebed")
        << WOENSDAG << 23 << 30 << 0 << dag6 << ""
        << "fajr:voorbij sunrise:voorbij dhuhr:voorbij asr:voorbij maghrib:voorbij isha:voorbij" << "";
    // The 30 seconds left are rounded down to zero minutes, but dhuhr remains the next one until
    // its time is reached.
    QTest::newRow("minder dan een minuut") << WOENSDAG << 13 << 39 << 30 << dag6 << ""
                                           << "fajr:voorbij sunrise:voorbij dhuhr:volgende asr:komend maghrib:komend isha:komend"
                                           << "nog 0m";
    // Exactly at its time a prayer is no longer the next one, and not yet earlier than now.
    QTest::newRow("tijd gelijk aan nu")
        << WOENSDAG << 13 << 40 << 0 << dag6 << ""
        << "fajr:voorbij sunrise:voorbij dhuhr:komend asr:volgende maghrib:komend isha:komend" << "nog 2u 50m";
    // The unreadable dhuhr is passed over when the next prayer is chosen as well: from 12:00 to
    // asr at 17:05 is 5u 5m.
    QTest::newRow("onleesbare tijd: geen rij")
        << WOENSDAG << 12 << 0 << 0 << QStringLiteral("fajr=05:10 sunrise=06:50 dhuhr=13.40 asr=17:05") << ""
        << "fajr:voorbij sunrise:voorbij asr:volgende" << "nog 5u 5m";
    QTest::newRow("ontbrekende sleutel: geen rij")
        << WOENSDAG << 12 << 0 << 0 << QStringLiteral("fajr=05:10 dhuhr=13:40 isha=21:00") << ""
        << "fajr:voorbij dhuhr:volgende isha:komend" << "nog 1u 40m";
    // Sunrise at 04:00 is earlier than fajr at 05:00 and moves to tomorrow. Left on today it would
    // be "voorbij" at 04:30; expected is "komend".
    QTest::newRow("tijden buiten de orde schuiven naar morgen")
        << WOENSDAG << 4 << 30 << 0 << QStringLiteral("fajr=05:00 sunrise=04:00 dhuhr=13:00") << ""
        << "fajr:volgende sunrise:komend dhuhr:komend" << "nog 30m";
    QTest::newRow("leeg rooster") << WOENSDAG << 12 << 0 << 0 << QString() << "13:30" << "" << "";
    // The jumua row comes from the settings, not from the schedule, so it can stand alone and be
    // the next one.
    QTest::newRow("leeg rooster, vrijdag met jumua") << VRIJDAG << 12 << 0 << 0 << QString() << "13:30"
                                                      << "jummah:volgende" << "nog 1u 30m";
    QTest::newRow("leeg rooster, vrijdag na jumua") << VRIJDAG << 14 << 0 << 0 << QString() << "13:30"
                                                     << "jummah:jumua" << "";
  }

  void rijen_en_toestanden() {
    QFETCH(int, dag);
    QFETCH(int, uur);
    QFETCH(int, minuut);
    QFETCH(int, seconde);
    QFETCH(QString, schema);
    QFETCH(QString, jummah);
    QFETCH(QString, verwacht);
    QFETCH(QString, rest);

    zet_nu(op(dag, uur, minuut, seconde));
    zet_cfg({{"jummah", jummah.toStdString()}});
    tijden_publiceer(rooster(schema));

    TijdenTab frame;

    QCOMPARE(rijen(&frame), verwacht);
    const auto tellers = aftellers(&frame);
    if (rest.isEmpty()) {
      QVERIFY(tellers.isEmpty());
    } else {
      // The exact count also guards the index below, since a failed QCOMPARE leaves the test
      // function.
      QCOMPARE(tellers.size(), 1);
      QCOMPARE(tellers[0]->text(), rest);
      // The countdown sits on the next prayer's row.
      QCOMPARE(tellers[0]->parentWidget()->property("toestand").toString(), QStringLiteral("volgende"));
    }
    // The tab and the floating window agree on the next prayer.
    const auto volgend = volgend_gebed();
    // Without a next prayer the name is empty and equals no row's name, so the loop below then
    // demands that no shown row is marked "volgende".
    const QString volgende_rij = volgend ? QString::fromStdString("rij_" + volgend->key) : QString();
    for (QFrame* rij : frame.findChildren<QFrame*>()) {
      if (!rij->objectName().startsWith(QLatin1String("rij_")) || rij->isHidden()) continue;
      // Comparing the two outcomes checks both directions: the next prayer's row must be marked,
      // and the other rows must not be.
      QCOMPARE(rij->property("toestand").toString() == QLatin1String("volgende"), rij->objectName() == volgende_rij);
    }
  }

  // One build with all four states: marks, colours, grounds, weights and sizes.
  void uiterlijk_per_toestand() {
    // At 15:00 on a Friday fajr and sunrise are past, jumua at 13:30 has its own state, asr at
    // 17:00 is next and maghrib is still to come.
    zet_nu(op(VRIJDAG, 15, 0));
    zet_cfg({{"jummah", "13:30"}});
    tijden_publiceer(rooster(QStringLiteral("fajr=06:10 sunrise=08:00 dhuhr=13:45 asr=17:00 maghrib=19:20")));
    TijdenTab frame;

    // "grond" holds for the row and for its labels, "kleur" for the three labels, and "vet" for
    // the name and the time; the weight of the mark is not compared.
    struct Verwacht {
      const char* rij;
      const char* naam;
      const char* tijd;
      const char* teken;
      const char* kleur;
      const char* grond;
      bool vet;
    };
    const Verwacht gevallen[] = {
        {"rij_fajr", "Fajr", "06:10", "✓", theme::C_GRIJS, theme::C_BG2, false},
        {"rij_sunrise", "Shuruq", "08:00", "✓", theme::C_GRIJS, theme::C_BG2, false},
        {"rij_jummah", "Jumu'ah", "13:30", "🕌", theme::C_JUMUA, theme::C_BG2, false},
        {"rij_asr", "Asr", "17:00", "▶", theme::C_GOUD, theme::C_HOVER, true},
        {"rij_maghrib", "Maghrib", "19:20", " ", theme::C_WIT, theme::C_BG2, false},
    };
    for (const Verwacht& v : gevallen) {
      QFrame* rij = frame.findChild<QFrame*>(QLatin1String(v.rij));
      QVERIFY2(rij, v.rij);
      // The label names repeat in each row, so they are looked up within the row and not in the
      // whole frame.
      auto* teken = rij->findChild<QLabel*>(QStringLiteral("teken"));
      auto* naam = rij->findChild<QLabel*>(QStringLiteral("naam"));
      auto* tijd = rij->findChild<QLabel*>(QStringLiteral("tijd"));
      QVERIFY(teken && naam && tijd);
      QCOMPARE(teken->text(), QString::fromUtf8(v.teken));
      QCOMPARE(naam->text(), QString::fromUtf8(v.naam));
      QCOMPARE(tijd->text(), QString::fromUtf8(v.tijd));
      QCOMPARE(grondkleur(rij), klein(v.grond));
      for (QLabel* l : {teken, naam, tijd}) {
        QCOMPARE(tekstkleur(l), klein(v.kleur));
        QCOMPARE(grondkleur(l), klein(v.grond));
        QCOMPARE(l->font().family(), QStringLiteral("DejaVu Sans"));
      }
      QCOMPARE(teken->font().pointSize(), 9);
      QCOMPARE(naam->font().pointSize(), 10);
      QCOMPARE(tijd->font().pointSize(), 10);
      QCOMPARE(naam->font().bold(), v.vet);
      QCOMPARE(tijd->font().bold(), v.vet);
    }
    // The countdown keeps a text colour of its own, but shares the highlighted ground of the next
    // prayer's row.
    auto* rest = frame.findChild<QFrame*>(QStringLiteral("rij_asr"))->findChild<QLabel*>(QStringLiteral("rest"));
    QVERIFY(rest && !rest->isHidden());
    QCOMPARE(tekstkleur(rest), klein(theme::C_GROEN));
    QCOMPARE(grondkleur(rest), klein(theme::C_HOVER));
    QCOMPARE(rest->font().pointSize(), 9);
    // The countdown stands at the right end, after the time.
    auto* tijd = frame.findChild<QFrame*>(QStringLiteral("rij_asr"))->findChild<QLabel*>(QStringLiteral("tijd"));
    // The positions below exist only after the layout has run, so the frame is given a size and
    // shown first.
    frame.resize(400, frame.sizeHint().height());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QVERIFY(rest->geometry().left() > tijd->geometry().right());
    // right() is the last pixel column inside the label, hence the extra 1; the 8 is the space
    // left at the row's end. In a row 400 wide the result is 391.
    QCOMPARE(rest->geometry().right(), rest->parentWidget()->width() - 1 - 8);
  }

  // The mosque's name is shown only when the method is mawaqit and a name is set; otherwise the
  // city stands there. Without a city the text ends after the dash and its space.
  void kopregel_data() {
    QTest::addColumn<QString>("methode");
    QTest::addColumn<QString>("moskee");
    QTest::addColumn<bool>("met_stad");
    QTest::addColumn<QString>("verwacht");
    QTest::newRow("mawaqit met moskee") << "mawaqit" << "Moskee Al-Fath" << true << "Vandaag — Moskee Al-Fath";
    QTest::newRow("mawaqit zonder moskee") << "mawaqit" << "" << true << "Vandaag — Tilburg";
    QTest::newRow("andere bron met moskee") << "zarvo" << "Moskee Al-Fath" << true << "Vandaag — Tilburg";
    QTest::newRow("geen stad") << "zarvo" << "" << false << "Vandaag — ";
  }

  void kopregel() {
    QFETCH(QString, methode);
    QFETCH(QString, moskee);
    QFETCH(bool, met_stad);
    QFETCH(QString, verwacht);
    zet_nu(op(WOENSDAG, 12, 0));
    zet_cfg({{"methode", methode.toStdString()}, {"moskee_naam", moskee.toStdString()}, {"stad", "Tilburg"}});
    // This makes the key absent, which differs from an empty city. It has to come after zet_cfg,
    // which has just set it, and before the tab is built.
    if (!met_stad) cfg_bewerk([](Json& c) { return c.erase("stad"); });
    TijdenTab frame;
    auto* kop = frame.findChild<QLabel*>(QStringLiteral("kop"));
    QVERIFY(kop);
    QCOMPARE(kop->text(), verwacht);
    QCOMPARE(tekstkleur(kop), klein(theme::C_GRIJS));
    QCOMPARE(kop->font().pointSize(), 8);
    // The header is the first element of the tab.
    QCOMPARE(frame.layout()->itemAt(0)->widget(), kop);
  }

  // A long name wraps at 300 pixels instead of widening the panel; the
  // header keeps its text whole, left-aligned, and the rows below it are not
  // pushed apart by a header taller than its lines.
  void lange_kopregel_breekt_om() {
    zet_nu(op(WOENSDAG, 12, 0));
    const std::string naam =
        "Stichting Islamitisch Cultureel Centrum Moskee Al-Fath van Tilburg-Noord en omstreken";
    zet_cfg({{"methode", "mawaqit"}, {"moskee_naam", naam}});
    tijden_publiceer(rooster(QStringLiteral("fajr=05:10 dhuhr=13:40")));
    TijdenTab frame;
    auto* kop = frame.findChild<QLabel*>(QStringLiteral("kop"));
    QVERIFY(kop);
    QCOMPARE(kop->text(), QStringLiteral("Vandaag — ") + QString::fromStdString(naam));
    frame.layout()->activate();
    frame.resize(frame.sizeHint());
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QFontMetrics fm(kop->font());
    // This is a condition on the test text itself: it must be clearly wider than 300 on one line,
    // or the width check below would prove nothing about wrapping.
    QVERIFY(fm.horizontalAdvance(kop->text()) > 400);
    QVERIFY(kop->wordWrap());
    QVERIFY(kop->width() <= 300);
    QCOMPARE(kop->x(), 0);
    // Exactly the wrapped text's height, which is more than one line.
    QCOMPARE(kop->height(), kop->heightForWidth(kop->width()));
    QVERIFY(kop->height() >= 2 * fm.lineSpacing());
    // The tab is no wider than its widest row or the header.
    int breedst = kop->width();
    // Starting from the header's width, the widest shown row is sought. The equality below holds
    // because this frame has been given no padding of its own.
    for (QFrame* rij : frame.findChildren<QFrame*>())
      if (rij->objectName().startsWith(QLatin1String("rij_")) && !rij->isHidden())
        breedst = std::max(breedst, rij->sizeHint().width());
    QCOMPARE(frame.sizeHint().width(), breedst);
    // A short name stays on one line at its own width.
    zet_cfg({{"methode", "mawaqit"}, {"moskee_naam", "Al-Fath"}});
    // A second tab is needed because a built one keeps its text. It is never shown, so the
    // header's limits are compared instead of its actual size.
    TijdenTab kort;
    auto* kort_kop = kort.findChild<QLabel*>(QStringLiteral("kop"));
    QVERIFY(kort_kop->maximumWidth() < 300);
    QVERIFY(kort_kop->maximumHeight() < 2 * QFontMetrics(kort_kop->font()).lineSpacing());
  }

  // The city, the mosque's name and the time texts are never read as markup.
  void buitentekst_is_platte_tekst() {
    zet_nu(op(WOENSDAG, 12, 0));
    zet_cfg({{"methode", "mawaqit"}, {"moskee_naam", "<b>Moskee</b> &amp; <img src=x>"}});
    tijden_publiceer(rooster(QStringLiteral("fajr=05:10 dhuhr=13:40")));
    TijdenTab frame;
    QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("kop"))->text(),
             QStringLiteral("Vandaag — <b>Moskee</b> &amp; <img src=x>"));
    const auto labels = frame.findChildren<QLabel*>();
    // The header plus a mark, a name and a time for each of two rows makes 1 + 2 * 3 = 7. The
    // minimum keeps the loop below from passing on too few labels.
    QVERIFY(labels.size() >= 7);
    for (QLabel* l : labels) QCOMPARE(l->textFormat(), Qt::PlainText);
  }

  // A change of the schedule fills the same frame again: its header and rows
  // are kept, none are added, and the rows and countdown of the moment show.
  void opnieuw_vullen() {
    zet_nu(op(WOENSDAG, 12, 0));
    tijden_publiceer(rooster(QStringLiteral("fajr=05:10 sunrise=06:50 dhuhr=13:40 asr=17:05")));
    TijdenTab frame;
    // Set after construction, so that the later fills would be caught if they put back margins of
    // their own.
    frame.setContentsMargins(12, 6, 12, 6);
    // Counts all descendants, hidden rows and their labels included, as the measure for widgets
    // being reused.
    const auto kinderen = frame.findChildren<QWidget*>().size();
    // Filling again with nothing changed must give the same rows.
    frame.vul_tijden_tab();
    QCOMPARE(rijen(&frame), QStringLiteral("fajr:voorbij sunrise:voorbij dhuhr:volgende asr:komend"));

    zet_nu(op(WOENSDAG, 14, 0));
    zet_cfg({{"stad", "Breda"}});
    tijden_publiceer(rooster(QStringLiteral("maghrib=19:20 isha=21:00")));
    frame.vul_tijden_tab();
    // The second call follows without a run of the event loop, so rows that were added anew, or
    // replaced and deleted later, would show up in the count below.
    frame.vul_tijden_tab();

    QCOMPARE(rijen(&frame), QStringLiteral("maghrib:volgende isha:komend"));
    // Four rows shown have become two, yet the number of widgets is the same: rows are hidden and
    // shown, not created and removed.
    QCOMPARE(frame.findChildren<QWidget*>().size(), kinderen);
    QCOMPARE(frame.findChildren<QLabel*>(QStringLiteral("kop")).size(), 1);
    QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("kop"))->text(), QStringLiteral("Vandaag — Breda"));
    QCOMPARE(aftellers(&frame).size(), 1);
    QCOMPARE(aftellers(&frame)[0]->text(), QStringLiteral("nog 5u 20m"));
    // The frame's own padding stays.
    QCOMPARE(frame.contentsMargins(), QMargins(12, 6, 12, 6));
  }

  // The tab is a snapshot: a later clock does not change a built tab.
  void momentopname() {
    zet_nu(op(WOENSDAG, 12, 0));
    tijden_publiceer(rooster(QStringLiteral("dhuhr=13:40 asr=17:05")));
    TijdenTab frame;
    // The new moment is past dhuhr at 13:40 and the schedule is emptied, so a tab that followed
    // either of them would show different rows.
    zet_nu(op(WOENSDAG, 14, 0));
    tijden_publiceer({});
    // Gives pending events a chance to run, so an update that was merely queued would be noticed
    // too.
    QCoreApplication::processEvents();
    QCOMPARE(rijen(&frame), QStringLiteral("dhuhr:volgende asr:komend"));
    QCOMPARE(aftellers(&frame)[0]->text(), QStringLiteral("nog 1u 40m"));
  }
};

// Defines main() with an application object, which must exist before widgets are made. The moc
// file is included after the class because Q_OBJECT stands in a source file here.
QTEST_MAIN(TestTijdenTab)
#include "test_tijden_tab.moc"
