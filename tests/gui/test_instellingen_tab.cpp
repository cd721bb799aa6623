// The settings tab: building from cfg, the save's order of effects and its
// all-or-nothing rule, the city lookup, autostart and position reset, and the
// saves under each calculation source.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "../unit/cfg_hulp.h"
#include "toestand/state.h"
#include "toestand/autostart.h"
#include "toestand/config.h"
#include "kern/json_text.h"
#include "kern/klok.h"
#include "instellingen_omgeving.h"
#include "venster/overlay.h"
#include "venster/paneel/popup.h"

using tervalo::Json;

namespace {

QString pad(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// A button's text as drawn: "&&" is one ampersand, a single "&" marks a shortcut and is not drawn.
QString getekend(const QPushButton* b) {
  QString uit;
  const QString t = b->text();
  for (int i = 0; i < t.size(); ++i) {
    if (t[i] == QLatin1Char('&')) {
      if (i + 1 < t.size() && t[i + 1] == QLatin1Char('&')) uit += t[++i];
      continue;
    }
    uit += t[i];
  }
  return uit;
}

}  // namespace

class TestInstellingenTab : public QObject {
  Q_OBJECT

 private slots:
  void opbouw_toont_cfg_data();
  void opbouw_toont_cfg();
  void labels_tonen_platte_tekst();
  void opslaan_schrijft_haalt_en_ververst();
  void opslaan_zonder_dienst_data();
  void opslaan_zonder_dienst();
  void onleesbaar_getal_verandert_niets_data();
  void onleesbaar_getal_verandert_niets();
  void grenzen_worden_opgeslagen_data();
  void grenzen_worden_opgeslagen();
  void schrijffout_meldt_en_stopt();
  void schrijffout_verandert_niets_data();
  void schrijffout_verandert_niets();
  void opslaan_per_methode_data();
  void opslaan_per_methode();
  void zoek_stad_data();
  void zoek_stad();
  void zoek_stad_leeg_doet_niets();
  void autostart_aan_uit_en_fout();
  void positie_herstellen();
  void positie_herstellen_verplaatst_venster();
  void in_de_popup();
  void mawaqit_zonder_dienst_vraagt_een_moskee();
};

// ---- building ---------------------------------------------------------------

void TestInstellingenTab::opbouw_toont_cfg_data() {
  QTest::addColumn<QString>("lat_json");
  QTest::addColumn<QString>("lat_tekst");
  QTest::newRow("standaard") << "51.5555" << "51.5555";
  QTest::newRow("geheel getal") << "52" << "52";
  QTest::newRow("reeel getal") << "52.0" << "52.0";
  QTest::newRow("klein") << "0.00001" << "1e-05";
  QTest::newRow("tekst") << "\"noord\"" << "noord";
  QTest::newRow("negatief") << "-33.8688" << "-33.8688";
}

void TestInstellingenTab::opbouw_toont_cfg() {
  QFETCH(QString, lat_json);
  QFETCH(QString, lat_tekst);
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([&](Json& c) {
    c["lat"] = Json::parse(lat_json.toStdString());
    c["stad"] = "Den Haag";
    c["autostart"] = true;  // the check button follows the file, not this
  });
  o.bouw();
  QCOMPARE(o.invoer("lat_invoer")->text(), lat_tekst);
  QCOMPARE(o.invoer("lng_invoer")->text(), QStringLiteral("5.0913"));
  QCOMPARE(o.invoer("stad_invoer")->text(), QStringLiteral("Den Haag"));
  QCOMPARE(o.status(), QString());
  QVERIFY(!o.vind<QCheckBox>("autostart_check")->isChecked());
  QCOMPARE(getekend(o.vind<QPushButton>("opslaan_knop")), QStringLiteral("✓  Opslaan & ververs"));
  QCOMPARE(getekend(o.vind<QPushButton>("reset_knop")),
           QStringLiteral("↺  Positie herstellen  (standaard: rechtsonder)"));
  QCOMPARE(getekend(o.vind<QPushButton>("zoek_stad_knop")), QStringLiteral("🔍 Zoek"));
}

// Every label of the tab is plain text: a city or mosque name with markup
// shows as typed.
void TestInstellingenTab::labels_tonen_platte_tekst() {
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["moskee_naam"] = "<b>Vet</b>";
  });
  o.bouw();
  QStringList koppen;
  for (QLabel* l : o.frame()->findChildren<QLabel*>()) {
    QCOMPARE(l->textFormat(), Qt::PlainText);
    koppen << l->text();
  }
  for (const char* kop : {"📌 Widget positie", "🚀 Autostart", "📍 Locatie", "⚙ Methode", "💾 Opslaan",
                          "Sleep de widget om hem te verplaatsen.", "Breedtegraad", "Lengtegraad", "Stad"})
    QVERIFY2(koppen.contains(QString::fromUtf8(kop)), kop);
  QCOMPARE(o.vind<QLabel>("moskee_regel")->text(), QStringLiteral("✓ <b>Vet</b>"));
}

// ---- saving -----------------------------------------------------------------

void TestInstellingenTab::opslaan_schrijft_haalt_en_ververst() {
  instellingen_test::Omgeving o;
  tervalo::notif_verstuurd_voeg_toe("2026-12-17_fajr_voor");
  o.bouw();
  o.typ("stad_invoer", QStringLiteral("  ’s-Hertogenbosch \t"));
  o.typ("lat_invoer", QStringLiteral(" 52 "));
  o.typ("lng_invoer", QStringLiteral("5.3031"));
  o.klik("opslaan_knop");

  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  QCOMPARE(o.naar_tijden, 1);
  const std::string verwacht =
      "{\n"
      "  \"stad\": \"’s-Hertogenbosch\",\n"
      "  \"lat\": 52.0,\n"
      "  \"lng\": 5.3031,\n"
      "  \"methode\": \"zarvo\",\n"
      "  \"moskee\": \"\",\n"
      "  \"moskee_naam\": \"\",\n"
      "  \"jummah\": \"\",\n"
      "  \"notify_min\": 15,\n"
      "  \"fajr_angle\": 9,\n"
      "  \"isha_angle\": 12,\n"
      "  \"positie_x\": -1,\n"
      "  \"positie_y\": -1,\n"
      "  \"autostart\": true\n"
      "}";
  QCOMPARE(instellingen_test::lees_bestand(o.config_file()), verwacht);

  const auto reqs = o.standin().requests("/api/v1/salaat");
  QCOMPARE(reqs.size(), size_t(1));
  QVERIFY2(reqs[0].query.find("lat=52.0&lng=5.3031") != std::string::npos, reqs[0].query.c_str());
  QVERIFY(reqs[0].query.find("source=zarvo") != std::string::npos);
  QVERIFY(!tervalo::tijden_nu()->empty());
  QVERIFY(!tervalo::notif_verstuurd_bevat("2026-12-17_fajr_voor"));
  // The inputs keep the text as typed.
  QCOMPARE(o.invoer("lat_invoer")->text(), QStringLiteral(" 52 "));
}

void TestInstellingenTab::opslaan_zonder_dienst_data() {
  QTest::addColumn<QString>("invoer");  // object name of the entry typed in, or a method's id
  QTest::addColumn<QString>("tekst");
  QTest::addColumn<bool>("geleegd");
  QTest::newRow("niets veranderd") << "" << "" << false;
  QTest::newRow("zelfde getal anders geschreven") << "lat_invoer" << "51.55550" << false;
  QTest::newRow("andere breedte") << "lat_invoer" << "1e1" << true;
  QTest::newRow("andere lengte") << "lng_invoer" << "4.7683" << true;
  QTest::newRow("andere stad") << "stad_invoer" << "Breda" << true;
  QTest::newRow("andere bron") << "methode" << "diyanet" << true;
  QTest::newRow("andere hoek") << "fajr_invoer" << "15" << true;
  QTest::newRow("zelfde hoek") << "isha_invoer" << "12.0" << false;
}

// A save whose fetch brings nothing: a schedule of the same place and source
// stays; one of another place or source goes (nothing to show under the new
// heading, nothing to remind of) and the status line says the times are not
// in yet. The rest of the save goes on as usual.
void TestInstellingenTab::opslaan_zonder_dienst() {
  QFETCH(QString, invoer);
  QFETCH(QString, tekst);
  QFETCH(bool, geleegd);
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) { c["methode"] = "custom"; });
  tervalo::tijden_publiceer({{"fajr", "06:30"}, {"isha", "18:00"}});
  tervalo::notif_verstuurd_voeg_toe("2026-12-17_isha_nu");
  o.bouw();
  if (invoer == QLatin1String("methode"))
    o.kies_methode(tekst.toStdString());
  else if (!invoer.isEmpty())
    o.typ(invoer.toLatin1().constData(), tekst);
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), geleegd ? QStringLiteral("✓ Opgeslagen — tijden nog niet opgehaald")
                               : QStringLiteral("✓ Opgeslagen!"));
  QCOMPARE(tervalo::tijden_nu()->empty(), geleegd);
  QCOMPARE(o.naar_tijden, 1);
  QVERIFY(!tervalo::notif_verstuurd_bevat("2026-12-17_isha_nu"));
  QCOMPARE(tervalo::laad_config_uit(o.config_file()), tervalo::cfg_kopie());
}

void TestInstellingenTab::onleesbaar_getal_verandert_niets_data() {
  QTest::addColumn<QString>("lat");
  QTest::addColumn<QString>("lng");
  QTest::addColumn<QString>("begin");
  QTest::newRow("decimale komma") << "51,5" << "5.0" << "✗ Breedtegraad: \"51,5\" is geen getal";
  QTest::newRow("lengte letters") << "52.1" << "abc" << "✗ Lengtegraad: \"abc\" is geen getal";
  QTest::newRow("lengte leeg") << "52.1" << "  " << "✗ Lengtegraad: geen getal ingevuld";
  QTest::newRow("nan") << "nan" << "5" << "✗ Breedtegraad:";
  QTest::newRow("inf") << "52" << "-inf" << "✗ Lengtegraad:";
  QTest::newRow("twee getallen") << "1 2" << "5" << "✗ Breedtegraad:";
  QTest::newRow("hex") << "0x10" << "5" << "✗ Breedtegraad:";
  // Read, but no place on earth: refused the same way, the number as typed.
  QTest::newRow("breedte buiten") << "515555" << "5.0" << "✗ Breedtegraad: 515555 ligt niet tussen -90 en 90";
  QTest::newRow("breedte net onder") << " -90.0001 " << "5"
                                     << "✗ Breedtegraad: -90.0001 ligt niet tussen -90 en 90";
  QTest::newRow("lengte buiten") << "52" << "\t180.5 " << "✗ Lengtegraad: 180.5 ligt niet tussen -180 en 180";
  QTest::newRow("lengte exponent") << "52" << "-1e3" << "✗ Lengtegraad: -1e3 ligt niet tussen -180 en 180";
  QTest::newRow("beide buiten") << "91" << "181" << "✗ Breedtegraad: 91 ligt niet tussen -90 en 90";
}

// A latitude or longitude that cannot be read stops the save before anything
// changes: cfg, the file, the schedule, the reminders sent and the tab shown.
void TestInstellingenTab::onleesbaar_getal_verandert_niets() {
  QFETCH(QString, lat);
  QFETCH(QString, lng);
  QFETCH(QString, begin);
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["stad"] = "Tilburg";
    c["methode"] = "custom";
    c["extra"] = Json::array({1, 2});
  });
  const std::string oud_bestand = "{\n  \"stad\": \"Tilburg\"\n}";
  instellingen_test::schrijf_bestand(o.config_file(), oud_bestand);
  tervalo::tijden_publiceer({{"fajr", "06:30"}});
  tervalo::notif_verstuurd_voeg_toe("2026-12-17_fajr_voor");
  const Json voor = tervalo::cfg_kopie();
  o.bouw();
  o.typ("stad_invoer", QStringLiteral("Breda"));
  o.kies_methode("mawaqit");
  o.typ("fajr_invoer", QStringLiteral("15"));
  o.typ("lat_invoer", lat);
  o.typ("lng_invoer", lng);
  o.klik("opslaan_knop");

  QVERIFY2(o.status().startsWith(begin), qPrintable(o.status()));
  QCOMPARE(tervalo::cfg_kopie(), voor);
  QCOMPARE(instellingen_test::lees_bestand(o.config_file()), oud_bestand);
  QVERIFY(o.standin().requests().empty());
  QCOMPARE(*tervalo::tijden_nu(), (tervalo::Tijden{{"fajr", "06:30"}}));
  QVERIFY(tervalo::notif_verstuurd_bevat("2026-12-17_fajr_voor"));
  QCOMPARE(o.naar_tijden, 0);
  QCOMPARE(o.invoer("lat_invoer")->text(), lat);
}

// The file cannot be written: the save stops there and says why; nothing is
// fetched and the panel stays on this tab.
void TestInstellingenTab::grenzen_worden_opgeslagen_data() {
  QTest::addColumn<QString>("lat");
  QTest::addColumn<QString>("lng");
  QTest::addColumn<double>("lat_waarde");
  QTest::addColumn<double>("lng_waarde");
  QTest::newRow("zuidpool, datumgrens") << "-90" << "180" << -90.0 << 180.0;
  QTest::newRow("noordpool, datumgrens west") << "90.0" << "-180" << 90.0 << -180.0;
}

// The edges of the ranges are places on earth and are saved.
void TestInstellingenTab::grenzen_worden_opgeslagen() {
  QFETCH(QString, lat);
  QFETCH(QString, lng);
  QFETCH(double, lat_waarde);
  QFETCH(double, lng_waarde);
  instellingen_test::Omgeving o;
  o.bouw();
  o.typ("lat_invoer", lat);
  o.typ("lng_invoer", lng);
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  QCOMPARE(tervalo::cfg_kopie()["lat"].get<double>(), lat_waarde);
  QCOMPARE(tervalo::cfg_kopie()["lng"].get<double>(), lng_waarde);
  QCOMPARE(o.naar_tijden, 1);
}

void TestInstellingenTab::schrijffout_meldt_en_stopt() {
  instellingen_test::Omgeving o;
  std::filesystem::create_directory(o.config_file());  // a directory where the file should be
  tervalo::notif_verstuurd_voeg_toe("2026-12-17_fajr_voor");
  o.bouw();
  o.typ("stad_invoer", QStringLiteral("Breda"));
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✗ Instellingen niet opgeslagen: %1 is een map").arg(pad(o.config_file())));
  QVERIFY(o.standin().requests().empty());
  QVERIFY(tervalo::notif_verstuurd_bevat("2026-12-17_fajr_voor"));
  QCOMPARE(o.naar_tijden, 0);
  QVERIFY(std::filesystem::is_directory(o.config_file()));

  // Once the file can be written again, the next save goes through.
  std::filesystem::remove(o.config_file());
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));
  QCOMPARE(tervalo::cfg_tekst(tervalo::laad_config_uit(o.config_file()), "stad"), std::string("Breda"));
}

void TestInstellingenTab::schrijffout_verandert_niets_data() {
  QTest::addColumn<QString>("knop");
  QTest::addColumn<QString>("status");
  QTest::newRow("opslaan") << "opslaan_knop" << "✗ Instellingen niet opgeslagen: ";
  QTest::newRow("positie herstellen") << "reset_knop" << "✗ Positie niet opgeslagen: ";
  QTest::newRow("autostart") << "autostart_check" << "✗ Autostart niet opgeslagen: ";
}

// A handler whose write of the configuration fails changes nothing: cfg, the
// floating window's place (also after a later change of its text's width),
// the check box and the autostart entry stay as they were, so that the next
// write of anything puts nothing on disk that was not saved.
void TestInstellingenTab::schrijffout_verandert_niets() {
  QFETCH(QString, knop);
  QFETCH(QString, status);
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) {
    c["positie_x"] = 40;
    c["positie_y"] = 30;
    c["autostart"] = false;
    c["extra"] = "hand";
  });
  QPointer<tervalo::OverlayVenster> overlay = new tervalo::OverlayVenster();
  overlay->toggle_popup();
  auto* popup = overlay->findChild<tervalo::PopupVenster*>();
  QVERIFY(popup);
  const Json voor = tervalo::cfg_kopie();
  const QPoint plek = overlay->pos();
  std::filesystem::create_directory(o.config_file());  // a directory where the file should be

  popup->findChild<QLineEdit*>(QStringLiteral("stad_invoer"))->setText(QStringLiteral("Breda"));
  popup->findChild<QLineEdit*>(QStringLiteral("lat_invoer"))->setText(QStringLiteral("52.5"));
  if (knop == QLatin1String("autostart_check"))
    popup->findChild<QCheckBox*>(QStringLiteral("autostart_check"))->click();
  else
    QTest::mouseClick(popup->findChild<QPushButton*>(knop), Qt::LeftButton);

  const QString tekst = popup->findChild<QLabel*>(QStringLiteral("status_label"))->text();
  QCOMPARE(tekst, status + pad(o.config_file()) + QStringLiteral(" is een map"));
  QCOMPARE(tervalo::cfg_kopie(), voor);
  QVERIFY(!popup->findChild<QCheckBox*>(QStringLiteral("autostart_check"))->isChecked());
  QVERIFY(!tervalo::is_autostart_actief());
  QCOMPARE(overlay->pos(), plek);
  tervalo::tijden_publiceer({{"fajr", "10:30"}});  // the text, and with it the width, changes
  overlay->update_overlay();
  QCOMPARE(overlay->pos(), plek);
  delete overlay.data();
}

void TestInstellingenTab::opslaan_per_methode_data() {
  QTest::addColumn<QString>("methode");
  QTest::addColumn<QString>("fajr");
  QTest::addColumn<QString>("isha");
  QTest::addColumn<QString>("fajr_json");
  QTest::addColumn<QString>("isha_json");
  QTest::addColumn<QString>("moskee");
  QTest::addColumn<QString>("moskee_naam");
  // Outside "custom" the angles keep their stored values (15.5 and the whole 14).
  QTest::newRow("zarvo") << "zarvo" << "1" << "2" << "15.5" << "14" << "" << "";
  QTest::newRow("awqati") << "awqati" << "1" << "2" << "15.5" << "14" << "" << "";
  QTest::newRow("diyanet") << "diyanet" << "1" << "2" << "15.5" << "14" << "" << "";
  QTest::newRow("mawaqit") << "mawaqit" << "1" << "2" << "15.5" << "14" << "oud-slug" << "Oude Moskee";
  QTest::newRow("custom getypt") << "custom" << "9" << " 12 " << "9.0" << "12.0" << "" << "";
  QTest::newRow("custom terugval") << "custom" << "abc" << "" << "9" << "12" << "" << "";
  QTest::newRow("custom komma") << "custom" << "17,5" << "1e1" << "9" << "10.0" << "" << "";
}

void TestInstellingenTab::opslaan_per_methode() {
  QFETCH(QString, methode);
  QFETCH(QString, fajr);
  QFETCH(QString, isha);
  QFETCH(QString, fajr_json);
  QFETCH(QString, isha_json);
  QFETCH(QString, moskee);
  QFETCH(QString, moskee_naam);
  instellingen_test::Omgeving o;
  tervalo::cfg_bewerk([](Json& c) {
    c["methode"] = "mawaqit";
    c["moskee"] = "oud-slug";
    c["moskee_naam"] = "✓ Oude Moskee ";
    c["jummah"] = " 13:00 ";
    c["fajr_angle"] = 15.5;
    c["isha_angle"] = 14;
  });
  o.bouw();
  o.kies_methode(methode.toStdString());
  o.typ("fajr_invoer", fajr);
  o.typ("isha_invoer", isha);
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Opgeslagen!"));

  const Json c = tervalo::laad_config_uit(o.config_file());
  QCOMPARE(QString::fromStdString(c["methode"].get<std::string>()), methode);
  QCOMPARE(QString::fromStdString(c["fajr_angle"].dump()), fajr_json);
  QCOMPARE(QString::fromStdString(c["isha_angle"].dump()), isha_json);
  QCOMPARE(QString::fromStdString(c["moskee"].get<std::string>()), moskee);
  QCOMPARE(QString::fromStdString(c["moskee_naam"].get<std::string>()), moskee_naam);
  QCOMPARE(c["jummah"].get<std::string>(), std::string("13:00"));  // whatever the method
  QCOMPARE(tervalo::cfg_kopie(), c);
  // The entry keeps what was typed, also when the fall-back was stored.
  QCOMPARE(o.invoer("fajr_invoer")->text(), fajr);

  const auto reqs = o.standin().requests("/api/v1/salaat");
  QCOMPARE(reqs.size(), size_t(1));
  QVERIFY2(reqs[0].query.find("source=" + methode.toStdString()) != std::string::npos, reqs[0].query.c_str());
}

// ---- city lookup ------------------------------------------------------------

void TestInstellingenTab::zoek_stad_data() {
  QTest::addColumn<QString>("stad");
  QTest::addColumn<QString>("antwoord");  // Nominatim answer as JSON text; empty: the stand-in's own data
  QTest::addColumn<QString>("lat");
  QTest::addColumn<QString>("lng");
  QTest::addColumn<QString>("status");
  QTest::newRow("tilburg") << "Tilburg" << "" << "51.5555" << "5.0913" << "✓ Tilburg: 51.5555, 5.0913";
  QTest::newRow("spaties en accenten") << "  Reykjavík " << "" << "64.1466" << "-21.9426"
                                       << "✓ Reykjavík: 64.1466, -21.9426";
  QTest::newRow("afronden") << "Rond"
                            << R"([{"lat":"52.00004","lon":"4.123456","display_name":"Rond"}])"
                            << "52.0" << "4.1235" << "✓ Rond: 52.0000, 4.1235";
  QTest::newRow("nul") << "Nul Eiland" << R"([{"lat":"0","lon":"0.0","display_name":"Nul"}])" << "0.0"
                       << "0.0" << "✓ Nul Eiland: 0.0000, 0.0000";
  QTest::newRow("niet gevonden") << "Nergenshuizen" << "" << "51.5555" << "5.0913"
                                 << "✗ Niet gevonden. Probeer volledige stadsnaam.";
  QTest::newRow("markup") << "<i>Breda</i>" << R"([{"lat":"51.5719","lon":"4.7683","display_name":"B"}])"
                          << "51.5719" << "4.7683" << "✓ <i>Breda</i>: 51.5719, 4.7683";
}

// The lookup fills the two number fields; cfg and the file stay as they were.
void TestInstellingenTab::zoek_stad() {
  QFETCH(QString, stad);
  QFETCH(QString, antwoord);
  QFETCH(QString, lat);
  QFETCH(QString, lng);
  QFETCH(QString, status);
  instellingen_test::Omgeving o;
  if (!antwoord.isEmpty()) o.standin().set_rule("search", {{"json", Json::parse(antwoord.toStdString())}});
  const Json voor = tervalo::cfg_kopie();
  o.bouw();
  o.typ("stad_invoer", stad);
  o.klik("zoek_stad_knop");
  QCOMPARE(o.status(), status);
  QCOMPARE(o.invoer("lat_invoer")->text(), lat);
  QCOMPARE(o.invoer("lng_invoer")->text(), lng);
  QCOMPARE(o.invoer("stad_invoer")->text(), stad);
  QCOMPARE(tervalo::cfg_kopie(), voor);
  QVERIFY(!std::filesystem::exists(o.config_file()));
  QCOMPARE(o.standin().requests("/search").size(), size_t(1));
}

void TestInstellingenTab::zoek_stad_leeg_doet_niets() {
  instellingen_test::Omgeving o;
  o.bouw();
  o.typ("stad_invoer", QStringLiteral(" \t "));
  o.klik("zoek_stad_knop");
  QCOMPARE(o.status(), QString());
  QVERIFY(o.standin().requests().empty());
  QCOMPARE(o.invoer("lat_invoer")->text(), QStringLiteral("51.5555"));
}

// ---- autostart and position -------------------------------------------------

void TestInstellingenTab::autostart_aan_uit_en_fout() {
  instellingen_test::Omgeving o(false);
  o.bouw();
  auto* check = o.vind<QCheckBox>("autostart_check");
  const auto entry = o.home() / ".config" / "autostart" / "tervalo-widget.desktop";

  check->click();
  QVERIFY(std::filesystem::exists(entry));
  QCOMPARE(o.status(), QStringLiteral("✓ Widget start automatisch mee bij inloggen"));
  QVERIFY(instellingen_test::lees_bestand(o.config_file()).find("\"autostart\": true") != std::string::npos);

  check->click();
  QVERIFY(!std::filesystem::exists(entry));
  QCOMPARE(o.status(), QStringLiteral("✓ Autostart uitgeschakeld"));
  QVERIFY(instellingen_test::lees_bestand(o.config_file()).find("\"autostart\": false") != std::string::npos);
  QCOMPARE(tervalo::cfg_kopie()["autostart"], Json(false));

  // A file where the autostart directory should be: the entry cannot be written.
  std::filesystem::remove_all(o.home() / ".config");
  instellingen_test::schrijf_bestand(o.home() / ".config", "geen map");
  check->click();
  QCOMPARE(o.status(), QStringLiteral("✗ Autostart niet aangepast: %1 is geen map").arg(pad(o.home() / ".config")));
  QVERIFY(instellingen_test::lees_bestand(o.config_file()).find("\"autostart\": true") != std::string::npos);

  // The configuration cannot be written: the entry is left alone.
  std::filesystem::remove(o.home() / ".config");
  std::filesystem::remove(o.config_file());
  std::filesystem::create_directory(o.config_file());
  check->click();
  QCOMPARE(o.status(), QStringLiteral("✗ Autostart niet opgeslagen: %1 is een map").arg(pad(o.config_file())));
  QVERIFY(!std::filesystem::exists(entry));
}

void TestInstellingenTab::positie_herstellen() {
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) {
    c["positie_x"] = 120;
    c["positie_y"] = 80;
  });
  o.bouw();
  o.klik("reset_knop");
  QCOMPARE(o.status(), QStringLiteral("✓ Positie teruggezet naar standaard (rechtsonder)"));
  const Json c = tervalo::laad_config_uit(o.config_file());
  QCOMPARE(c["positie_x"], Json(-1));
  QCOMPARE(c["positie_y"], Json(-1));

  // Not writable: no message of success.
  std::filesystem::remove(o.config_file());
  std::filesystem::create_directory(o.config_file());
  o.klik("reset_knop");
  QCOMPARE(o.status(), QStringLiteral("✗ Positie niet opgeslagen: %1 is een map").arg(pad(o.config_file())));
}

// With a floating window: it goes back to the default place at the bottom
// right, keeping its size.
void TestInstellingenTab::positie_herstellen_verplaatst_venster() {
  instellingen_test::Omgeving o(false);
  tervalo::cfg_bewerk([](Json& c) {
    c["positie_x"] = 40;
    c["positie_y"] = 30;
  });
  QPointer<tervalo::OverlayVenster> overlay = new tervalo::OverlayVenster();
  QCOMPARE(overlay->pos(), QPoint(40, 30));
  const QSize maat = overlay->size();
  overlay->toggle_popup();
  tervalo::PopupVenster* popup = overlay->findChild<tervalo::PopupVenster*>();
  QVERIFY(popup);
  QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("reset_knop")), Qt::LeftButton);
  const QRect scherm = overlay->screen()->geometry();
  QCOMPARE(overlay->pos(), QPoint(scherm.width() - maat.width() - 10, scherm.height() - maat.height() - 52));
  QCOMPARE(overlay->size(), maat);
  delete overlay.data();
}

// ---- inside the real popup ----------------------------------------------------

// The object name of the times tab's row shown as the next prayer; empty when none.
static QString volgende_rij(QWidget* tijden) {
  for (QFrame* rij : tijden->findChildren<QFrame*>())
    if (rij->objectName().startsWith(QLatin1String("rij_")) && !rij->isHidden() &&
        rij->property("toestand").toString() == QLatin1String("volgende"))
      return rij->objectName();
  return {};
}

// The tab in the popup of a floating window: a method panel resizes the popup,
// and a save refreshes the floating window and the times tab and shows that tab.
void TestInstellingenTab::in_de_popup() {
  instellingen_test::Omgeving o;
  tervalo::zet_klok([] { return tervalo::moment_op(tervalo::Datum{std::chrono::year{2026}, std::chrono::month{12},
                                                                  std::chrono::day{17}},
                                                   0, 1); });
  tervalo::cfg_bewerk([](Json& c) { c["positie_x"] = 700; c["positie_y"] = 700; });
  QPointer<tervalo::OverlayVenster> overlay = new tervalo::OverlayVenster();
  overlay->toggle_popup();
  QPointer<tervalo::PopupVenster> popup = overlay->findChild<tervalo::PopupVenster*>();
  QVERIFY(popup);
  QWidget* tab = popup->findChild<QWidget*>(QStringLiteral("tab_instellingen"));
  QWidget* tijden = popup->findChild<QWidget*>(QStringLiteral("tab_tijden"));
  QVERIFY(tab && tijden);
  QTest::mouseClick(popup->findChild<QLabel*>(QStringLiteral("tablabel_instellingen")), Qt::LeftButton);
  QTRY_VERIFY(tab->isVisible());
  QTRY_VERIFY(popup->height() >= popup->sizeHint().height() && popup->height() > 0);
  const int hoogte = popup->height();

  auto* custom = popup->findChild<QRadioButton*>(QStringLiteral("methode_custom"));
  QTest::mouseClick(custom, Qt::LeftButton);
  QTRY_VERIFY(popup->height() > hoogte);
  QTest::mouseClick(popup->findChild<QRadioButton*>(QStringLiteral("methode_zarvo")), Qt::LeftButton);
  QTRY_COMPARE(popup->height(), hoogte);

  // A message of two lines makes the tab taller: the popup follows.
  auto* lat = popup->findChild<QLineEdit*>(QStringLiteral("lat_invoer"));
  lat->setText(QStringLiteral("51,5"));
  QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("opslaan_knop")), Qt::LeftButton);
  QVERIFY(popup->findChild<QLabel*>(QStringLiteral("status_label"))->text().startsWith(QStringLiteral("✗ ")));
  QTRY_VERIFY(popup->height() > hoogte);
  QVERIFY(tab->isVisible());

  QLabel* overlay_label = overlay->findChild<QLabel*>(QStringLiteral("overlay_label"));
  const QString voor = overlay_label->text();
  const QString volgende_voor = volgende_rij(tijden);
  popup->findChild<QLineEdit*>(QStringLiteral("lat_invoer"))->setText(QStringLiteral("51.9225"));
  QTest::mouseClick(popup->findChild<QPushButton*>(QStringLiteral("opslaan_knop")), Qt::LeftButton);
  QTRY_COMPARE(popup->findChild<QLabel*>(QStringLiteral("status_label"))->text(), QStringLiteral("✓ Opgeslagen!"));
  QVERIFY(!tervalo::tijden_nu()->empty());
  QVERIFY(overlay_label->text() != voor);  // now counting down to Fajr
  // The times tab followed the schedule's change.
  QTRY_VERIFY(volgende_rij(tijden) != volgende_voor);
  QTRY_VERIFY(tijden->isVisible() && !tab->isVisible());

  overlay->sluit_popup();
  delete overlay.data();
  tervalo::zet_klok({});
}

QTEST_MAIN(TestInstellingenTab)
#include "test_instellingen_tab.moc"

// Without a service, "Mawaqit" without a chosen mosque has no times to give:
// the save is refused and nothing changes (neither the file nor the schedule).
void TestInstellingenTab::mawaqit_zonder_dienst_vraagt_een_moskee() {
  instellingen_test::Omgeving o(false);
  tervalo::zet_geen_gebedsdienst();
  o.bouw();
  const tervalo::Tijden voor = {{"fajr", "06:40"}, {"dhuhr", "12:31"}};
  tervalo::tijden_publiceer(voor);
  o.kies_methode("mawaqit");
  o.klik("opslaan_knop");
  QCOMPARE(o.status(), QStringLiteral("✗ Kies eerst een moskee"));
  QVERIFY(!std::filesystem::exists(o.config_file()));
  QCOMPARE(tervalo::cfg_kopie()["methode"], Json("zarvo"));
  QCOMPARE(*tervalo::tijden_nu(), voor);
}
