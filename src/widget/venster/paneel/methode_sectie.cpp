#include "venster/paneel/methode_sectie.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QVariant>
#include <QVBoxLayout>

#include <utility>

#include "toestand/config.h"
#include "kern/bronnen.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "kern/gebeden.h"
#include "ophalen/werkdraad.h"
#include "venster/paneel/instellingen_opbouw.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

namespace tervalo {

using namespace theme;
using instellingen::maak_invoer;
using instellingen::maak_label;
using instellingen::plaats;
using instellingen::q;

namespace {

constexpr int PANEEL_PAD_X = 8;
constexpr int PANEEL_PAD_Y = 6;
const QString ZOEKEN_RIJ = QStringLiteral("  ⏳ Zoeken...");
const QString GEEN_RIJ = QStringLiteral("  Geen resultaten");

// A member that is a non-empty text, or nothing.
std::string niet_lege_tekst(const Json& item, const char* key) {
  if (!item.is_object()) return {};
  auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// "  Geen moskeemap: zet er een in ~/.local/share/tervalo/moskeeen"
QString geen_map_rij() {
  const auto mappen = moskee_mappen();
  if (mappen.empty()) return GEEN_RIJ;
  QString pad = QString::fromStdString(mappen.front().string());
  const QString thuis = QString::fromLocal8Bit(qgetenv("HOME"));
  if (!thuis.isEmpty() && pad.startsWith(thuis + QLatin1Char('/')))
    pad = QStringLiteral("~") + pad.mid(thuis.size());
  return QStringLiteral("  Geen moskeemap: zet er een in ") + pad;
}

std::string naam_van(const Json& item) {
  std::string naam = niet_lege_tekst(item, "label");
  if (naam.empty()) naam = niet_lege_tekst(item, "name");
  return naam;
}

QFrame* maak_paneel(const char* naam) {
  auto* f = new QFrame;
  f->setObjectName(QLatin1String(naam));
  f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
                       .arg(QLatin1String(naam), QLatin1String(C_PANEEL), QLatin1String(C_RAND)));
  auto* lay = new QVBoxLayout(f);
  lay->setContentsMargins(PANEEL_PAD_X, PANEEL_PAD_Y, PANEEL_PAD_X, PANEEL_PAD_Y);
  lay->setSpacing(0);
  return f;
}

// An angle's default as the file holds it and the entry shows it ("9", not "9.0").
std::string standaard_tekst(const GetalInstelling& i) { return standaard_waarde(i).dump(); }

// A mosque's name as it is saved: without the check marks and blanks before
// it (a hand-edited file may hold the line's "✓ "), and without blanks after.
std::string kale_naam(const std::string& naam) {
  const QString t = q(naam);
  int i = 0;
  while (i < t.size() && (t[i] == QChar(0x2713) || t[i] == QLatin1Char(' '))) ++i;
  return instellingen::s(t.mid(i).trimmed());
}

// The rows of the list: a mosque's row carries its item; a status row none.
constexpr int ITEM_ROL = Qt::UserRole;

}  // namespace

MethodeSectie::MethodeSectie(const Json& c, QWidget* ouder) : QWidget(ouder) {
  setObjectName(QStringLiteral("methode_sectie"));

  methode_ = lees(c, instelling::METHODE);
  moskee_id_ = lees(c, instelling::MOSKEE);
  jumua_ = instellingen::waarde_tekst(c, sleutel::JUMMAH);
  if (cfg_aan(c, sleutel::MOSKEE_NAAM, false))
    moskee_naam_ = kale_naam(instellingen::waarde_tekst(c, sleutel::MOSKEE_NAAM));
  const QString regel = cfg_aan(c, sleutel::MOSKEE_NAAM, false)
                            ? QStringLiteral("✓ ") + q(instellingen::waarde_tekst(c, sleutel::MOSKEE_NAAM))
                            : QString();
  const QString fajr = q(instellingen::waarde_tekst(c, sleutel::FAJR_ANGLE, standaard_tekst(instelling::FAJR_ANGLE)));
  const QString isha = q(instellingen::waarde_tekst(c, sleutel::ISHA_ANGLE, standaard_tekst(instelling::ISHA_ANGLE)));

  // The panels follow the row of choices directly, so showing one always
  // puts it there.
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  maak_keuzes(lay);
  maak_hoeken(lay, fajr, isha);
  maak_moskee(lay, regel);
  // A stored mosque's Friday time, as it was saved with it.
  if (!regel.isEmpty()) {
    zet_jumua(als_dt(jumua_) ? QStringLiteral("Vrijdaggebed: ") + q(jumua_)
                                : QStringLiteral("Vrijdaggebed: onbekend"));
  }

  // The panel of the stored method.
  on_methode();
}

void MethodeSectie::maak_keuzes(QVBoxLayout* lay) {
  auto* rij = new QWidget;
  rij->setObjectName(QStringLiteral("methode_rij"));
  auto* rij_lay = new QHBoxLayout(rij);
  rij_lay->setContentsMargins(4, 0, 4, 0);
  rij_lay->setSpacing(8);
  keuzes_ = new QButtonGroup(this);
  keuzes_->setExclusive(true);
  for (size_t i = 0; i < BRONNEN.size(); ++i) {
    const std::string id(BRONNEN[i].id);
    auto* r = new QRadioButton(QString::fromUtf8(BRONNEN[i].label.data(), static_cast<qsizetype>(BRONNEN[i].label.size())));
    r->setObjectName(q("methode_" + id));
    r->setFont(theme::font(9));
    r->setStyleSheet(stijl_keuze("QRadioButton"));
    r->setCursor(cursor_hand());
    r->setChecked(id == methode_);
    keuzes_->addButton(r, static_cast<int>(i));
    rij_lay->addWidget(r);
  }
  rij_lay->addStretch(1);
  plaats(lay, rij, 2, 4, true);

  // idClicked comes with every click, also on the choice already made.
  connect(keuzes_, &QButtonGroup::idClicked, this, [this](int id) {
    veilig("methode kiezen", [&] {
      if (id < 0 || static_cast<size_t>(id) >= BRONNEN.size()) return;
      methode_ = std::string(BRONNEN[static_cast<size_t>(id)].id);
      on_methode();
    });
  });
}

void MethodeSectie::maak_hoeken(QVBoxLayout* lay, const QString& fajr, const QString& isha) {
  QFrame* custom = maak_paneel("custom_frame");
  auto* custom_lay = static_cast<QVBoxLayout*>(custom->layout());
  plaats(custom_lay, maak_label(QStringLiteral("Berekeningshoeken:"), C_WIT, C_PANEEL, 9), 0, 4, false);
  auto hoek_rij = [&](const QString& tekst, const QString& waarde, const QString& std_waarde, const char* naam) {
    const instellingen::InvoerRij r = instellingen::maak_invoer_rij(tekst, waarde, 6, C_PANEEL);
    QLineEdit* e = r.invoer;
    e->setObjectName(QLatin1String(naam));
    QHBoxLayout* h = r.lay;
    h->addWidget(maak_label(QStringLiteral("  (standaard: %1)").arg(std_waarde), C_GRIJS, C_PANEEL, 8));
    h->addStretch(1);
    plaats(custom_lay, r.rij, 2, 2, true);
    return e;
  };
  fajr_ = hoek_rij(QStringLiteral("Fajr hoek (°)"), fajr, q(standaard_tekst(instelling::FAJR_ANGLE)), "fajr_invoer");
  isha_ = hoek_rij(QStringLiteral("Isha hoek (°)"), isha, q(standaard_tekst(instelling::ISHA_ANGLE)), "isha_invoer");
  plaats(custom_lay, maak_label(QStringLiteral("Hogere hoek = vroegere Fajr / latere Isha"), C_GRIJS, C_PANEEL, 8),
         4, 0, false);
  custom_houder_ = plaats(lay, custom, 0, 4, true);
  custom_houder_->setObjectName(QStringLiteral("custom_houder"));
  custom_houder_->hide();
}

void MethodeSectie::maak_moskee(QVBoxLayout* lay, const QString& regel) {
  QFrame* moskee = maak_paneel("moskee_frame");
  auto* moskee_lay = static_cast<QVBoxLayout*>(moskee->layout());
  plaats(moskee_lay, maak_label(QStringLiteral("Zoek je moskee:"), C_WIT, C_PANEEL, 9), 0, 3, false);
  zoek_ = maak_invoer(QString(), 12);
  zoek_->setObjectName(QStringLiteral("moskee_zoek"));
  zoek_->setMinimumWidth(0);
  zoek_->setMaximumWidth(QWIDGETSIZE_MAX);
  plaats(moskee_lay, zoek_, 0, 3, true);

  lijst_ = new QListWidget;
  lijst_->setObjectName(QStringLiteral("moskee_lijst"));
  lijst_->setFont(theme::font(9));
  lijst_->setSelectionMode(QAbstractItemView::SingleSelection);
  lijst_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lijst_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lijst_->setFrameShape(QFrame::NoFrame);
  lijst_->setUniformItemSizes(true);
  lijst_->setStyleSheet(
      QStringLiteral("QListWidget { background: %1; color: %2; border: 0px; outline: 0px;"
                     " font-family: 'DejaVu Sans'; font-size: 9pt; }"
                     " QListWidget::item { border: 0px; padding: 0px; }"
                     " QListWidget::item:selected { background: %3; color: %4; }"
                     " QScrollBar:vertical { background: %4; width: 12px; margin: 0px; border: 0px; }"
                     " QScrollBar::handle:vertical { background: %5; min-height: 12px; border: 0px; }"
                     " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: 0px; }"
                     " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: %4; }")
          .arg(QLatin1String(C_INVOER), QLatin1String(C_WIT), QLatin1String(C_GOUD), QLatin1String(C_BG),
               QLatin1String(C_RAND)));
  lijst_->setFixedHeight(4 * QFontMetrics(theme::font(9)).lineSpacing() + 2);
  plaats(moskee_lay, lijst_, 0, 0, true);

  regel_ = maak_label(QString(), C_GROEN, C_PANEEL, 8);
  regel_->setObjectName(QStringLiteral("moskee_regel"));
  instellingen::zet_omgebroken(regel_, regel, 300);
  regel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  plaats(moskee_lay, regel_, 3, 0, false);
  jumua_regel_ = maak_label(QString(), C_GROEN, C_PANEEL, 8);
  jumua_regel_->setObjectName(QStringLiteral("jumua_regel"));
  jumua_regel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  jumua_regel_->hide();
  plaats(moskee_lay, jumua_regel_, 0, 0, false);
  moskee_houder_ = plaats(lay, moskee, 0, 4, true);
  moskee_houder_->setObjectName(QStringLiteral("moskee_houder"));
  moskee_houder_->hide();

  zoek_->installEventFilter(this);
  connect(lijst_, &QListWidget::itemSelectionChanged, this,
          [this] { veilig("moskee kiezen", [&] { selecteer_moskee(); }); });
}

QString MethodeSectie::fajr_tekst() const { return fajr_->text(); }
QString MethodeSectie::isha_tekst() const { return isha_->text(); }

void MethodeSectie::on_methode() {
  // Both panels sit right below the row of choices, so showing one always
  // puts it there; a hidden one takes no space.
  custom_houder_->setVisible(met_hoeken(methode_));
  moskee_houder_->setVisible(met_moskee(methode_));
  // The popup takes the size of its new contents.
  emit grootte_gewijzigd();
}

bool MethodeSectie::eventFilter(QObject* obj, QEvent* ev) {
  if (obj == zoek_ && ev->type() == QEvent::KeyRelease)
    veilig("moskee zoeken", [&] { zoek_moskeen(); });
  return QWidget::eventFilter(obj, ev);
}

void MethodeSectie::zoek_moskeen() {
  const QString term = zoek_->text().trimmed();
  if (term.isEmpty()) return;
  lijst_->clear();
  lijst_->addItem(ZOEKEN_RIJ);

  // On the panel's worker: this search replaces one still waiting there and
  // ends the one under way.
  const std::uint64_t generatie = ++zoek_generatie_;
  paneel_werker().geef(Verzoeksoort::moskeen, [sectie = QPointer<MethodeSectie>(this), t = term.toStdString(), generatie] {
    doe_zoek(sectie, t, generatie);
  });
}

void MethodeSectie::doe_zoek(QPointer<MethodeSectie> sectie, std::string term, std::uint64_t generatie) {
  std::vector<Json> resultaten;
  try {
    resultaten = fetch_moskeen(term);
  } catch (...) {
    resultaten.clear();  // a failed search looks like one without hits
  }
  // `sectie` is looked at only on the GUI thread. An answer overtaken by a
  // later search is dropped there, so the list never goes back to an older term.
  post_naar_gui([sectie, generatie, r = std::move(resultaten)]() mutable {
    if (!sectie || generatie != sectie->zoek_generatie_) return;
    veilig("moskeelijst vullen", [&] { sectie->vul_lb(std::move(r)); });
  });
}

void MethodeSectie::vul_lb(std::vector<Json> resultaten) {
  lijst_->clear();
  if (resultaten.empty()) {
    // Without a service the mosques come from this computer: with no folder
    // for them at all, the list says where one belongs.
    lijst_->addItem(!heeft_gebedsdienst() && !heeft_moskee_map() ? geen_map_rij() : GEEN_RIJ);
    return;
  }
  for (const Json& item : resultaten) {
    const std::string naam = naam_van(item);
    QString rij = QStringLiteral("  ") + (naam.empty() ? QStringLiteral("?") : q(naam));
    const std::string stad = niet_lege_tekst(item, "city");
    if (!stad.empty()) rij += QStringLiteral("  —  ") + q(stad);
    auto* regel = new QListWidgetItem(rij, lijst_);
    regel->setData(ITEM_ROL, QVariant::fromValue(item));
  }
}

void MethodeSectie::selecteer_moskee() {
  const QList<QListWidgetItem*> gekozen = lijst_->selectedItems();
  if (gekozen.isEmpty()) return;
  const QVariant data = gekozen.first()->data(ITEM_ROL);
  if (!data.isValid()) return;  // a status row

  const Json item = data.value<Json>();
  const std::string slug = niet_lege_tekst(item, "slug");
  std::string naam = naam_van(item);
  if (naam.empty()) naam = slug;

  moskee_id_ = slug;
  moskee_naam_ = kale_naam(naam);
  instellingen::zet_omgebroken(regel_, QStringLiteral("✓ ") + q(naam), 300);
  // The previous mosque's Friday time is not this one's.
  jumua_.clear();
  zet_jumua(QString());
  const std::uint64_t generatie = ++keuze_generatie_;
  details_onderweg_ = true;
  details_werker().geef(Verzoeksoort::details, [sectie = QPointer<MethodeSectie>(this), slug, generatie] {
    haal_jumua(sectie, slug, generatie);
  });
}

void MethodeSectie::neem_jumua(const std::string& jumua) {
  details_onderweg_ = false;
  if (als_dt(jumua)) {
    jumua_ = jumua;
    zet_jumua(QStringLiteral("Vrijdaggebed: ") + q(jumua));
  } else {
    jumua_.clear();
    zet_jumua(QStringLiteral("Vrijdaggebed: onbekend"));
  }
  emit details_binnen();
}

void MethodeSectie::geef_details_op() {
  ++keuze_generatie_;
  details_onderweg_ = false;
  zet_jumua(QStringLiteral("Vrijdaggebed: onbekend"));
}

// The Friday line under the chosen mosque; an empty text hides it.
void MethodeSectie::zet_jumua(const QString& tekst) {
  instellingen::zet_omgebroken(jumua_regel_, tekst, 300);
  jumua_regel_->setVisible(!tekst.isEmpty());
  emit grootte_gewijzigd();
}

void MethodeSectie::haal_jumua(QPointer<MethodeSectie> sectie, std::string slug, std::uint64_t generatie) {
  std::string jumua;
  try {
    jumua = niet_lege_tekst(fetch_moskee_details(slug), "jumua");
  } catch (...) {
    jumua.clear();  // failed details: no time, as details without one
  }
  // Also without a time: the tab then shows that the time is unknown. Only
  // the latest choice's answer is taken over.
  post_naar_gui([sectie, generatie, jumua] {
    if (!sectie || generatie != sectie->keuze_generatie_) return;
    veilig("het vrijdaggebed", [&] { sectie->neem_jumua(jumua); });
  });
}

}  // namespace tervalo
