/*
 * Lets the user pick a calculation method and, for "mawaqit", search for a mosque while the window
 * keeps responding. A key release starts a search thread, and its answer fills the list; selecting
 * a row stores the slug and starts another thread, which brings the Jumu'ah time. Both hand their
 * answers to the GUI thread through Brievenbus. Searches and choices have separate counters,
 * raised when a request starts, and an answer that carries an older number is dropped. Nothing
 * here writes cfg: the values wait in the members and entries until the accessors are called.
 */
#include "ui/popup/methode_sectie.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/config.h"
#include "prayer/prayer_service.h"
#include "ui/popup/instellingen_opbouw.h"
#include "ui/popup/klikbaar.h"
#include "ui/popup/popup.h"
#include "ui/theme.h"

namespace tervalo {

using namespace theme;
using instellingen::maak_invoer;
using instellingen::maak_label;
using instellingen::plaats;
using instellingen::q;

// A worker posts through this. The section clears `doel` (under the mutex)
// when it is destroyed, so a worker either posts while the section still
// exists (Qt then drops the call if the section goes before it runs) or does
// not post at all; it never touches a destroyed object.
struct MethodeSectie::Brievenbus {
  // Guards doel, which the GUI thread clears while workers may be reading it.
  std::mutex m;
  QObject* doel = nullptr;

  void post(std::function<void()> taak) {
    // Held over both the test and the posting. The destructor needs the same lock, so the section
    // cannot disappear between the two.
    std::lock_guard<std::mutex> hold(m);
    // Queued, so the task runs later from the event loop of the section's thread and not here, on
    // the worker with the lock held.
    if (doel) QMetaObject::invokeMethod(doel, std::move(taak), Qt::QueuedConnection);
  }
};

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

std::string naam_van(const Json& item) {
  std::string naam = niet_lege_tekst(item, "label");
  if (naam.empty()) naam = niet_lege_tekst(item, "name");
  return naam;
}

QFrame* maak_paneel(const char* naam) {
  auto* f = new QFrame;
  f->setObjectName(QLatin1String(naam));
  // The rule is tied to the object name because QLabel is a QFrame too: a plain "QFrame" rule
  // would also draw a border around the labels in the panel.
  f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }")
                       .arg(QLatin1String(naam), QLatin1String(C_PANEEL), QLatin1String(C_RAND)));
  // The constructor casts the panel's layout back to QVBoxLayout, so the type has to stay the same
  // in both places.
  auto* lay = new QVBoxLayout(f);
  lay->setContentsMargins(PANEEL_PAD_X, PANEEL_PAD_Y, PANEEL_PAD_X, PANEEL_PAD_Y);
  lay->setSpacing(0);
  return f;
}

// Lowers the whole id and then raises its first letter: "mawaqit" becomes "Mawaqit" and "ABC"
// becomes "Abc". An empty id has no first letter and stays empty.
QString methode_label(const std::string& id) {
  QString t = q(id).toLower();
  if (!t.isEmpty()) t[0] = t[0].toUpper();
  return t;
}

}  // namespace

MethodeSectie::MethodeSectie(QVBoxLayout* tab, const Json& c, QWidget* popup_win, QObject* ouder)
    : QObject(ouder), popup_(popup_win), bus_(std::make_shared<Brievenbus>()) {
  setObjectName(QStringLiteral("methode_sectie"));
  // Has to be set before a worker can start, as post drops its task while doel is null.
  bus_->doel = this;

  methode_ = cfg_tekst(c, sleutel::METHODE, "");
  moskee_id_ = cfg_tekst(c, sleutel::MOSKEE, "");
  jummah_ = instellingen::waarde_tekst(c, sleutel::JUMMAH);
  // The mark is display only; the save takes it off again before it stores the name. Without a
  // stored name the line stays empty.
  const QString regel = cfg_aan(c, sleutel::MOSKEE_NAAM, false)
                            ? QStringLiteral("✓ ") + q(instellingen::waarde_tekst(c, sleutel::MOSKEE_NAAM))
                            : QString();
  const QString fajr = q(instellingen::waarde_tekst(c, sleutel::FAJR_ANGLE, std::to_string(FAJR_ANGLE_STANDAARD)));
  const QString isha = q(instellingen::waarde_tekst(c, sleutel::ISHA_ANGLE, std::to_string(ISHA_ANGLE_STANDAARD)));

  // 1. The row of method choices.
  auto* rij = new QWidget;
  rij->setObjectName(QStringLiteral("methode_rij"));
  auto* rij_lay = new QHBoxLayout(rij);
  rij_lay->setContentsMargins(4, 0, 4, 0);
  rij_lay->setSpacing(8);
  keuzes_ = new QButtonGroup(this);
  keuzes_->setExclusive(true);
  for (size_t i = 0; i < METHODES.size(); ++i) {
    auto* r = new QRadioButton(methode_label(METHODES[i]));
    r->setObjectName(q("methode_" + METHODES[i]));
    r->setFont(font(9));
    r->setStyleSheet(stijl_keuze("QRadioButton"));
    r->setCursor(cursor_hand());
    // A stored id that is not in METHODES checks no button, yet methode_ keeps it, so a save
    // without a new choice writes the same id back.
    r->setChecked(METHODES[i] == methode_);
    // The button's id is its index in METHODES; the idClicked handler uses it to find the method
    // again.
    keuzes_->addButton(r, static_cast<int>(i));
    rij_lay->addWidget(r);
  }
  rij_lay->addStretch(1);
  plaats(tab, rij, 2, 4, true);

  // 2. The angles panel.
  QFrame* custom = maak_paneel("custom_frame");
  auto* custom_lay = static_cast<QVBoxLayout*>(custom->layout());
  plaats(custom_lay, maak_label(QStringLiteral("Berekeningshoeken:"), C_WIT, C_PANEEL, 9), 0, 4, false);
  auto hoek_rij = [&](const QString& tekst, const QString& waarde, int std_waarde,
                      const char* naam) {
    const instellingen::InvoerRij r = instellingen::maak_invoer_rij(tekst, waarde, 6, C_PANEEL);
    QLineEdit* e = r.invoer;
    e->setObjectName(QLatin1String(naam));
    QHBoxLayout* h = r.lay;
    h->addWidget(maak_label(QStringLiteral("  (standaard: %1)").arg(std_waarde), C_GRIJS,
                            C_PANEEL, 8));
    h->addStretch(1);
    plaats(custom_lay, r.rij, 2, 2, true);
    return e;
  };
  fajr_ = hoek_rij(QStringLiteral("Fajr hoek (°)"), fajr, FAJR_ANGLE_STANDAARD, "fajr_invoer");
  isha_ = hoek_rij(QStringLiteral("Isha hoek (°)"), isha, ISHA_ANGLE_STANDAARD, "isha_invoer");
  plaats(custom_lay, maak_label(QStringLiteral("Hogere hoek = vroegere Fajr / latere Isha"), C_GRIJS, C_PANEEL, 8),
         4, 0, false);
  custom_houder_ = plaats(tab, custom, 0, 4, true);
  custom_houder_->setObjectName(QStringLiteral("custom_houder"));
  // Both panels start hidden, and on_methode at the end of the constructor shows the one that
  // fits.
  custom_houder_->hide();

  // 3. The mosque panel.
  QFrame* moskee = maak_paneel("moskee_frame");
  auto* moskee_lay = static_cast<QVBoxLayout*>(moskee->layout());
  plaats(moskee_lay, maak_label(QStringLiteral("Zoek je moskee:"), C_WIT, C_PANEEL, 9), 0, 3, false);
  zoek_ = maak_invoer(QString(), 12);
  zoek_->setObjectName(QStringLiteral("moskee_zoek"));
  // Removes the width limits, so the entry can stretch across the panel instead of keeping a size
  // of 12.
  zoek_->setMinimumWidth(0);
  zoek_->setMaximumWidth(QWIDGETSIZE_MAX);
  plaats(moskee_lay, zoek_, 0, 3, true);

  lijst_ = new QListWidget;
  lijst_->setObjectName(QStringLiteral("moskee_lijst"));
  lijst_->setFont(font(9));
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
                     " QScrollBar::handle:vertical { background: %4; min-height: 12px; border: 0px; }"
                     " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: 0px; }"
                     " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: %4; }")
          .arg(QLatin1String(C_INVOER), QLatin1String(C_WIT), QLatin1String(C_GOUD), QLatin1String(C_BG)));
  // Room for four rows: with a line spacing of 14 pixels this is 4 * 14 + 2 = 58. Further rows are
  // reached by scrolling. The style sheet above sets 9pt as well, and the two sizes must agree for
  // the rows to fit.
  lijst_->setFixedHeight(4 * QFontMetrics(font(9)).lineSpacing() + 2);
  plaats(moskee_lay, lijst_, 0, 0, true);

  regel_ = maak_label(QString(), C_GROEN, C_PANEEL, 8);
  regel_->setObjectName(QStringLiteral("moskee_regel"));
  instellingen::zet_omgebroken(regel_, regel, 300);
  regel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  plaats(moskee_lay, regel_, 3, 0, false);
  moskee_houder_ = plaats(tab, moskee, 0, 4, true);
  moskee_houder_->setObjectName(QStringLiteral("moskee_houder"));
  moskee_houder_->hide();

  // 4. Events. idClicked comes with every click, also on the choice already made.
  connect(keuzes_, &QButtonGroup::idClicked, this, [this](int id) {
    klik::veilig("methode kiezen", [&] {
      // Tests the sign first, since a negative id cast to size_t would become a huge index.
      if (id >= 0 && static_cast<size_t>(id) < METHODES.size()) zet_methode(METHODES[static_cast<size_t>(id)]);
    });
  });
  zoek_->installEventFilter(this);
  connect(lijst_, &QListWidget::itemSelectionChanged, this,
          [this] { klik::veilig("moskee kiezen", [&] { selecteer_moskee(); }); });

  // 5. The panel of the stored method.
  on_methode();
}

MethodeSectie::~MethodeSectie() {
  // Waits for a post that is under way. Workers that finish later find doel null, and the mailbox
  // itself stays alive through their shared pointers.
  std::lock_guard<std::mutex> hold(bus_->m);
  bus_->doel = nullptr;
}

QString MethodeSectie::moskee_regel() const { return regel_->text(); }
QString MethodeSectie::fajr_tekst() const { return fajr_->text(); }
QString MethodeSectie::isha_tekst() const { return isha_->text(); }

void MethodeSectie::zet_methode(const std::string& m) {
  methode_ = m;
  on_methode();
}

// With a method other than "custom" or "mawaqit" both panels end up hidden. The popup is re-placed
// because its height may have changed.
void MethodeSectie::on_methode() {
  // Both panels sit in the tab right after the row of choices, so showing
  // one always puts it there; a hidden one takes no space.
  custom_houder_->setVisible(methode_ == "custom");
  moskee_houder_->setVisible(methode_ == "mawaqit");
  herplaats_popup_later(popup_.data());
}

bool MethodeSectie::eventFilter(QObject* obj, QEvent* ev) {
  // By the time a key is released the entry has handled the press, so its text is up to date. Keys
  // that change no text, such as the arrows, start a search as well.
  if (obj == zoek_ && ev->type() == QEvent::KeyRelease)
    klik::veilig("moskee zoeken", [&] { zoek_moskeen(); });
  // The base class returns false, so the entry still receives the event.
  return QObject::eventFilter(obj, ev);
}

void MethodeSectie::zoek_moskeen() {
  const QString term = zoek_->text().trimmed();
  // Returns before the counter is raised: emptying the entry leaves the list as it is, and a
  // search still under way may fill it.
  if (term.isEmpty()) return;
  lijst_->clear();
  // Emptied together with the visible list, so that the "Zoeken" row has no item behind it and
  // clicking it selects no mosque.
  moskee_lijst_.clear();
  lijst_->addItem(ZOEKEN_RIJ);

  // After two quick keys, searches 1 and 2 may finish in either order; the counter then stands at
  // 2, so the answer of 1 is dropped even when it comes last.
  const std::uint64_t generatie = ++zoek_generatie_;
  try {
    start_zoek(term.toStdString(), generatie);
  } catch (const std::system_error&) {
    _vul_lb({});  // no thread to search on: as a search without hits
  }
}

void MethodeSectie::start_zoek(const std::string& term, std::uint64_t generatie) {
  // The thread gets copies of the term and of the shared pointer to the mailbox, so it depends on
  // nothing that dies with the section.
  std::thread([bus = bus_, term, generatie, self = this] {
    std::vector<Json> resultaten;
    // An exception that left the thread's function would end the whole program, so everything is
    // caught here.
    try {
      resultaten = fetch_moskeen(term);
    } catch (...) {
      resultaten.clear();  // a failed search looks like one without hits
    }
    // `self` is only used on the GUI thread, and only while it exists (see Brievenbus).
    bus->post([self, generatie, r = std::move(resultaten)]() mutable {
      // Runs on the GUI thread, where the counter is also raised, so it needs no lock.
      if (generatie != self->zoek_generatie_) {
        ++self->verworpen_;
        return;
      }
      ++self->toegepast_;
      klik::veilig("moskeelijst vullen", [&] { self->_vul_lb(std::move(r)); });
    });
  }).detach();
}

void MethodeSectie::_vul_lb(std::vector<Json> resultaten) {
  // Row n of the list belongs to item n here. Every item therefore gets a row, even one without a
  // name, and sorting or skipping rows would make selecteer_moskee pick the wrong mosque.
  moskee_lijst_ = std::move(resultaten);
  lijst_->clear();
  if (moskee_lijst_.empty()) {
    lijst_->addItem(GEEN_RIJ);
    return;
  }
  for (const Json& item : moskee_lijst_) {
    const std::string naam = naam_van(item);
    QString rij = QStringLiteral("  ") + (naam.empty() ? QStringLiteral("?") : q(naam));
    const std::string stad = niet_lege_tekst(item, "city");
    // With label "Al Noor" and city "Utrecht" the row reads "Al Noor  —  Utrecht" after its two
    // leading blanks; without a city the dash is left out too.
    if (!stad.empty()) rij += QStringLiteral("  —  ") + q(stad);
    lijst_->addItem(rij);
  }
}

void MethodeSectie::selecteer_moskee() {
  const QList<QListWidgetItem*> gekozen = lijst_->selectedItems();
  // The signal also comes when a row is deselected; the mosque chosen before then stays.
  if (gekozen.isEmpty()) return;
  const int index = lijst_->row(gekozen.first());
  // Filters out the status rows: such a row has index 0 while moskee_lijst_ has size 0.
  if (index < 0 || static_cast<size_t>(index) >= moskee_lijst_.size()) return;

  const Json& item = moskee_lijst_[static_cast<size_t>(index)];
  const std::string slug = niet_lege_tekst(item, "slug");
  std::string naam = naam_van(item);
  if (naam.empty()) naam = slug;

  moskee_id_ = slug;
  instellingen::zet_omgebroken(regel_, QStringLiteral("✓ ") + q(naam), 300);
  try {
    start_jumua(slug);
  } catch (const std::system_error&) {
    // No thread for the details: the Jumu'ah time stays as it was.
  }
}

void MethodeSectie::start_jumua(const std::string& slug) {
  // Counted apart from the searches, so typing a new term does not throw away the details of a
  // mosque already chosen.
  const std::uint64_t generatie = ++keuze_generatie_;
  std::thread([bus = bus_, slug, generatie, self = this] {
    std::string jumua;
    try {
      // An answer without a text under "jumua" gives an empty string, the same as a failed fetch.
      jumua = niet_lege_tekst(fetch_moskee_details(slug), "jumua");
    } catch (...) {
      jumua.clear();
    }
    if (jumua.empty()) return;  // nothing to take over: the time there was stays
    bus->post([self, generatie, jumua] {
      // When mosque A and then B is chosen, a late answer for A carries the older number and
      // cannot overwrite the time of B.
      if (generatie != self->keuze_generatie_) {
        ++self->verworpen_;
        return;
      }
      ++self->toegepast_;
      self->jummah_ = jumua;
    });
  }).detach();
}

}  // namespace tervalo
