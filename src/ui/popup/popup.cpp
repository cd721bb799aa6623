#include "ui/popup/popup.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>

#include "app/afsluiten.h"
#include "ui/label.h"
#include "ui/overlay.h"
#include "ui/popup/instellingen_tab.h"
#include "ui/popup/klikbaar.h"
#include "ui/popup/over_tab.h"
#include "ui/popup/tijden_tab.h"
#include "ui/theme.h"

namespace tervalo {

namespace {

using namespace theme;

constexpr int MIN_BREEDTE = 360;
constexpr int TUSSENRUIMTE = 4;
constexpr int HERPLAATS_MS = 10;

constexpr std::array<const char*, 3> TAB_IDS = {"tijden", "instellingen", "over"};
constexpr std::array<const char*, 3> TAB_TEKSTEN = {" Tervalo ", " Instellingen ", " Over "};

QPointer<QWidget> g_popup;

// The parts toon_tab works on, kept with the window (a child object, so it
// goes with the window).
class PopupDelen : public QObject {
 public:
  explicit PopupDelen(QWidget* venster) : QObject(venster) {
    setObjectName(QStringLiteral("popup_delen"));
  }
  std::array<QPointer<QFrame>, 3> frames;
  std::array<QPointer<QLabel>, 3> labels;
};

PopupDelen* delen_van(QWidget* w) {
  if (!w) return nullptr;
  return w->findChild<PopupDelen*>(QStringLiteral("popup_delen"), Qt::FindDirectChildrenOnly);
}

QString stijl(const char* tekst, const char* grond, const char* extra = "") {
  return QStringLiteral("color: %1; background: %2; %3")
      .arg(QLatin1String(tekst), QLatin1String(grond), QLatin1String(extra));
}

// A tab label's face: gold on the content's ground when its tab is shown.
QString tab_stijl(bool gekozen) {
  return gekozen ? stijl(C_GOUD, C_BG2, "padding: 4px;") : stijl(C_GRIJS, C_BG, "padding: 4px;");
}

QFrame* maak_frame(QWidget* ouder, const char* grond, const char* naam) {
  auto* f = new QFrame(ouder);
  f->setObjectName(QLatin1String(naam));
  f->setFrameShape(QFrame::NoFrame);
  f->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(grond)));
  return f;
}


int tab_index(const std::string& tab) {
  for (size_t i = 0; i < TAB_IDS.size(); ++i)
    if (tab == TAB_IDS[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

QWidget* popup_window() { return g_popup.data(); }

QWidget* popup_tab_tijden() {
  PopupDelen* d = delen_van(g_popup.data());
  return d ? d->frames[0].data() : nullptr;
}

void toggle_popup() {
  veilig("popup openen/sluiten", [] {
    // A window that went without sluit_popup has cleared the QPointer itself.
    if (g_popup) {
      sluit_popup();
      return;
    }
    g_popup = nullptr;
    _maak_popup();
  });
}

void sluit_popup() {
  QPointer<QWidget> w = g_popup;
  g_popup = nullptr;
  if (!w) return;
  try {
    // Hidden at once, deleted when control is back in the event loop: the
    // close mark's own press handler runs inside this window.
    w->hide();
    w->deleteLater();
  } catch (...) {
  }
}

void toon_tab(QWidget* w, const std::string& tab) {
  PopupDelen* d = delen_van(w);
  if (!d) return;
  const int index = tab_index(tab);
  if (index < 0) return;
  for (int i = 0; i < 3; ++i) {
    const bool gekozen = i == index;
    if (QFrame* f = d->frames[i]) f->setVisible(gekozen);
    if (QLabel* l = d->labels[i]) l->setStyleSheet(tab_stijl(gekozen));
  }
  herplaats_popup_later(w);
}

void herplaats_popup_later(QWidget* w) {
  if (!w) return;
  QPointer<QWidget> venster = w;
  QTimer::singleShot(HERPLAATS_MS, w, [venster] {
    veilig("popup plaatsen", [&] {
      if (venster) _positie_popup(venster);
    });
  });
}

void _maak_popup() {
  QWidget* eigenaar = overlay_root();
  if (!eigenaar) return;  // the popup belongs to the floating window

  // 1-3: the window, hidden, undecorated, unmanaged, on top, ground C_RAND.
  auto* w = new QWidget(eigenaar, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                      Qt::X11BypassWindowManagerHint | Qt::Tool);
  w->hide();
  w->setObjectName(QStringLiteral("popup"));
  w->setWindowTitle(QString::fromLatin1(POPUP_TITEL));
  w->setAttribute(Qt::WA_StyledBackground, true);
  w->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(C_RAND)));
  g_popup = w;
  auto* delen = new PopupDelen(w);

  auto* venster_lay = new QVBoxLayout(w);
  venster_lay->setContentsMargins(0, 0, 0, 0);
  venster_lay->setSpacing(0);
  // The window's size is set by _positie_popup alone, not by the layout.
  venster_lay->setSizeConstraint(QLayout::SetNoConstraint);

  // 4: border frame, inner frame, header, tab bar.
  QFrame* rand = maak_frame(w, C_RAND, "popup_rand");
  venster_lay->addWidget(rand);
  auto* rand_lay = new QVBoxLayout(rand);
  rand_lay->setContentsMargins(1, 1, 1, 1);
  rand_lay->setSpacing(0);

  QFrame* binnen = maak_frame(rand, C_BG2, "popup_binnen");
  rand_lay->addWidget(binnen);
  auto* binnen_lay = new QVBoxLayout(binnen);
  binnen_lay->setContentsMargins(0, 0, 0, 0);
  binnen_lay->setSpacing(0);

  QFrame* kop = maak_frame(binnen, C_BG, "popup_kop");
  binnen_lay->addWidget(kop);
  auto* kop_lay = new QHBoxLayout(kop);
  kop_lay->setContentsMargins(0, 5, 0, 5);
  kop_lay->setSpacing(0);
  kop_lay->addWidget(tekst_label(kop, QStringLiteral("🕌  Tervalo"), font(11, true),
                                stijl(C_GOUD, C_BG, "padding: 0px 12px;"), "popup_titel"));
  kop_lay->addStretch(1);
  QLabel* sluit = tekst_label(kop, QStringLiteral("✕"), font(11),
                             stijl(C_GRIJS, C_BG, "padding: 0px 10px;"), "sluitteken");
  sluit->setCursor(cursor_hand());
  kop_lay->addWidget(sluit);
  QPointer<QLabel> sluit_p = sluit;
  klik::maak_klikbaar(
      sluit, [] { sluit_popup(); },
      [sluit_p] {
        if (sluit_p) sluit_p->setStyleSheet(stijl(C_ROOD, C_BG, "padding: 0px 10px;"));
      },
      [sluit_p] {
        if (sluit_p) sluit_p->setStyleSheet(stijl(C_GRIJS, C_BG, "padding: 0px 10px;"));
      });

  QFrame* tabbalk = maak_frame(binnen, C_BG, "popup_tabbalk");
  binnen_lay->addWidget(tabbalk);
  auto* tab_lay = new QHBoxLayout(tabbalk);
  tab_lay->setContentsMargins(0, 0, 0, 0);
  tab_lay->setSpacing(0);

  // 5: the three content frames, none shown yet.
  const std::array<QMargins, 3> vulling = {QMargins(12, 6, 12, 6), QMargins(14, 8, 14, 8),
                                           QMargins(14, 8, 14, 8)};
  for (int i = 0; i < 3; ++i) {
    QFrame* f = maak_frame(binnen, C_BG2, (std::string("tab_") + TAB_IDS[i]).c_str());
    // The padding belongs to the frame, not to the layout its tab builds.
    f->setContentsMargins(vulling[i]);
    f->hide();
    binnen_lay->addWidget(f);
    delen->frames[i] = f;
  }

  // 6: the tab labels, left to right.
  for (int i = 0; i < 3; ++i) {
    QLabel* l = tekst_label(tabbalk, QString::fromUtf8(TAB_TEKSTEN[i]), font(9), tab_stijl(i == 0),
                           (std::string("tablabel_") + TAB_IDS[i]).c_str());
    l->setCursor(cursor_hand());
    tab_lay->addWidget(l);
    delen->labels[i] = l;
    QPointer<QWidget> venster = w;
    const std::string id = TAB_IDS[i];
    klik::maak_klikbaar(l, [venster, id] {
      if (venster) toon_tab(venster, id);
    });
  }
  tab_lay->addStretch(1);

  // 7: fill the tabs.
  _vul_tijden_tab(delen->frames[0]);
  QPointer<QWidget> venster = w;
  _vul_instellingen_tab(
      delen->frames[1],
      [venster] {
        if (venster) toon_tab(venster, "tijden");
      },
      w);
  _vul_over_tab(delen->frames[2]);

  // 8: the times tab is the one shown.
  toon_tab(w, "tijden");

  // 9: footer with the quit button.
  QFrame* voet = maak_frame(binnen, C_BG, "popup_voet");
  binnen_lay->addWidget(voet);
  auto* voet_lay = new QHBoxLayout(voet);
  voet_lay->setContentsMargins(0, 3, 0, 3);
  voet_lay->setSpacing(0);
  auto* stop = new QPushButton(QStringLiteral("App afsluiten"), voet);
  stop->setObjectName(QStringLiteral("afsluitknop"));
  stop->setFlat(true);
  stop->setFont(font(8));
  stop->setCursor(cursor_hand());
  stop->setFocusPolicy(Qt::NoFocus);
  stop->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 0px; padding: 2px 6px; }"
                                     " QPushButton:hover, QPushButton:pressed { color: %3; background: %2; }")
                          .arg(QLatin1String(C_GRIJS), QLatin1String(C_BG), QLatin1String(C_ROOD)));
  QObject::connect(stop, &QPushButton::clicked, stop, [] { veilig("afsluiten", [] { afsluiten(); }); });
  voet_lay->addStretch(1);
  voet_lay->addWidget(stop);
  voet_lay->addStretch(1);

  // 10: placed while hidden, then shown and raised.
  _positie_popup(w);
  w->show();
  w->raise();
}

void _positie_popup(QWidget* w) {
  if (!w) return;
  QWidget* o = overlay_root();
  if (!o) return;

  // 1-2: the requested size once pending layout work is done.
  if (QLayout* lay = w->layout()) lay->activate();
  const QSize gevraagd = w->sizeHint();
  const int pw = std::max(gevraagd.width(), MIN_BREEDTE);
  const int ph = gevraagd.height();

  // 3: the whole screen (the one the floating window is kept on) and the floating window.
  QScreen* scherm = QGuiApplication::primaryScreen();
  if (!scherm) return;
  const QRect sg = scherm->geometry();
  const int sw = sg.width();
  const int sh = sg.height();
  const int ox = o->x();
  const int oy = o->y();
  const int oh = o->height();

  // 4-6.
  const int px = std::max(0, std::min(ox, sw - pw));
  int py = oy - ph - TUSSENRUIMTE;
  if (py < 0) py = oy + oh + TUSSENRUIMTE;
  py = std::max(0, std::min(py, sh - ph));

  // 7: size and place in one step.
  w->setGeometry(px, py, pw, ph);
}

}  // namespace tervalo
