// The about tab: its fifteen rows, the kept U+0EDE, and the two links.
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QtTest>

#include <algorithm>

#include <string>
#include <vector>

#include "build_config.h"
#include "toestand/omgeving.h"
#include "popup_omgeving.h"
#include "venster/paneel/over_tab.h"
#include "venster/theme.h"

using namespace tervalo;
using namespace popup_test;

// Receives the addresses the tab asks the desktop to open, instead of a browser.
class Opener : public QObject {
  Q_OBJECT

 public:
  std::vector<std::string> geopend;

 public slots:
  void open(const QUrl& adres) { geopend.push_back(adres.toString().toStdString()); }
};

class TestOverTab : public QObject {
  Q_OBJECT

  Opener opener;
  std::vector<std::string>& geopend = opener.geopend;
  // The whole PATH during the tests: xdg-open is found only once a test puts one there.
  QTemporaryDir bin;
  QByteArray oud_path = qgetenv("PATH");

  QString xdg_open() const { return bin.filePath(QStringLiteral("xdg-open")); }

 private slots:
  void initTestCase() {
    QVERIFY(bin.isValid());
    qputenv("PATH", QFile::encodeName(bin.path()));
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opener, "open");
  }
  void cleanupTestCase() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    qputenv("PATH", oud_path);
  }
  void init() {
    geopend.clear();
    QFile::remove(xdg_open());
  }

  // Rows in order, with their texts, colours and sizes; separators in between.
  void rijen() {
    OverTab frame;
    struct Rij {
      const char* naam;
      QString tekst;  // empty for a separator
      const char* kleur;
      int punten;
      bool vet;
    };
    const QString bron = QString::fromLatin1(build::SOURCE_URL);
    // The build's number with blanks between its groups (the grouping itself: adressen_en_nummers).
    const QString app_tekst = frame.findChild<QLabel*>(QStringLiteral("over_app_link"))->text();
    QCOMPARE(QString(app_tekst).remove(QLatin1Char(' ')), QString::fromLatin1(build::CONTACT_NUMBER));
    QVERIFY(app_tekst.contains(QLatin1Char(' ')));
    const std::vector<Rij> verwacht = {
        {"over_titel", QStringLiteral("🕌 Tervalo Widget"), theme::C_GOUD, 13, true},
        {"over_versie", QStringLiteral("Versie " TERVALO_PROJECT_VERSION "  (Linux)"), theme::C_GRIJS, 9, false},
        {"over_lijn1", {}, theme::C_RAND, 0, false},
        {"over_toewijding1", QStringLiteral("Alle lof en dank komt toe aan Allah \u0EDE."), theme::C_WIT, 9, false},
        {"over_toewijding2", QStringLiteral("Dit project is vergemakkelijkt door Allah"), theme::C_WIT, 9, false},
        {"over_toewijding3", QStringLiteral("en is volledig afhankelijk van Zijn zegen."), theme::C_WIT, 9, false},
        {"over_lijn2", {}, theme::C_RAND, 0, false},
        {"over_door", QStringLiteral("Ontwikkeld door"), theme::C_GRIJS, 8, false},
        {"over_maker", QString::fromUtf8(build::MAKER), theme::C_GOUD, 10, true},
        {"over_bron_kop", QStringLiteral("📥 Download / broncode:"), theme::C_GRIJS, 8, false},
        {"over_bron_link", bron.mid(bron.indexOf(QLatin1String("://")) + 3), theme::C_LINK_CODE, 8, false},
        {"over_app_kop", QStringLiteral("📱 Vragen? App ons via WhatsApp:"), theme::C_GRIJS, 8, false},
        {"over_app_link", app_tekst, theme::C_LINK_APP, 9, false},
        {"over_lijn3", {}, theme::C_RAND, 0, false},
        {"over_licentie", QStringLiteral("Open source  •  MIT-licentie"), theme::C_GRIJS, 8, false},
    };

    QStringList volgorde;
    for (int i = 0; i < frame.layout()->count(); ++i)
      if (QWidget* w = frame.layout()->itemAt(i)->widget()) volgorde << w->objectName();
    QStringList namen;
    for (const Rij& r : verwacht) namen << QLatin1String(r.naam);
    QCOMPARE(volgorde, namen);

    for (const Rij& r : verwacht) {
      QWidget* w = frame.findChild<QWidget*>(QLatin1String(r.naam));
      QVERIFY2(w, r.naam);
      if (r.tekst.isEmpty()) {
        QCOMPARE(w->height(), 1);
        QCOMPARE(grondkleur(w), klein(r.kleur));
        continue;
      }
      auto* l = qobject_cast<QLabel*>(w);
      QVERIFY2(l, r.naam);
      QCOMPARE(l->text(), r.tekst);
      QCOMPARE(l->textFormat(), Qt::PlainText);
      QCOMPARE(tekstkleur(l), klein(r.kleur));
      QCOMPARE(grondkleur(l), klein(theme::C_BG2));
      QCOMPARE(l->font().family(), QStringLiteral("DejaVu Sans"));
      QCOMPARE(l->font().pointSize(), r.punten);
      QCOMPARE(l->font().bold(), r.vet);
      const bool is_link = QByteArray(r.naam).endsWith("_link");
      QCOMPARE(l->font().underline(), is_link);
      QCOMPARE(l->cursor().shape(), is_link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The dedication keeps U+0EDE right before the full stop.
    const QString eerste = frame.findChild<QLabel*>(QStringLiteral("over_toewijding1"))->text();
    QVERIFY(eerste.endsWith(QStringLiteral("Allah \u0EDE.")));
    for (const char* naam : {"over_toewijding1", "over_toewijding2", "over_toewijding3"}) {
      auto* l = frame.findChild<QLabel*>(QLatin1String(naam));
      // Wrapped at 300 pixels, and exactly as tall as its text at its width:
      // the size hint of a wrapping label alone would make it taller.
      QVERIFY(l->wordWrap());
      const int een_regel = l->fontMetrics().horizontalAdvance(l->text()) + 2;
      QCOMPARE(l->maximumWidth(), std::min(300, een_regel));
      QCOMPARE(l->minimumWidth(), l->maximumWidth());
      QCOMPARE(l->maximumHeight(), l->heightForWidth(l->maximumWidth()));
      QCOMPARE(l->minimumHeight(), l->maximumHeight());
    }
  }

  void links_onder_de_aanwijzer_data() {
    QTest::addColumn<QString>("naam");
    QTest::addColumn<QString>("normaal");
    QTest::addColumn<QString>("actief");
    QTest::newRow("broncode") << "over_bron_link" << klein(theme::C_LINK_CODE) << klein(theme::C_LINK_CODE_ACTIEF);
    QTest::newRow("whatsapp") << "over_app_link" << klein(theme::C_LINK_APP) << klein(theme::C_LINK_APP_ACTIEF);
  }

  void links_onder_de_aanwijzer() {
    QFETCH(QString, naam);
    QFETCH(QString, normaal);
    QFETCH(QString, actief);
    OverTab frame;
    auto* link = frame.findChild<QLabel*>(naam);
    QVERIFY(link);
    QCOMPARE(tekstkleur(link), normaal);
    stuur_binnen(link);
    QCOMPARE(tekstkleur(link), actief);
    QCOMPARE(grondkleur(link), klein(theme::C_BG2));
    stuur_buiten(link);
    QCOMPARE(tekstkleur(link), normaal);
    QVERIFY(geopend.empty());
  }

  // A press of the first button opens the full address; other buttons and
  // the other labels do nothing.
  void links_openen() {
    OverTab frame;
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_bron_link")), Qt::RightButton);
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_maker")), Qt::LeftButton);
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_app_kop")), Qt::LeftButton);
    QVERIFY(geopend.empty());
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_bron_link")), Qt::LeftButton);
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_app_link")), Qt::LeftButton);
    QCOMPARE(geopend.size(), size_t(2));
    QCOMPARE(geopend[0], std::string(build::SOURCE_URL));
    // The build's number in international form: the country code, then the number without its leading zero.
    const std::string nummer = build::CONTACT_NUMBER;
    QCOMPARE(geopend[1], "https://wa.me/" + std::string(build::CONTACT_COUNTRY) + nummer.substr(nummer.front() == '0'));
  }

  // With xdg-open on PATH the link goes to it, as one argument, in the user's
  // environment: without what the program set for its own Qt.
  void links_openen_met_xdg_open() {
    const QString uit = bin.filePath(QStringLiteral("uit"));
    QFile script(xdg_open());
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n{ printf '%s|%s\\n' \"$#\" \"$1\"; echo \"${TERVALO_PROEF_QT-(geen)}\"; }"
                                " > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n").arg(uit).toUtf8());
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    zet_eigen_omgeving("TERVALO_PROEF_QT", "0");

    OverTab frame;
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_bron_link")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(uit), 30000);
    QFile f(uit);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readLine()).trimmed(), QStringLiteral("1|") + QLatin1String(build::SOURCE_URL));
    QCOMPARE(QString::fromUtf8(f.readLine()).trimmed(), QStringLiteral("(geen)"));
    QVERIFY(geopend.empty());  // not also through Qt's own way
  }

  // The links' texts and addresses for other makers' values: the source page
  // without its scheme, the number in national notation with blanks between
  // its groups, and WhatsApp's address with the number in international form.
  void adressen_en_nummers_data() {
    QTest::addColumn<QString>("bron");
    QTest::addColumn<QString>("nummer");
    QTest::addColumn<QString>("land");
    QTest::addColumn<QString>("bron_tekst");
    QTest::addColumn<QString>("nummer_tekst");
    QTest::addColumn<QString>("chat");
    QTest::newRow("mobiel, https") << "https://tervalo.app/broncode" << "0612345678" << "31"
                                   << "tervalo.app/broncode" << "06 1234 5678" << "https://wa.me/31612345678";
    QTest::newRow("http met vraag") << "http://voorbeeld.nl/x?y=1" << "0600000000" << "31" << "voorbeeld.nl/x?y=1"
                                    << "06 0000 0000" << "https://wa.me/31600000000";
    QTest::newRow("vast, netnummer van drie") << "https://a.nl" << "0101234567" << "31" << "a.nl"
                                              << "010 123 4567" << "https://wa.me/31101234567";
    QTest::newRow("tekens ertussen") << "https://a.nl" << "06-1234 5678" << "+31" << "a.nl" << "06 1234 5678"
                                     << "https://wa.me/31612345678";
    // A number given without its national zero: only the chat address is checked.
    QTest::newRow("zonder nul") << "https://a.nl" << "612345678" << "31" << "a.nl" << ""
                                << "https://wa.me/31612345678";
  }

  void adressen_en_nummers() {
    QFETCH(QString, bron);
    QFETCH(QString, nummer);
    QFETCH(QString, land);
    QFETCH(QString, bron_tekst);
    QFETCH(QString, nummer_tekst);
    QFETCH(QString, chat);
    OverTab frame(nullptr, OverTab::Gegevens{"Maker", bron.toStdString(), nummer.toStdString(), land.toStdString()});
    QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("over_bron_link"))->text(), bron_tekst);
    if (!nummer_tekst.isEmpty())
      QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("over_app_link"))->text(), nummer_tekst);
    QCOMPARE(frame.findChild<QLabel*>(QStringLiteral("over_maker"))->text(), QStringLiteral("Maker"));
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_bron_link")), Qt::LeftButton);
    QTest::mousePress(frame.findChild<QLabel*>(QStringLiteral("over_app_link")), Qt::LeftButton);
    const std::vector<std::string> verwacht = {bron.toStdString(), chat.toStdString()};
    QCOMPARE(geopend, verwacht);
  }
};

QTEST_MAIN(TestOverTab)
#include "test_over_tab.moc"
