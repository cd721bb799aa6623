/*
 * Builds the rows of the settings tab inside a given frame and carries out what its buttons ask. A
 * QObject that is a child of the frame fills the widgets from one copy of cfg. The position reset,
 * the autostart switch and the save change cfg first, then write it with schrijf_config, and go on
 * to the window, the autostart or the prayer times only when that write succeeded. The city lookup
 * changes just the two coordinate entries, so its result reaches cfg through a later save. The
 * handlers report on one status line, and those that wait hold a QPointer to notice that the tab
 * is gone.
 */
#include "ui/popup/instellingen_tab.h"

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
#include <QVBoxLayout>
#include <QWidget>

#include <charconv>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/state.h"
#include "core/autostart.h"
#include "core/config.h"
#include "core/getal_lezer.h"
#include "core/json_text.h"
#include "prayer/geocoder.h"
#include "prayer/prayer_service.h"
#include "ui/overlay.h"
#include "ui/popup/instellingen_opbouw.h"
#include "ui/popup/klikbaar.h"
#include "ui/popup/methode_sectie.h"
#include "ui/popup/popup.h"
#include "ui/popup/tijden_tab.h"
#include "ui/theme.h"

namespace tervalo {
namespace {

using namespace theme;
using instellingen::maak_invoer;
using instellingen::maak_knop;
using instellingen::maak_label;
using instellingen::plaats;
using instellingen::q;
using instellingen::s;

// x with `decimalen` decimals, correctly rounded, in the C locale's notation.
std::string vast(double x, int decimalen) {
  char buf[64];
  auto [eind, fout] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimalen);
  // In fixed notation a value such as 1e100 needs over a hundred characters, more than buf holds.
  // to_chars then returns an error and leaves no usable text, so getal_tekst writes the number
  // instead.
  if (fout != std::errc()) return getal_tekst(x);
  return std::string(buf, eind);
}

// x rounded to 4 decimals, in its shortest form (51.5555; 52 gives 52.0).
std::string afgerond_4(double x) {
  // Rounds by way of text: 51.55554 becomes "51.5555", and reading that back gives the double
  // closest to it, which prints without a tail of stray digits.
  const std::string t = vast(x, 4);
  // from_chars leaves r untouched when it fails, so the result is then x itself, unrounded.
  double r = x;
  std::from_chars(t.data(), t.data() + t.size(), r);
  return getal_tekst(r);
}

// The selected-mosque line without the check marks and blanks before the name.
QString zonder_vinkje(const QString& regel) {
  // Skips marks and blanks in whatever order they come: for "✓ Al Noor" i stops at 2. A line of
  // nothing but marks and blanks gives an empty text.
  int i = 0;
  while (i < regel.size() && (regel[i] == QChar(0x2713) || regel[i] == QLatin1Char(' '))) ++i;
  return regel.mid(i).trimmed();
}

// Owned by the frame through Qt's parent link, so it goes when the frame goes. The connections
// name this object as their context, which ends them at the same moment.
class InstellingenTab : public QObject {
 public:
  // popup_ must be set before bouw runs, because bouw hands it on to the method section.
  InstellingenTab(QWidget* frame, std::function<void()> ga_naar_tijden, QWidget* popup_win)
      : QObject(frame), ga_naar_tijden_(std::move(ga_naar_tijden)), popup_(popup_win) {
    setObjectName(QStringLiteral("instellingen_tab"));
    bouw(frame);
  }

  // Adds a section header at the bottom of the tab.
  QWidget* sectie(const QString& tekst) {
    auto* rij = new QWidget;
    auto* h = new QHBoxLayout(rij);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(maak_label(tekst, C_GOUD, C_BG2, 9, true));
    auto* lijn = new QFrame;
    lijn->setFixedHeight(1);
    lijn->setFrameShape(QFrame::NoFrame);
    lijn->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 0px; }").arg(QLatin1String(C_RAND)));
    // The line is one pixel high; the holder gives it 4 pixels of room above and below, and its
    // stretch of 1 lets it take the width the header text leaves over.
    auto* lijn_houder = new QWidget;
    auto* lh = new QVBoxLayout(lijn_houder);
    lh->setContentsMargins(0, 4, 0, 4);
    lh->addWidget(lijn);
    h->addWidget(lijn_houder, 1, Qt::AlignVCenter);
    return plaats(lay_, rij, 8, 3, true);
  }

  // Adds a labelled entry row for `waarde` and gives the entry back.
  QLineEdit* invoer_rij(const QString& tekst, const QString& waarde, int breedte = 12) {
    const instellingen::InvoerRij r = instellingen::maak_invoer_rij(tekst, waarde, breedte, C_BG2);
    // The stretch takes the spare width, which keeps the label and the entry together at the left.
    r.lay->addStretch(1);
    plaats(lay_, r.rij, 2, 2, true);
    return r.invoer;
  }

  void reset_positie() {
    cfg_met([](Json& c) {
      c[sleutel::POSITIE_X] = POSITIE_STANDAARD;
      c[sleutel::POSITIE_Y] = POSITIE_STANDAARD;
    });
    if (!schrijf_config("Positie niet opgeslagen")) return;
    // Without a floating window only the stored position changes, and the status line still
    // reports the reset.
    if (QWidget* o = overlay_root()) {
      int w = o->width();
      int h = o->height();
      // A window without a width or height yet would be placed as if it were a point; its size
      // hint stands in for the missing measure.
      if (w == 0) w = o->sizeHint().width();
      if (h == 0) h = o->sizeHint().height();
      const auto [x, y] = _bereken_overlay_xy(w, h);
      o->move(x, y);
    }
    zet_status(QStringLiteral("✓ Positie teruggezet naar standaard (rechtsonder)"));
  }

  // The choice goes to the file before the system setting is touched: when the write fails,
  // zet_autostart is not called.
  void toggle_autostart(bool aan) {
    cfg_zet(sleutel::AUTOSTART, aan);
    if (!schrijf_config("Autostart niet opgeslagen")) return;
    try {
      zet_autostart(aan);
    } catch (const std::exception& e) {
      zet_status(QStringLiteral("✗ Autostart niet aangepast: ") + QString::fromUtf8(e.what()));
      return;
    }
    zet_status(aan ? QStringLiteral("✓ Widget start automatisch mee bij inloggen")
                   : QStringLiteral("✓ Autostart uitgeschakeld"));
  }

  void zoek_stad() {
    const QString naam = stad_->text().trimmed();
    if (naam.isEmpty()) return;
    zet_status(QStringLiteral("⏳ Zoeken..."));
    // Draw the message before the wait. Input is held back, so no click can
    // start a second lookup or close the popup under this handler.
    QPointer<InstellingenTab> zelf = this;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Timers and posted calls can still run during processEvents, so the tab may be gone by now;
    // from here on no member may be used without this test.
    if (!zelf) return;
    const auto coord = zoek_stad_coordinaten(s(naam));
    if (!zelf) return;
    if (!coord) {
      zet_status(QStringLiteral("✗ Niet gevonden. Probeer volledige stadsnaam."));
      return;
    }
    const auto [lat, lng] = *coord;
    // The entry gets the shortest form and the status line always four decimals: 52 shows as 52.0
    // here and as 52.0000 there.
    lat_->setText(q(afgerond_4(lat)));
    // setText leaves the cursor at the end; going back to 0 makes a number too long for the entry
    // show its first digits.
    lat_->setCursorPosition(0);
    lng_->setText(q(afgerond_4(lng)));
    lng_->setCursorPosition(0);
    // One arg call with three texts fills all the places in a single pass, so a typed name that
    // contains "%2" is shown as it is and does not swallow a coordinate.
    zet_status(QStringLiteral("✓ %1: %2, %3").arg(naam, q(vast(lat, 4)), q(vast(lng, 4))));
  }

  void opslaan() {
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
    const std::string stad = s(stad_->text().trimmed());
    const std::string methode = sectie_->methode();
    const std::string jummah = s(q(sectie_->jummah()).trimmed());
    // With another method the mosque id and name are stored as empty texts, which clears an
    // earlier choice.
    const bool mawaqit = methode == "mawaqit";
    const std::string moskee = mawaqit ? sectie_->moskee_id() : std::string();
    // The check mark belongs to the display: MethodeSectie puts "✓ " before the stored name when
    // it is built, so storing it too would double it.
    const std::string moskee_naam = mawaqit ? s(zonder_vinkje(sectie_->moskee_regel())) : std::string();
    // These stay empty unless the method is "custom", and the stored angles are then left alone.
    std::optional<Json> fajr, isha;
    if (methode == "custom") {
      // An angle that cannot be read is no error: the default, as a whole number.
      const GelezenGetal f = lees_getal(s(sectie_->fajr_tekst()));
      const GelezenGetal i = lees_getal(s(sectie_->isha_tekst()));
      fajr = f.gelukt() ? Json(f.waarde) : Json(FAJR_ANGLE_STANDAARD);
      isha = i.gelukt() ? Json(i.waarde) : Json(ISHA_ANGLE_STANDAARD);
    }

    cfg_met([&](Json& c) {
      c[sleutel::STAD] = stad;
      c[sleutel::LAT] = lat.waarde;
      c[sleutel::LNG] = lng.waarde;
      c[sleutel::METHODE] = methode;
      c[sleutel::JUMMAH] = jummah;
      c[sleutel::MOSKEE] = moskee;
      c[sleutel::MOSKEE_NAAM] = moskee_naam;
      if (fajr) c[sleutel::FAJR_ANGLE] = *fajr;
      if (isha) c[sleutel::ISHA_ANGLE] = *isha;
    });
    if (!schrijf_config("Instellingen niet opgeslagen")) return;

    // The fetch and the calls after it run code outside this class; zelf tells afterwards whether
    // the members may still be used.
    QPointer<InstellingenTab> zelf = this;
    Tijden nieuw = fetch_tijden();
    // An empty result is not published, so a failed fetch does not replace the times with nothing.
    // The two calls below run either way.
    if (!nieuw.empty()) tijden_publiceer(std::move(nieuw));
    notif_verstuurd_leeg();
    update_overlay();
    if (!zelf) return;
    zet_status(QStringLiteral("✓ Opgeslagen!"));
    // popup_tab_tijden takes no popup as argument, so the times are refilled only while this tab's
    // own popup is still the current one.
    if (popup_ && popup_.data() == popup_window()) {
      if (QWidget* tijden_frame = popup_tab_tijden()) _vul_tijden_tab(tijden_frame);
    }
    // Comes last and tests zelf again, since refilling the times tab ran other code. The callback
    // may be empty.
    if (zelf && ga_naar_tijden_) ga_naar_tijden_();
  }

 private:
  void bouw(QWidget* frame) {
    // The frame carries the tab's padding; the tab's own layout adds none.
    auto* inhoud = new QWidget;
    inhoud->setObjectName(QStringLiteral("instellingen_inhoud"));
    // A widget can have one layout only. A frame that already has one gets the content added to
    // it, as a second layout would not be installed.
    if (QLayout* bestaand = frame->layout()) {
      bestaand->addWidget(inhoud);
    } else {
      auto* fl = new QVBoxLayout(frame);
      fl->setContentsMargins(0, 0, 0, 0);
      fl->setSpacing(0);
      fl->addWidget(inhoud);
    }
    lay_ = new QVBoxLayout(inhoud);
    lay_->setContentsMargins(0, 0, 0, 0);
    lay_->setSpacing(0);

    const Json c = cfg_kopie();

    // 1-3: position.
    sectie(QStringLiteral("📌 Widget positie"));
    plaats(lay_, maak_label(QStringLiteral("Sleep de widget om hem te verplaatsen."), C_GRIJS, C_BG2, 8), 0, 3,
           false);
    QPushButton* reset = maak_knop(QStringLiteral("↺  Positie herstellen  (standaard: rechtsonder)"), C_WIT, C_RAND,
                                   C_HOVER, 9, false, 8, 3);
    reset->setObjectName(QStringLiteral("reset_knop"));
    plaats(lay_, reset, 0, 6, false);
    connect(reset, &QPushButton::clicked, this,
            [this] { klik::veilig("positie herstellen", [&] { reset_positie(); }); });

    // 4-5: autostart.
    sectie(QStringLiteral("🚀 Autostart"));
    auto* check = new QCheckBox(QStringLiteral("Automatisch starten bij inloggen"));
    check->setObjectName(QStringLiteral("autostart_check"));
    check->setFont(font(9));
    check->setStyleSheet(stijl_keuze("QCheckBox"));
    check->setCursor(cursor_hand());
    // Set before the signal is connected: otherwise building the tab with autostart on would run
    // toggle_autostart and write the config. The state comes from is_autostart_actief, not from
    // the copy of cfg.
    check->setChecked(is_autostart_actief());
    plaats(lay_, check, 0, 6, false);
    connect(check, &QCheckBox::toggled, this,
            [this](bool aan) { klik::veilig("autostart", [&] { toggle_autostart(aan); }); });

    // 6-9: location.
    sectie(QStringLiteral("📍 Locatie"));
    const instellingen::InvoerRij stad_rij = instellingen::maak_invoer_rij(
        QStringLiteral("Stad"), q(instellingen::waarde_tekst(c, sleutel::STAD)), 12, C_BG2);
    QHBoxLayout* sh = stad_rij.lay;
    stad_ = stad_rij.invoer;
    stad_->setObjectName(QStringLiteral("stad_invoer"));
    sh->addSpacing(6);
    QPushButton* zoek = maak_knop(QStringLiteral("🔍 Zoek"), C_GOUD, C_RAND, C_HOVER, 8, false, 6, 1);
    zoek->setObjectName(QStringLiteral("zoek_stad_knop"));
    sh->addWidget(zoek);
    sh->addStretch(1);
    plaats(lay_, stad_rij.rij, 2, 2, true);
    connect(zoek, &QPushButton::clicked, this, [this] { klik::veilig("stad zoeken", [&] { zoek_stad(); }); });

    lat_ = invoer_rij(QStringLiteral("Breedtegraad"),
                      q(instellingen::waarde_tekst(c, sleutel::LAT)));
    lat_->setObjectName(QStringLiteral("lat_invoer"));
    lng_ = invoer_rij(QStringLiteral("Lengtegraad"),
                      q(instellingen::waarde_tekst(c, sleutel::LNG)));
    lng_->setObjectName(QStringLiteral("lng_invoer"));

    // 10: status line.
    status_ = maak_label(QString(), C_GROEN, C_BG2, 8);
    status_->setObjectName(QStringLiteral("status_label"));
    instellingen::zet_omgebroken(status_, QString(), 300);
    plaats(lay_, status_, 0, 2, false);

    // 11: method section, panels directly below its row of choices.
    sectie(QStringLiteral("⚙ Methode"));
    // The section adds its rows to lay_ while it is constructed, so this line has to stand between
    // its own header and that of the save.
    sectie_ = new MethodeSectie(lay_, c, popup_.data(), this);

    // 12-13: save.
    sectie(QStringLiteral("💾 Opslaan"))->setObjectName(QStringLiteral("sectie_opslaan"));
    // "&&" draws one ampersand; a single one would mark a keyboard shortcut and vanish.
    QPushButton* opslaan_knop =
        maak_knop(QStringLiteral("✓  Opslaan && ververs"), C_BG, C_GOUD, C_OPSLAAN_ACTIEF, 10, true, 14, 5);
    opslaan_knop->setObjectName(QStringLiteral("opslaan_knop"));
    plaats(lay_, opslaan_knop, 4, 0, false);
    connect(opslaan_knop, &QPushButton::clicked, this, [this] { klik::veilig("opslaan", [&] { opslaan(); }); });

    // Takes up surplus height, so the rows stay together at the top.
    lay_->addStretch(1);
  }

  // Writes cfg to the file; on failure the status line says why and the
  // caller stops at this step.
  bool schrijf_config(const char* wat) {
    try {
      sla_config_op();
      return true;
    } catch (const std::exception& e) {
      zet_status(QStringLiteral("✗ %1: %2").arg(QLatin1String(wat), QString::fromUtf8(e.what())));
      return false;
    }
  }

  // A message that takes another number of lines than the one before changes
  // the tab's height: the popup is re-placed, so that the save button below
  // the status line stays in view.
  void zet_status(const QString& tekst) {
    // The size hint follows the new text at once, while the label's real height changes only when
    // the layout has run. Going from a one-line message to a two-line one therefore shows up in
    // the comparison below.
    const int voor = status_->sizeHint().height();
    instellingen::zet_omgebroken(status_, tekst, 300);
    if (status_->sizeHint().height() != voor) herplaats_popup_later(popup_.data());
  }

  std::function<void()> ga_naar_tijden_;
  // Turns null by itself when the popup is destroyed, so a late handler does not reach a dead
  // window.
  QPointer<QWidget> popup_;
  // These pointers are set in bouw and own nothing: the widgets belong to their Qt parents, and
  // the method section is a child of this object.
  QVBoxLayout* lay_ = nullptr;
  QLineEdit* stad_ = nullptr;
  QLineEdit* lat_ = nullptr;
  QLineEdit* lng_ = nullptr;
  QLabel* status_ = nullptr;
  MethodeSectie* sectie_ = nullptr;
};

}  // namespace

// A null frame is ignored. The new object needs no delete, since the frame owns it. Rows already
// in the frame are not removed, so a second call on the same frame would add a second set.
void _vul_instellingen_tab(QWidget* frame, std::function<void()> ga_naar_tijden, QWidget* popup_win) {
  if (!frame) return;
  new InstellingenTab(frame, std::move(ga_naar_tijden), popup_win);
}

}  // namespace tervalo
