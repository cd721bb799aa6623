#include "venster/paneel/instellingen_tab.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <charconv>
#include <chrono>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "toestand/state.h"
#include "toestand/autostart.h"
#include "toestand/config.h"
#include "toestand/fouttekst.h"
#include "kern/getal_lezer.h"
#include "kern/json_text.h"
#include "ophalen/geocoder.h"
#include "kern/bronnen.h"
#include "ophalen/dagrooster.h"
#include "ophalen/prayer_service.h"
#include "ophalen/werkdraad.h"
#include "venster/overlay.h"
#include "venster/paneel/instellingen_opbouw.h"
#include "venster/paneel/methode_sectie.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

namespace tervalo {
namespace {

using namespace theme;
using instellingen::maak_knop;
using instellingen::maak_label;
using instellingen::plaats;
using instellingen::q;
using instellingen::s;

// x with `decimalen` decimals, correctly rounded, in the C locale's notation.
std::string vast(double x, int decimalen) {
  char buf[64];
  auto [eind, fout] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimalen);
  if (fout != std::errc()) return getal_tekst(x);
  return std::string(buf, eind);
}

// x rounded to 4 decimals, in its shortest form (51.5555; 52 gives 52.0).
std::string afgerond_4(double x) {
  const std::string t = vast(x, 4);
  double r = x;
  std::from_chars(t.data(), t.data() + t.size(), r);
  return getal_tekst(r);
}

// The settings that today's times (TIJDEN_SLEUTELS) and the times tab's
// heading (the place's name) come from.
Json tijden_bron(const Json& c) {
  Json uit = Json::object();
  const auto neem = [&](const char* key) { uit[key] = c.contains(key) ? c[key] : Json(nullptr); };
  neem(sleutel::STAD);
  for (const char* key : TIJDEN_SLEUTELS) neem(key);
  return uit;
}

}  // namespace

InstellingenTab::InstellingenTab(QWidget* ouder) : QFrame(ouder) { vul_instellingen_tab(); }

void InstellingenTab::vul_instellingen_tab() {
  // The frame carries the tab's padding; the tab's own column adds none.
  auto* inhoud = new QWidget;
  inhoud->setObjectName(QStringLiteral("instellingen_inhoud"));
  auto* fl = new QVBoxLayout(this);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(0);
  fl->addWidget(inhoud);
  lay_ = new QVBoxLayout(inhoud);
  lay_->setContentsMargins(0, 0, 0, 0);
  lay_->setSpacing(0);

  const Json c = cfg_kopie();
  maak_positie();
  maak_autostart();
  maak_locatie(c);

  // The method section's panels stand directly below its row of choices.
  sectie(QStringLiteral("⚙ Methode"));
  sectie_ = new MethodeSectie(c);
  plaats(lay_, sectie_, 0, 0, true);
  connect(sectie_, &MethodeSectie::grootte_gewijzigd, this, &InstellingenTab::grootte_gewijzigd);

  maak_opslaan();
  lay_->addStretch(1);
}

void InstellingenTab::maak_positie() {
  sectie(QStringLiteral("📌 Widget positie"));
  plaats(lay_, maak_label(QStringLiteral("Sleep de widget om hem te verplaatsen."), C_GRIJS, C_BG2, 8), 0, 3,
         false);
  QPushButton* reset = maak_knop(QStringLiteral("↺  Positie herstellen  (standaard: rechtsonder)"), C_WIT, C_RAND,
                                 C_HOVER, 9, false, 8, 3);
  reset->setObjectName(QStringLiteral("reset_knop"));
  plaats(lay_, reset, 0, 6, false);
  connect(reset, &QPushButton::clicked, this, [this] { veilig("positie herstellen", [&] { reset_positie(); }); });
}

void InstellingenTab::maak_autostart() {
  sectie(QStringLiteral("🚀 Autostart"));
  autostart_ = new QCheckBox(QStringLiteral("Automatisch starten bij inloggen"));
  autostart_->setObjectName(QStringLiteral("autostart_check"));
  autostart_->setFont(theme::font(9));
  autostart_->setStyleSheet(stijl_keuze("QCheckBox"));
  autostart_->setCursor(cursor_hand());
  // The entry on disk, not the setting, says whether autostart is on.
  autostart_->setChecked(is_autostart_actief());
  plaats(lay_, autostart_, 0, 6, false);
  connect(autostart_, &QCheckBox::toggled, this,
          [this](bool aan) { veilig("autostart", [&] { toggle_autostart(aan); }); });
}

void InstellingenTab::maak_locatie(const Json& c) {
  sectie(QStringLiteral("📍 Locatie"));
  const instellingen::InvoerRij stad_rij =
      instellingen::maak_invoer_rij(QStringLiteral("Stad"), q(instellingen::waarde_tekst(c, sleutel::STAD)), 12, C_BG2);
  stad_ = stad_rij.invoer;
  stad_->setObjectName(QStringLiteral("stad_invoer"));
  stad_rij.lay->addSpacing(6);
  QPushButton* zoek = maak_knop(QStringLiteral("🔍 Zoek"), C_GOUD, C_RAND, C_HOVER, 8, false, 6, 1);
  zoek->setObjectName(QStringLiteral("zoek_stad_knop"));
  stad_rij.lay->addWidget(zoek);
  stad_rij.lay->addStretch(1);
  plaats(lay_, stad_rij.rij, 2, 2, true);
  connect(zoek, &QPushButton::clicked, this, [this] { veilig("stad zoeken", [&] { zoek_stad(); }); });

  lat_ = invoer_rij(QStringLiteral("Breedtegraad"), q(instellingen::waarde_tekst(c, sleutel::LAT)));
  lat_->setObjectName(QStringLiteral("lat_invoer"));
  lng_ = invoer_rij(QStringLiteral("Lengtegraad"), q(instellingen::waarde_tekst(c, sleutel::LNG)));
  lng_->setObjectName(QStringLiteral("lng_invoer"));

  // Every message, success or failure, in this one line and colour.
  status_ = maak_label(QString(), C_GROEN, C_BG2, 8);
  status_->setObjectName(QStringLiteral("status_label"));
  instellingen::zet_omgebroken(status_, QString(), 300);
  plaats(lay_, status_, 0, 2, false);
}

void InstellingenTab::maak_opslaan() {
  sectie(QStringLiteral("💾 Opslaan"))->setObjectName(QStringLiteral("sectie_opslaan"));
  // "&&" draws one ampersand; a single one would mark a keyboard shortcut and vanish.
  QPushButton* opslaan_knop =
      maak_knop(QStringLiteral("✓  Opslaan && ververs"), C_BG, C_GOUD, C_OPSLAAN_ACTIEF, 10, true, 14, 5);
  opslaan_knop->setObjectName(QStringLiteral("opslaan_knop"));
  plaats(lay_, opslaan_knop, 4, 0, false);
  opslaan_knop_ = opslaan_knop;
  connect(opslaan_knop, &QPushButton::clicked, this, [this] { veilig("opslaan", [&] { opslaan(); }); });
  // The longest wait for the chosen mosque's details before a save goes on without them.
  details_klok_ = new QTimer(this);
  details_klok_->setSingleShot(true);
  const auto na_details_stap = [this] {
    if (stap_ == Stap::details) veilig("opslaan", [&] { na_details(); });
  };
  connect(details_klok_, &QTimer::timeout, this, na_details_stap);
  connect(sectie_, &MethodeSectie::details_binnen, this, na_details_stap);
  // The end of a save's fetch; only a save of this tab that handed its
  // fetch to the schedule waits for one (not one still waiting for details,
  // nor the save of a panel closed before its answer came).
  if (Dagrooster* rooster = dagrooster())
    connect(rooster, &Dagrooster::opslaan_klaar, this, [this](bool opgehaald, bool andere_bron) {
      if (stap_ == Stap::ophalen) veilig("opslaan", [&] { klaar(opgehaald, andere_bron); });
    });
}

QWidget* InstellingenTab::sectie(const QString& tekst) {
  auto* rij = new QWidget;
  auto* h = new QHBoxLayout(rij);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(maak_label(tekst, C_GOUD, C_BG2, 9, true));
  // The rule runs level with the middle of the text.
  auto* lijn = new QFrame;
  lijn->setFixedHeight(1);
  lijn->setFrameShape(QFrame::NoFrame);
  lijn->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 0px; }").arg(QLatin1String(C_RAND)));
  auto* lijn_houder = new QWidget;
  auto* lh = new QVBoxLayout(lijn_houder);
  lh->setContentsMargins(0, 4, 0, 4);
  lh->addWidget(lijn);
  h->addWidget(lijn_houder, 1, Qt::AlignVCenter);
  return plaats(lay_, rij, 8, 3, true);
}

QLineEdit* InstellingenTab::invoer_rij(const QString& tekst, const QString& waarde, int breedte) {
  const instellingen::InvoerRij r = instellingen::maak_invoer_rij(tekst, waarde, breedte, C_BG2);
  r.lay->addStretch(1);
  plaats(lay_, r.rij, 2, 2, true);
  return r.invoer;
}

void InstellingenTab::reset_positie() {
  const bool gelukt = schrijf_config("Positie niet opgeslagen", [](Wijziging& w) {
    w.herstel(instelling::POSITIE_X);
    w.herstel(instelling::POSITIE_Y);
  });
  // A failed write leaves the window where it is, and cfg with its position.
  if (!gelukt) return;
  emit positie_hersteld();
  zet_status(QStringLiteral("✓ Positie teruggezet naar standaard (rechtsonder)"));
}

void InstellingenTab::toggle_autostart(bool aan) {
  if (!schrijf_config("Autostart niet opgeslagen", [aan](Wijziging& w) { w.zet(instelling::AUTOSTART, aan); })) {
    // Nothing changed: the box shows the state it had, and the entry stays.
    const QSignalBlocker stil(autostart_);
    autostart_->setChecked(!aan);
    return;
  }
  try {
    zet_autostart(aan);
  } catch (const std::exception& e) {
    meld_fout("Autostart niet aangepast", e);
    return;
  }
  zet_status(aan ? QStringLiteral("✓ Widget start automatisch mee bij inloggen")
                 : QStringLiteral("✓ Autostart uitgeschakeld"));
}

void InstellingenTab::zoek_stad() {
  const QString naam = stad_->text().trimmed();
  if (naam.isEmpty()) return;
  zet_status(QStringLiteral("⏳ Zoeken..."));
  // On the panel's worker; a new lookup ends the one before, whose answer,
  // should it still come, is not taken.
  const std::uint64_t generatie = ++stad_generatie_;
  paneel_werker().geef(Verzoeksoort::stad, [tab = QPointer<InstellingenTab>(this), naam, generatie] {
    std::optional<std::pair<double, double>> coord;
    try {
      coord = zoek_stad_coordinaten(s(naam));
    } catch (...) {
      coord.reset();  // as a place that was not found
    }
    post_naar_gui([tab, naam, generatie, coord] {
      if (!tab || generatie != tab->stad_generatie_) return;
      veilig("stad zoeken", [&] { tab->neem_stad(naam, coord); });
    });
  });
}

void InstellingenTab::neem_stad(const QString& naam, const std::optional<std::pair<double, double>>& coord) {
  if (!coord) {
    zet_status(QStringLiteral("✗ Niet gevonden. Probeer volledige stadsnaam."));
    return;
  }
  const auto [lat, lng] = *coord;
  lat_->setText(q(afgerond_4(lat)));
  lat_->setCursorPosition(0);
  lng_->setText(q(afgerond_4(lng)));
  lng_->setCursorPosition(0);
  zet_status(QStringLiteral("✓ %1: %2, %3").arg(naam, q(vast(lat, 4)), q(vast(lng, 4))));
}

void InstellingenTab::opslaan() {
  // One save at a time: the button is off until the one under way is done.
  if (!opslaan_knop_->isEnabled()) return;
  // Every number is read before anything changes: a save is all or nothing.
  const GelezenGetal lat = lees_getal(s(lat_->text()), "Breedtegraad");
  if (!lat.gelukt()) {
    zet_status(QStringLiteral("✗ ") + q(lat.fout));
    return;
  }
  const GelezenGetal lng = lees_getal(s(lng_->text()), "Lengtegraad");
  if (!lng.gelukt()) {
    zet_status(QStringLiteral("✗ ") + q(lng.fout));
    return;
  }
  // A place on earth: the number as typed in the message, so the user sees
  // what was refused.
  const auto buiten = [&](const QLineEdit* veld, const char* naam, double waarde, const GetalInstelling& i) {
    if (waarde >= i.min && waarde <= i.max) return false;
    zet_status(QStringLiteral("✗ %1: %2 ligt niet tussen %3 en %4")
                   .arg(QLatin1String(naam), veld->text().trimmed(), QString::number(i.min), QString::number(i.max)));
    return true;
  };
  if (buiten(lat_, "Breedtegraad", lat.waarde, instelling::LAT) || buiten(lng_, "Lengtegraad", lng.waarde, instelling::LNG))
    return;
  // Without a service a mosque's times come only from its own table: without
  // a chosen mosque there would be none, and the widget would empty.
  if (!heeft_gebedsdienst() && met_moskee(sectie_->methode()) && sectie_->moskee_id().empty()) {
    zet_status(QStringLiteral("✗ Kies eerst een moskee"));
    return;
  }
  plaats_ = Plaats{s(stad_->text().trimmed()), lat.waarde, lng.waarde};
  opslaan_knop_->setEnabled(false);
  // The chosen mosque is saved with its own Friday time, so its details are
  // waited for when they are still under way; the panel stays responsive meanwhile.
  if (sectie_->details_onderweg()) {
    zet_status(QStringLiteral("⏳ Opslaan..."));
    stap_ = Stap::details;
    details_klok_->start(std::chrono::seconds(gebedsdienst().timeout_s));
    return;
  }
  schrijf();
}

void InstellingenTab::na_details() {
  details_klok_->stop();
  // Details that did not come in time are not taken later: the Friday line
  // never shows a time the file does not hold.
  if (sectie_->details_onderweg()) sectie_->geef_details_op();
  schrijf();
}

void InstellingenTab::schrijf() {
  stap_ = Stap::geen;
  const std::string methode = sectie_->methode();
  const std::string jummah = s(q(sectie_->jumua()).trimmed());
  const bool mawaqit = met_moskee(methode);
  const std::string moskee = mawaqit ? sectie_->moskee_id() : std::string();
  const std::string moskee_naam = mawaqit ? sectie_->moskee_naam() : std::string();
  // Angles only with their own source; one that cannot be read is no error:
  // the default, as the file holds it.
  const bool hoeken = met_hoeken(methode);
  const GelezenGetal fajr = lees_getal(s(sectie_->fajr_tekst()));
  const GelezenGetal isha = lees_getal(s(sectie_->isha_tekst()));

  const Json bron_voor = tijden_bron(cfg_kopie());
  // All changes under one hold, and undone when they cannot be written: the
  // reminder thread never sees half a save, nor one that did not happen.
  const Plaats p = plaats_;
  const bool gelukt = schrijf_config("Instellingen niet opgeslagen", [&](Wijziging& w) {
    w.zet(instelling::STAD, p.stad);
    w.zet(instelling::LAT, p.lat);
    w.zet(instelling::LNG, p.lng);
    w.zet(instelling::METHODE, methode);
    w.zet(instelling::JUMMAH, jummah);
    w.zet(instelling::MOSKEE, moskee);
    w.zet(instelling::MOSKEE_NAAM, moskee_naam);
    if (hoeken) {
      const auto hoek = [&w](const GetalInstelling& i, const GelezenGetal& g) {
        if (g.gelukt()) {
          w.zet(i, g.waarde);
        } else {
          w.herstel(i);
        }
      };
      hoek(instelling::FAJR_ANGLE, fajr);
      hoek(instelling::ISHA_ANGLE, isha);
    }
  });
  if (!gelukt) {
    opslaan_knop_->setEnabled(true);
    return;
  }

  // The day's schedule fetches for the new settings, off the GUI thread; the
  // save ends when it has (opslaan_klaar). An empty answer keeps the times in
  // force only while they are still the ones for these settings.
  const bool andere_bron = tijden_bron(cfg_kopie()) != bron_voor;
  zet_status(QStringLiteral("⏳ Opslaan..."));
  Dagrooster* rooster = dagrooster();
  if (!rooster) {
    klaar(false, andere_bron);
    return;
  }
  stap_ = Stap::ophalen;
  rooster->na_opslaan(andere_bron);
}

void InstellingenTab::klaar(bool opgehaald, bool andere_bron) {
  stap_ = Stap::geen;
  opslaan_knop_->setEnabled(true);
  zet_status(opgehaald || !andere_bron ? QStringLiteral("✓ Opgeslagen!")
                                       : QStringLiteral("✓ Opgeslagen — tijden nog niet opgehaald"));
  emit opgeslagen();
}

bool InstellingenTab::schrijf_config(const char* wat, const std::function<void(Wijziging&)>& wijzig) {
  try {
    wijzig_instellingen(wijzig);
    return true;
  } catch (const std::exception& e) {
    meld_fout(wat, e);
    return false;
  }
}

void InstellingenTab::meld_fout(const char* wat, const std::exception& e) {
  std::cerr << "tervalo-widget: " << wat << ": " << e.what() << std::endl;
  zet_status(QStringLiteral("✗ %1: %2").arg(QLatin1String(wat), QString::fromStdString(reden_tekst(e))));
}

// A message that takes another number of lines than the one before changes
// the tab's height: the popup is re-placed, so that the save button below
// the status line stays in view.
void InstellingenTab::zet_status(const QString& tekst) {
  const int voor = status_->sizeHint().height();
  instellingen::zet_omgebroken(status_, tekst, 300);
  if (status_->sizeHint().height() != voor) emit grootte_gewijzigd();
}

}  // namespace tervalo
