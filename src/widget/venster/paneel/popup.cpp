#include "venster/paneel/popup.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "venster/label.h"
#include "venster/overlay.h"
#include "venster/paneel/instellingen_tab.h"
#include "venster/paneel/klikbaar.h"
#include "venster/paneel/over_tab.h"
#include "venster/paneel/tijden_tab.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

namespace tervalo {

namespace {

using namespace theme;

constexpr int MIN_BREEDTE = 360;
constexpr int HERPLAATS_MS = 10;

constexpr std::array<const char*, 3> TAB_IDS = {"tijden", "instellingen", "over"};
constexpr std::array<const char*, 3> TAB_TEKSTEN = {" Tervalo ", " Instellingen ", " Over "};

QString stijl(const char* tekst, const char* grond, const char* extra = "") {
  return QStringLiteral("color: %1; background: %2; %3")
      .arg(QLatin1String(tekst), QLatin1String(grond), QLatin1String(extra));
}

// A tab label's face: gold on the content's ground when its tab is shown.
QString tab_stijl(bool gekozen) {
  return gekozen ? stijl(C_GOUD, C_BG2, "padding: 4px;") : stijl(C_GRIJS, C_BG, "padding: 4px;");
}

// A frame without a border on the ground `grond`. The rule names the frame
// itself: a rule without a selector would also paint every plain holder
// inside it, such as those of the method panels, which have a ground of
// their own.
QFrame* vorm_frame(QFrame* f, const char* grond, const char* naam) {
  f->setObjectName(QLatin1String(naam));
  f->setFrameShape(QFrame::NoFrame);
  f->setStyleSheet(
      QStringLiteral("QFrame#%1 { background: %2; }").arg(QLatin1String(naam), QLatin1String(grond)));
  return f;
}

QFrame* maak_frame(QWidget* ouder, const char* grond, const char* naam) {
  return vorm_frame(new QFrame(ouder), grond, naam);
}

int tab_index(const std::string& tab) {
  for (size_t i = 0; i < TAB_IDS.size(); ++i)
    if (tab == TAB_IDS[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

PopupVenster::PopupVenster(OverlayVenster* overlay)
    : QWidget(overlay, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      overlay_(overlay) {
  // Hidden until it has its contents and its place.
  hide();
  setObjectName(QStringLiteral("popup"));
  setWindowTitle(QString::fromLatin1(POPUP_TITEL));
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#popup { background: %1; }").arg(QLatin1String(C_RAND)));

  auto* venster_lay = new QVBoxLayout(this);
  venster_lay->setContentsMargins(0, 0, 0, 0);
  venster_lay->setSpacing(0);
  // The window's size is set by positie_popup alone, not by the layout.
  venster_lay->setSizeConstraint(QLayout::SetNoConstraint);

  // The 1-pixel strip of the border frame is the popup's visible rim.
  QFrame* rand = maak_frame(this, C_RAND, "popup_rand");
  venster_lay->addWidget(rand);
  auto* rand_lay = new QVBoxLayout(rand);
  rand_lay->setContentsMargins(1, 1, 1, 1);
  rand_lay->setSpacing(0);

  QFrame* binnen = maak_frame(rand, C_BG2, "popup_binnen");
  rand_lay->addWidget(binnen);
  auto* binnen_lay = new QVBoxLayout(binnen);
  binnen_lay->setContentsMargins(0, 0, 0, 0);
  binnen_lay->setSpacing(0);

  // From top to bottom: header, tab bar, the shown tab, footer.
  binnen_lay->addWidget(maak_kop(binnen));
  binnen_lay->addWidget(maak_tabbalk(binnen));
  maak_tabs(binnen);
  for (QFrame* tab : tabs_) binnen_lay->addWidget(tab);
  toon_tab("tijden");
  binnen_lay->addWidget(maak_voet(binnen));

  // Placed while hidden, then shown and raised.
  positie_popup();
  show();
  raise();
}

QFrame* PopupVenster::maak_kop(QWidget* ouder) {
  QFrame* kop = maak_frame(ouder, C_BG, "popup_kop");
  auto* kop_lay = new QHBoxLayout(kop);
  kop_lay->setContentsMargins(0, 5, 0, 5);
  kop_lay->setSpacing(0);
  kop_lay->addWidget(tekst_label(kop, QStringLiteral("🕌  Tervalo"), theme::font(11, true),
                                 stijl(C_GOUD, C_BG, "padding: 0px 12px;"), "popup_titel"));
  kop_lay->addStretch(1);

  sluitteken_ = tekst_label(kop, QStringLiteral("✕"), theme::font(11), stijl(C_GRIJS, C_BG, "padding: 0px 10px;"),
                            "sluitteken");
  sluitteken_->setCursor(cursor_hand());
  kop_lay->addWidget(sluitteken_);
  klik::maak_klikbaar(
      sluitteken_, [this] { emit sluiten_gevraagd(); },
      [this] { sluitteken_->setStyleSheet(stijl(C_ROOD, C_BG, "padding: 0px 10px;")); },
      [this] { sluitteken_->setStyleSheet(stijl(C_GRIJS, C_BG, "padding: 0px 10px;")); });
  return kop;
}

QFrame* PopupVenster::maak_tabbalk(QWidget* ouder) {
  QFrame* tabbalk = maak_frame(ouder, C_BG, "popup_tabbalk");
  auto* tab_lay = new QHBoxLayout(tabbalk);
  tab_lay->setContentsMargins(0, 0, 0, 0);
  tab_lay->setSpacing(0);
  for (size_t i = 0; i < TAB_IDS.size(); ++i) {
    QLabel* l = tekst_label(tabbalk, QString::fromUtf8(TAB_TEKSTEN[i]), theme::font(9), tab_stijl(i == 0),
                            (std::string("tablabel_") + TAB_IDS[i]).c_str());
    l->setCursor(cursor_hand());
    tab_lay->addWidget(l);
    tablabels_[i] = l;
    const std::string id = TAB_IDS[i];
    klik::maak_klikbaar(l, [this, id] { toon_tab(id); });
  }
  tab_lay->addStretch(1);
  return tabbalk;
}

void PopupVenster::maak_tabs(QWidget* ouder) {
  // Filled in the order times, settings, about; none shown yet.
  tab_tijden_ = new TijdenTab(ouder);
  auto* instellingen = new InstellingenTab(ouder);
  auto* over = new OverTab(ouder);
  tabs_ = {tab_tijden_, instellingen, over};
  // The padding belongs to the frame, not to the layout its tab builds.
  const std::array<QMargins, 3> vulling = {QMargins(12, 6, 12, 6), QMargins(14, 8, 14, 8),
                                           QMargins(14, 8, 14, 8)};
  for (size_t i = 0; i < tabs_.size(); ++i) {
    vorm_frame(tabs_[i], C_BG2, (std::string("tab_") + TAB_IDS[i]).c_str());
    tabs_[i]->setContentsMargins(vulling[i]);
    tabs_[i]->hide();
  }
  connect(instellingen, &InstellingenTab::opgeslagen, this,
          [this] { veilig("het tonen van de nieuwe tijden", [this] { na_opslaan(); }); });
  connect(instellingen, &InstellingenTab::grootte_gewijzigd, this, &PopupVenster::herplaats_later);
  connect(instellingen, &InstellingenTab::positie_hersteld, this,
          [this] { veilig("positie herstellen", [this] { overlay_->herplaats(); }); });
}

QFrame* PopupVenster::maak_voet(QWidget* ouder) {
  QFrame* voet = maak_frame(ouder, C_BG, "popup_voet");
  auto* voet_lay = new QHBoxLayout(voet);
  voet_lay->setContentsMargins(0, 3, 0, 3);
  voet_lay->setSpacing(0);
  auto* stop = new QPushButton(QStringLiteral("App afsluiten"), voet);
  stop->setObjectName(QStringLiteral("afsluitknop"));
  stop->setFlat(true);
  stop->setFont(theme::font(8));
  stop->setCursor(cursor_hand());
  stop->setFocusPolicy(Qt::NoFocus);
  stop->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 0px; padding: 2px 6px; }"
                                     " QPushButton:hover, QPushButton:pressed { color: %3; background: %2; }")
                          .arg(QLatin1String(C_GRIJS), QLatin1String(C_BG), QLatin1String(C_ROOD)));
  connect(stop, &QPushButton::clicked, this, &PopupVenster::afsluiten_gevraagd);
  voet_lay->addStretch(1);
  voet_lay->addWidget(stop);
  voet_lay->addStretch(1);
  return voet;
}

void PopupVenster::toon_tab(const std::string& tab) {
  const int index = tab_index(tab);
  if (index < 0) return;
  for (int i = 0; i < static_cast<int>(tabs_.size()); ++i) {
    const bool gekozen = i == index;
    tabs_[i]->setVisible(gekozen);
    tablabels_[i]->setStyleSheet(tab_stijl(gekozen));
  }
  herplaats_later();
}

void PopupVenster::na_opslaan() { toon_tab("tijden"); }

void PopupVenster::herplaats_later() {
  QTimer::singleShot(HERPLAATS_MS, this, [this] { veilig("popup plaatsen", [this] { positie_popup(); }); });
}

// Beside the floating window, on the monitor that holds it: aligned with its
// left edge and 4 pixels above it, or below it when there is no room above;
// always wholly on that monitor.
void PopupVenster::positie_popup() {
  // The requested size once pending layout work is done, at least 360 wide.
  if (QLayout* lay = layout()) lay->activate();
  const QSize gevraagd = sizeHint();
  const int pw = std::max(gevraagd.width(), MIN_BREEDTE);
  const int ph = gevraagd.height();

  const QPoint p = popup_plek(bureaublad(), QRect(overlay_->pos(), overlay_->size()), QSize(pw, ph));
  setGeometry(p.x(), p.y(), pw, ph);
}

}  // namespace tervalo
