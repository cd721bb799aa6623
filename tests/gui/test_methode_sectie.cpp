// The method section: which panel shows and where, the mosque list's rows and
// choice, searches on key release, and answers that come back too late.
#include <QtTest>

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "../unit/cfg_hulp.h"
#include "toestand/config.h"
#include "toestand/state.h"
#include "ophalen/lokale_moskeeen.h"
#include "instellingen_omgeving.h"

using tervalo::Json;

namespace {

// Index in the tab's layout of the holder that contains w.
int plek(QWidget* tab_inhoud, QWidget* w) {
  QLayout* lay = tab_inhoud->layout();
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->parentWidget() == tab_inhoud) return lay->indexOf(p);
  return -1;
}

QStringList rijen(QListWidget* l) {
  QStringList uit;
  for (int i = 0; i < l->count(); ++i) uit << l->item(i)->text();
  return uit;
}

void laat_los(QWidget* w, Qt::Key key = Qt::Key_A) {
  QKeyEvent los(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &los);
}

// Fills the mosque list with `items` through a search the stand-in answers with them.
void vul_lijst(instellingen_test::Omgeving& o, const Json& items) {
  o.standin().set_rule("masaajid", {{"json", {{"success", true}, {"data", items}}}});
  QLineEdit* zoek = o.invoer("moskee_zoek");
  zoek->setText(QStringLiteral("m"));
  laat_los(zoek);
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QTRY_VERIFY(rijen(lijst) != QStringList{"  ⏳ Zoeken..."});
  o.standin().clear_rules();
}

}  // namespace

class TestMethodeSectie : public QObject {
  Q_OBJECT

 private slots:
  void panelen_onder_de_keuzes();
  void beginstand_uit_cfg_data();
  void beginstand_uit_cfg();
  void lijst_rijen_data();
  void lijst_rijen();
  void moskee_kiezen();
  void jumua_van_de_moskee_data();
  void jumua_van_de_moskee();
  void opslaan_wacht_op_jumua();
  void jumua_opgeslagen_zoals_getoond_data();
  void jumua_opgeslagen_zoals_getoond();
  void statusrijen_kiezen_doet_niets();
  void zes_trage_zoekopdrachten_en_opslaan();
  void zoeken_bij_elke_toetsloslating();
  void oud_zoekantwoord_vervalt();
  void oude_jumua_vervalt();
  void antwoord_na_sluiten_vervalt();
  void klik_geeft_invoer_focus();
  void zonder_dienst_moskeeen_op_deze_computer();
};

// Going back and forth between the sources always shows the panel directly
// under the row of choices and above the save section; a hidden panel takes
// no space.
void TestMethodeSectie::panelen_onder_de_keuzes() {
  instellingen_test::Omgeving o(false);
  o.bouw();
  QWidget* inhoud = o.vind<QWidget>("instellingen_inhoud");
  QWidget* rij = o.vind<QWidget>("methode_rij");
  QWidget* custom = o.vind<QWidget>("custom_frame");
  QWidget* moskee = o.vind<QWidget>("moskee_frame");
  QWidget* opslaan = o.vind<QWidget>("sectie_opslaan");
  // The section is one widget with its own layout: the row of choices first,
  // then only the two panels; the save header follows the section.
  QWidget* sectie = o.sectie();
  QCOMPARE(plek(sectie, rij), 0);
  QCOMPARE(QSet<int>({plek(sectie, custom), plek(sectie, moskee)}), QSet<int>({1, 2}));
  QCOMPARE(sectie->layout()->count(), 3);
  QCOMPARE(plek(inhoud, opslaan), plek(inhoud, sectie) + 1);

  const int hoogte_zonder = inhoud->sizeHint().height();
  const char* volgorde[] = {"custom", "mawaqit", "zarvo", "mawaqit", "mawaqit", "custom", "awqati", "custom",
                            "diyanet", "mawaqit"};
  for (const char* m : volgorde) {
    o.kies_methode(m);
    // The section lays itself out first, then its holder, then the tab: each
    // by a request posted as the one inside it is done.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    inhoud->layout()->activate();
    const bool c = std::string(m) == "custom", w = std::string(m) == "mawaqit";
    QCOMPARE(custom->isVisibleTo(inhoud), c);
    QCOMPARE(moskee->isVisibleTo(inhoud), w);
    QCOMPARE(QString::fromStdString(o.sectie()->methode()), QString::fromLatin1(m));
    if (c || w) {
      QWidget* paneel = c ? custom : moskee;
      const QRect p = paneel->geometry().translated(paneel->parentWidget()->mapTo(inhoud, QPoint()));
      const QRect r = rij->geometry().translated(rij->parentWidget()->mapTo(inhoud, QPoint()));
      const QRect s = opslaan->geometry().translated(opslaan->parentWidget()->mapTo(inhoud, QPoint()));
      QVERIFY2(p.top() >= r.bottom() && p.bottom() < s.top(), m);
      QVERIFY(inhoud->sizeHint().height() > hoogte_zonder);
    } else {
      QCOMPARE(inhoud->sizeHint().height(), hoogte_zonder);
    }
  }
}

void TestMethodeSectie::beginstand_uit_cfg_data() {
  QTest::addColumn<QString>("cfg_json");
  QTest::addColumn<QString>("gekozen");  // object name of the checked radio, or empty
  QTest::addColumn<bool>("custom_zichtbaar");
  QTest::addColumn<bool>("moskee_zichtbaar");
  QTest::addColumn<QString>("regel");
  QTest::addColumn<QString>("fajr");
  QTest::addColumn<QString>("isha");
  QTest::newRow("standaard") << "{}" << "methode_zarvo" << false << false << "" << "9" << "12";
  QTest::newRow("mawaqit met naam")
      << R"({"methode":"mawaqit","moskee":"al-fadjr-tilburg","moskee_naam":"Moskee Al-Fadjr"})"
      << "methode_mawaqit" << false << true << "✓ Moskee Al-Fadjr" << "9" << "12";
  QTest::newRow("custom reeel") << R"({"methode":"custom","fajr_angle":9.0,"isha_angle":17.5})"
                                << "methode_custom" << true << false << "" << "9.0" << "17.5";
  QTest::newRow("onbekende methode") << R"({"methode":"anders","moskee_naam":""})" << "" << false << false << ""
                                     << "9" << "12";
  QTest::newRow("hoeken ontbreken") << "null" << "methode_zarvo" << false << false << "" << "9" << "12";
}

void TestMethodeSectie::beginstand_uit_cfg() {
  QFETCH(QString, cfg_json);
  QFETCH(QString, gekozen);
  QFETCH(bool, custom_zichtbaar);
  QFETCH(bool, moskee_zichtbaar);
  QFETCH(QString, regel);
  QFETCH(QString, fajr);
  QFETCH(QString, isha);
  instellingen_test::Omgeving o(false);
  const Json extra = Json::parse(cfg_json.toStdString());
  tervalo::cfg_bewerk([&](Json& c) {
    if (extra.is_null()) {
      c.erase("fajr_angle");
      c.erase("isha_angle");
    }
    if (extra.is_object())
      for (auto it = extra.begin(); it != extra.end(); ++it) c[it.key()] = it.value();
  });
  o.bouw();
  QWidget* inhoud = o.vind<QWidget>("instellingen_inhoud");
  for (QRadioButton* r : o.frame()->findChildren<QRadioButton*>())
    QCOMPARE(r->isChecked(), r->objectName() == gekozen);
  QCOMPARE(o.vind<QWidget>("custom_frame")->isVisibleTo(inhoud), custom_zichtbaar);
  QCOMPARE(o.vind<QWidget>("moskee_frame")->isVisibleTo(inhoud), moskee_zichtbaar);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), regel);
  QCOMPARE(o.invoer("fajr_invoer")->text(), fajr);
  QCOMPARE(o.invoer("isha_invoer")->text(), isha);
  QCOMPARE(o.vind<QListWidget>("moskee_lijst")->count(), 0);
  QStringList labels;
  for (QRadioButton* r : o.frame()->findChildren<QRadioButton*>()) labels << r->text();
  QCOMPARE(labels, (QStringList{"Zarvo", "Awqati", "Diyanet", "Mawaqit", "Custom"}));
}

void TestMethodeSectie::lijst_rijen_data() {
  QTest::addColumn<QString>("items");
  QTest::addColumn<QStringList>("verwacht");
  QTest::newRow("leeg") << "[]" << QStringList{"  Geen resultaten"};
  QTest::newRow("label en stad") << R"([{"slug":"a","label":"Moskee A","name":"Stichting A","city":"Breda"}])"
                                 << QStringList{"  Moskee A  —  Breda"};
  QTest::newRow("terugvallen")
      << R"([{"slug":"b","name":"Alleen Naam","city":""},
             {"slug":"c","label":"","name":"","city":"Utrecht"},
             {"slug":"d","label":null,"city":42},
             {"slug":"e","label":"  "}])"
      << QStringList{"  Alleen Naam", "  ?  —  Utrecht", "  ?", "    "};
}

// One row per mosque item; a name falls back from label to name to "?", and
// only a non-empty city text brings the dash. Row i is item i: choosing it
// takes that item's slug.
void TestMethodeSectie::lijst_rijen() {
  QFETCH(QString, items);
  QFETCH(QStringList, verwacht);
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  const Json j = Json::parse(items.toStdString());
  vul_lijst(o, j);
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QCOMPARE(rijen(lijst), verwacht);
  const int voor = o.aangekomen();
  for (size_t i = 0; i < j.size(); ++i) {
    lijst->setCurrentRow(static_cast<int>(i));
    QCOMPARE(o.sectie()->moskee_id(), j[i]["slug"].get<std::string>());
  }
  // The last choice's details have come back (a choice ends or replaces the
  // details of the one before), so none reaches a later test.
  QTRY_VERIFY(!o.sectie()->details_onderweg());
  QCOMPARE(o.aangekomen() > voor, !j.empty());
}

// Choosing a row sets the mosque id and the line, and a worker fetches the
// Jumu'ah time.
void TestMethodeSectie::moskee_kiezen() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["jummah"] = "12:45";
  });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  vul_lijst(o, Json::array({Json{{"slug", "al-hikma-amsterdam"}, {"name", "Stichting Al-Hikma"}},
                            Json{{"slug", "ar-rahma-tilburg"}}, Json{{"label", "Zonder slug"}}}));
  const int voor = o.aangekomen();

  lijst->setCurrentRow(0);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ Stichting Al-Hikma"));
  QCOMPARE(o.sectie()->moskee_id(), std::string("al-hikma-amsterdam"));
  QVERIFY(o.standin().wait_for_requests(1, "/api/v1/masaajid/al-hikma-amsterdam"));
  lijst->setCurrentRow(1);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ ar-rahma-tilburg"));  // slug fall-back
  QTRY_COMPARE(o.sectie()->jumua(), std::string("13:45"));

  lijst->setCurrentRow(2);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ Zonder slug"));
  QCOMPARE(o.sectie()->moskee_id(), std::string());

  // The choice counts once saved under "mawaqit": the mark is not part of the name.
  lijst->setCurrentRow(1);
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  const Json c = tervalo::cfg_kopie();
  QCOMPARE(c["moskee"], Json("ar-rahma-tilburg"));
  QCOMPARE(c["moskee_naam"], Json("ar-rahma-tilburg"));
  QCOMPARE(c["jummah"], Json("13:45"));
  // The save waited for the last choice's details; each choice ended the
  // details of the one before, so none reaches a later test.
  QVERIFY(!o.sectie()->details_onderweg());
  QVERIFY(o.aangekomen() > voor);
}

void TestMethodeSectie::jumua_van_de_moskee_data() {
  QTest::addColumn<QString>("antwoord");  // the stand-in's rule for the details; empty: its own data
  QTest::addColumn<QString>("slug");
  QTest::addColumn<QString>("jummah");
  QTest::addColumn<QString>("vrijdag");
  QTest::newRow("met tijd") << "" << "ar-rahma-tilburg" << "13:45" << "Vrijdaggebed: 13:45";
  QTest::newRow("zonder tijd") << "" << "al-hikma-amsterdam" << "" << "Vrijdaggebed: onbekend";
  QTest::newRow("geen tijdtekst")
      << R"({"json":{"success":true,"data":{"slug":"ar-rahma-tilburg","jumua":"na het gebed"}}})"
      << "ar-rahma-tilburg" << "" << "Vrijdaggebed: onbekend";
  QTest::newRow("25 uur") << R"({"json":{"success":true,"data":{"slug":"ar-rahma-tilburg","jumua":"25:00"}}})"
                          << "ar-rahma-tilburg" << "" << "Vrijdaggebed: onbekend";
  QTest::newRow("mislukt") << R"({"status":500,"body":"kapot"})" << "ar-rahma-tilburg" << ""
                           << "Vrijdaggebed: onbekend";
}

// The Friday prayer belongs to the chosen mosque: a choice empties the
// previous mosque's time at once and says nothing until the details are in;
// then their time, if it is one, or "onbekend". The save stores the two together.
void TestMethodeSectie::jumua_van_de_moskee() {
  QFETCH(QString, antwoord);
  QFETCH(QString, slug);
  QFETCH(QString, jummah);
  QFETCH(QString, vrijdag);
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["moskee"] = "oud";
    c["moskee_naam"] = "Oude Moskee";
    c["jummah"] = "12:45";
  });
  o.bouw();
  auto* regel = o.vind<QLabel>("jumua_regel");
  QCOMPARE(regel->text(), QStringLiteral("Vrijdaggebed: 12:45"));  // the stored mosque's
  QVERIFY(regel->isVisibleTo(o.frame()));
  vul_lijst(o, Json::array({Json{{"slug", slug.toStdString()}, {"label", "Gekozen"}}}));
  if (!antwoord.isEmpty()) o.standin().set_rule("masaajid_detail", Json::parse(antwoord.toStdString()));

  const int voor = o.aangekomen();
  o.vind<QListWidget>("moskee_lijst")->setCurrentRow(0);
  QCOMPARE(o.sectie()->jumua(), std::string());
  QVERIFY(!regel->isVisibleTo(o.frame()));
  QTRY_COMPARE(o.aangekomen(), voor + 1);
  QCOMPARE(QString::fromStdString(o.sectie()->jumua()), jummah);
  QCOMPARE(regel->text(), vrijdag);
  QVERIFY(regel->isVisibleTo(o.frame()));
  QCOMPARE(regel->textFormat(), Qt::PlainText);

  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  const Json c = tervalo::laad_config_uit(o.config_file());
  QCOMPARE(QString::fromStdString(c["moskee"].get<std::string>()), slug);
  QCOMPARE(QString::fromStdString(c["jummah"].get<std::string>()), jummah);
}

// A save while the chosen mosque's details are under way waits for them, with
// "⏳ Opslaan..." on the status line, and stores the mosque with its own time.
void TestMethodeSectie::opslaan_wacht_op_jumua() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["jummah"] = "12:45";
  });
  o.bouw();
  vul_lijst(o, Json::array({Json{{"slug", "ar-rahma-tilburg"}, {"label", "Ar-Rahma"}}}));
  o.standin().set_rule("masaajid_detail", {{"delay", 1.0}});
  QString status_bij_antwoord;
  QObject::connect(o.sectie(), &tervalo::MethodeSectie::details_binnen,
                   [&] { status_bij_antwoord = o.status(); });

  o.vind<QListWidget>("moskee_lijst")->setCurrentRow(0);
  QTest::mouseClick(o.vind<QPushButton>("opslaan_knop"), Qt::LeftButton);
  QCOMPARE(o.status(), QStringLiteral("⏳ Opslaan..."));
  // The end of another save's fetch (a panel closed before its answer came)
  // does not end this one, which still waits for the details.
  emit tervalo::dagrooster()->opslaan_klaar(true, false);
  QCOMPARE(o.status(), QStringLiteral("⏳ Opslaan..."));
  QVERIFY(!o.vind<QPushButton>("opslaan_knop")->isEnabled());
  QVERIFY(QTest::qWaitFor([&] { return !o.status().startsWith(QStringLiteral("⏳")); }, 30000));
  QCOMPARE(status_bij_antwoord, QStringLiteral("⏳ Opslaan..."));
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  const Json c = tervalo::laad_config_uit(o.config_file());
  QCOMPARE(c["moskee"], Json("ar-rahma-tilburg"));
  QCOMPARE(c["jummah"], Json("13:45"));
  QCOMPARE(o.vind<QLabel>("jumua_regel")->text(), QStringLiteral("Vrijdaggebed: 13:45"));
}

// A city lookup that hangs holds up none of the chosen mosque's details: a
// save waits for them and writes the Friday time the tab then shows. Details
// slower than the service's time-out are given up when the save goes on
// without them; their late answer never puts a time on the tab that the file
// does not hold.
void TestMethodeSectie::jumua_opgeslagen_zoals_getoond_data() {
  QTest::addColumn<Json>("regel_details");
  QTest::addColumn<QString>("jummah");
  QTest::addColumn<QString>("vrijdag");
  QTest::newRow("op tijd, achter een hangende zoekvraag")
      << Json{{"delay", 1.0}} << "13:45" << "Vrijdaggebed: 13:45";
  // About 7 s, one byte every 0.1 s: alive, but longer than the save waits.
  QTest::newRow("na de wachttijd van het opslaan")
      << Json{{"drip", 0.1},
              {"json", {{"success", true}, {"data", {{"slug", "ar-rahma-tilburg"}, {"jumua", "13:45"}}}}}}
      << "" << "Vrijdaggebed: onbekend";
}

void TestMethodeSectie::jumua_opgeslagen_zoals_getoond() {
  QFETCH(Json, regel_details);
  QFETCH(QString, jummah);
  QFETCH(QString, vrijdag);
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["jummah"] = "12:45";
  });
  o.bouw();
  vul_lijst(o, Json::array({Json{{"slug", "ar-rahma-tilburg"}, {"label", "Ar-Rahma"}}}));
  o.standin().set_rule("search", {{"hang", true}});
  o.standin().set_rule("masaajid", {{"hang", true}});
  o.standin().set_rule("masaajid_detail", regel_details);

  o.typ("stad_invoer", QStringLiteral("Tilburg"));
  QTest::mouseClick(o.vind<QPushButton>("zoek_stad_knop"), Qt::LeftButton);
  QVERIFY(o.standin().wait_for_requests(1, "/search"));
  o.vind<QListWidget>("moskee_lijst")->setCurrentRow(0);
  QTest::mouseClick(o.vind<QPushButton>("opslaan_knop"), Qt::LeftButton);
  QVERIFY(QTest::qWaitFor([&] { return o.status().startsWith(QStringLiteral("✓ Opgeslagen")); }, 30000));
  // Until the details' answer has surely come.
  QTest::qWait(4000);

  const Json c = tervalo::laad_config_uit(o.config_file());
  QCOMPARE(QString::fromStdString(c["jummah"].get<std::string>()), jummah);
  QCOMPARE(o.vind<QLabel>("jumua_regel")->text(), vrijdag);
}

// Six searches typed quickly against a slow service, then a save: each search
// ends the one before, the schedule goes out on connections of its own and
// arrives within the time-out (5 s; each search takes 6 s), the panel stays
// responsive meanwhile, and only the last search fills the list.
void TestMethodeSectie::zes_trage_zoekopdrachten_en_opslaan() {
  instellingen_test::Omgeving o;
  o.bouw();  // the default source: the save needs no mosque
  o.standin().set_rule("masaajid", {{"delay", 6.0}, {"json", {{"success", true}, {"data", Json::array()}}}});
  QLineEdit* zoek = o.invoer("moskee_zoek");
  for (const char* term : {"a", "ab", "abc", "abcd", "abcde", "abcdef"}) {
    zoek->setText(QString::fromLatin1(term));
    laat_los(zoek);
    QTest::qWait(100);
  }
  QVERIFY(o.standin().wait_for_requests(1, "/api/v1/masaajid"));
  QTest::mouseClick(o.vind<QPushButton>("opslaan_knop"), Qt::LeftButton);
  // The panel answers while the save is under way; its button starts no second one.
  QCOMPARE(o.status(), QStringLiteral("⏳ Opslaan..."));
  QVERIFY(!o.vind<QPushButton>("opslaan_knop")->isEnabled());
  QTRY_COMPARE_WITH_TIMEOUT(o.status(), QStringLiteral("✓ Opgeslagen!"), 5000);
  QVERIFY(o.vind<QPushButton>("opslaan_knop")->isEnabled());
  QCOMPARE(o.standin().requests("/api/v1/salaat").size(), size_t(1));
  QCOMPARE(tervalo::tijden_nu()->size(), size_t(6));
  // The last search's answer settles the list (after the time-out, as a
  // search that found nothing); the ones it replaced never do.
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QTRY_COMPARE_WITH_TIMEOUT(rijen(lijst), QStringList{"  Geen resultaten"}, 15000);
  QCOMPARE(o.standin().requests("/api/v1/masaajid").back().query, std::string("q=abcdef"));
}

void TestMethodeSectie::statusrijen_kiezen_doet_niets() {
  instellingen_test::Omgeving o;
  o.standin().set_rule("masaajid", {{"json", {{"success", true}, {"data", Json::array()}}}});
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["moskee"] = "oud";
    c["moskee_naam"] = "Oud";
  });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QLineEdit* zoek = o.invoer("moskee_zoek");
  zoek->setText(QStringLiteral("xyz"));
  laat_los(zoek);
  QCOMPARE(rijen(lijst), QStringList{"  ⏳ Zoeken..."});
  lijst->setCurrentRow(0);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Geen resultaten"});
  lijst->setCurrentRow(0);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ Oud"));
  QCOMPARE(o.sectie()->moskee_id(), std::string("oud"));
  QVERIFY(o.standin().requests("/api/v1/masaajid/oud").empty());
  QCOMPARE(o.standin().requests().size(), size_t(1));
}

// Every key release with a non-blank text starts a search that supersedes the
// one before (ended when under way, dropped when still waiting): the last one
// always goes out and fills the list. Blanks only start none and leave the
// list as it was; text put in without a key waits.
void TestMethodeSectie::zoeken_bij_elke_toetsloslating() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QLineEdit* zoek = o.invoer("moskee_zoek");
  const auto vragen = [&] { return o.standin().requests("/api/v1/masaajid"); };
  const QStringList tilburg = {"  Moskee Al-Fadjr  —  Tilburg", "  Moskee Ar-Rahma  —  Tilburg"};
  zoek->setFocus();
  QTest::keyClicks(zoek, QStringLiteral("til"));
  QCOMPARE(zoek->text(), QStringLiteral("til"));
  QTRY_COMPARE(rijen(lijst), tilburg);
  const QSet<QString> mogelijk = {"q=t", "q=ti", "q=til"};
  for (const auto& r : vragen()) QVERIFY(mogelijk.contains(QString::fromStdString(r.query)));
  QCOMPARE(vragen().back().query, std::string("q=til"));
  const size_t n = vragen().size();

  // An arrow key releases too: same text, new search.
  QTest::keyClick(zoek, Qt::Key_Left);
  QVERIFY(o.standin().wait_for_requests(n + 1, "/api/v1/masaajid"));
  QCOMPARE(vragen().back().query, std::string("q=til"));
  QTRY_COMPARE(rijen(lijst), tilburg);

  zoek->setText(QStringLiteral("   "));  // pasted, no key yet
  const QStringList voor = rijen(lijst);
  laat_los(zoek, Qt::Key_Space);
  QCOMPARE(rijen(lijst), voor);
  QTest::qWait(200);
  QCOMPARE(vragen().size(), n + 1);

  // A failing search looks like one without hits.
  o.standin().set_rule("masaajid", {{"status", 500}, {"body", "kapot"}});
  zoek->setText(QStringLiteral("Breda"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Geen resultaten"});
  lijst->setCurrentRow(0);
  QCOMPARE(o.sectie()->moskee_id(), std::string());
}

// A slow search overtaken by a faster one: the list shows the later answer,
// also after the earlier one has come in.
void TestMethodeSectie::oud_zoekantwoord_vervalt() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QLineEdit* zoek = o.invoer("moskee_zoek");

  o.standin().set_rule("masaajid", {{"delay", 1.5}});
  zoek->setText(QStringLiteral("Tilburg"));
  laat_los(zoek);
  QVERIFY(o.standin().wait_for_requests(1, "/api/v1/masaajid"));
  QTest::qWait(200);  // the slow request has read its rule
  o.standin().clear_rules();
  zoek->setText(QStringLiteral("Breda"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Moskee As-Salaam  —  Breda"});
  QTRY_COMPARE_WITH_TIMEOUT(o.aangekomen(), 2, 10000);  // the slow search, ended, has answered too
  QCOMPARE(rijen(lijst), QStringList{"  Moskee As-Salaam  —  Breda"});
  lijst->setCurrentRow(0);
  QCOMPARE(o.sectie()->moskee_id(), std::string("as-salaam-breda"));
  QTRY_VERIFY(!o.sectie()->details_onderweg());  // back before the next test
}

// The Jumu'ah time of an earlier choice that arrives after a later one is dropped.
void TestMethodeSectie::oude_jumua_vervalt() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  vul_lijst(o, Json::array({Json{{"slug", "al-fadjr-tilburg"}, {"label", "Al-Fadjr"}},
                            Json{{"slug", "ar-rahma-tilburg"}, {"label", "Ar-Rahma"}}}));
  const int voor = o.aangekomen();

  o.standin().set_rule("masaajid_detail", {{"delay", 1.5}});
  lijst->setCurrentRow(0);
  QVERIFY(o.standin().wait_for_requests(1, "/api/v1/masaajid/al-fadjr-tilburg"));
  QTest::qWait(200);
  o.standin().clear_rules();
  lijst->setCurrentRow(1);
  QTRY_COMPARE(o.sectie()->jumua(), std::string("13:45"));
  QTRY_COMPARE_WITH_TIMEOUT(o.aangekomen(), voor + 2, 10000);  // Al-Fadjr's details, ended, have answered too
  QCOMPARE(o.sectie()->jumua(), std::string("13:45"));
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ Ar-Rahma"));
}

// An answer that comes back after the tab is gone does nothing (and does not crash).
void TestMethodeSectie::antwoord_na_sluiten_vervalt() {
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.standin().set_rule("masaajid", {{"delay", 0.5}});
  o.bouw();
  QLineEdit* zoek = o.invoer("moskee_zoek");
  zoek->setText(QStringLiteral("Tilburg"));
  laat_los(zoek);
  QVERIFY(o.standin().wait_for_requests(1, "/api/v1/masaajid"));
  QTest::qWait(200);  // the slow request has read its rule

  // The old tab goes; the new one searches more slowly than the old search,
  // so the old answer is back before the new one.
  o.bouw();
  o.standin().set_rule("masaajid", {{"delay", 1.5}});
  QLineEdit* nieuw_zoek = o.invoer("moskee_zoek");
  nieuw_zoek->setText(QStringLiteral("Breda"));
  laat_los(nieuw_zoek);
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QTRY_COMPARE_WITH_TIMEOUT(rijen(lijst), QStringList{"  Moskee As-Salaam  —  Breda"}, 10000);
  // The old answer came in first, and went nowhere.
  QCOMPARE(o.aangekomen(), 2);
}

// A click on an entry gives it the keyboard focus (the popup bypasses the
// window manager, so nothing else would).
void TestMethodeSectie::klik_geeft_invoer_focus() {
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  QVERIFY(QTest::qWaitForWindowExposed(o.frame()));
  for (const char* naam : {"stad_invoer", "lat_invoer", "moskee_zoek", "lng_invoer"}) {
    QLineEdit* e = o.invoer(naam);
    QTest::mouseClick(e, Qt::LeftButton);
    QTRY_VERIFY2(e->hasFocus(), naam);
  }
}

QTEST_MAIN(TestMethodeSectie)
#include "test_methode_sectie.moc"

// Without a service the search looks in the mosque folders of this computer:
// with none at all the list says where one belongs; a mosque put there is
// found by a part of its name, whatever its accents, and brings its Friday time.
void TestMethodeSectie::zonder_dienst_moskeeen_op_deze_computer() {
  instellingen_test::Omgeving o(false);
  tervalo::zet_geen_gebedsdienst();
  tervalo::zet_moskee_mappen({});  // the default: under the test's HOME
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "mawaqit"; });
  o.bouw();
  auto* lijst = o.vind<QListWidget>("moskee_lijst");
  QLineEdit* zoek = o.invoer("moskee_zoek");
  zoek->setText(QStringLiteral("fath"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Geen moskeemap: zet er een in ~/.local/share/tervalo/moskeeen"});

  const auto map = o.home() / ".local/share/tervalo/moskeeen/el-fath-goes";
  std::filesystem::create_directories(map);
  instellingen_test::schrijf_bestand(map / "moskee.json",
                                     R"({"name": "Moskee El-Fath", "city": "Goes", "jumua": "13:15"})");
  instellingen_test::schrijf_bestand(map / "tijden.csv",
                                     "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n"
                                     "2026-12-17,06:40,08:35,12:31,14:09,16:28,18:13\n");
  zoek->setText(QStringLiteral("él fath"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Moskee El-Fath  —  Goes"});
  zoek->setText(QStringLiteral("Rotterdam"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Geen resultaten"});  // a folder, no match

  zoek->setText(QStringLiteral("goes"));
  laat_los(zoek);
  QTRY_COMPARE(rijen(lijst), QStringList{"  Moskee El-Fath  —  Goes"});
  lijst->setCurrentRow(0);
  QCOMPARE(o.sectie()->moskee_id(), std::string("el-fath-goes"));
  QTRY_COMPARE(o.sectie()->jumua(), std::string("13:15"));
  QCOMPARE(o.vind<QLabel>("jumua_regel")->text(), QStringLiteral("Vrijdaggebed: 13:15"));

  // The save takes the mosque's own row as today's schedule.
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  QCOMPARE(tervalo::tijden_nu()->at("fajr"), std::string("06:40"));
  QCOMPARE(tervalo::cfg_kopie()["jummah"], Json("13:15"));
  tervalo::zet_moskee_mappen({});
}
