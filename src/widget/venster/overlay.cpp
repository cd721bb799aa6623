#include "venster/overlay.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdlib>
#include <exception>
#include <iostream>

#include "toestand/config.h"
#include "kern/klok.h"
#include "toestand/state.h"
#include "ophalen/dagrooster.h"
#include "kern/gebeden.h"
#include "kalender/hijri.h"
#include "toestand/volgend.h"
#include "venster/plaatsing.h"
#include "venster/paneel/popup.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

namespace tervalo {
namespace {

constexpr int DRAG_DREMPEL = 4;         // pixels the pointer may stray before a press becomes a drag
constexpr int EERSTE_TICK_MS = 30000;
constexpr int TICK_MS = 15000;
constexpr double PAUZE_SEC = 90.0;      // a longer gap between ticks means a suspend or a stopped program
constexpr int KLIK_MS = 10;

const char* const IDLE_TEKST = "  Tervalo  ";

std::pair<long long, long long> opgeslagen_positie() {
  return cfg_met([](const Json& c) {
    return std::pair<long long, long long>(lees(c, instelling::POSITIE_X), lees(c, instelling::POSITIE_Y));
  });
}

}  // namespace

Bureaublad bureaublad() {
  // Asked afresh each time: monitors come and go while the program runs.
  Bureaublad b;
  QScreen* primair = QGuiApplication::primaryScreen();
  for (QScreen* s : QGuiApplication::screens()) {
    if (s == primair) b.primair = b.monitoren.size();
    b.monitoren.push_back(s->geometry());
  }
  return b;
}

std::string overlay_tekst() {
  const Moment nu = nu_lokaal();
  const auto volgend = volgend_gebed();
  if (volgend) {
    return "  " + label_voor(volgend->key) + "  " +
           format_rest(seconden_tussen(nu, volgend->moment)) + "  ";
  }
  return IDLE_TEKST;
}

std::string overlay_tooltip() {
  const Datum vandaag_ = vandaag();
  std::string tekst = cfg_met([&vandaag_](const Json& c) { return hijri_tekst_op(vandaag_, c); });
  if (const auto iqamah = volgende_iqamah()) {
    if (!tekst.empty()) tekst += '\n';
    tekst += "Iqamah " + label_voor(iqamah->key) + " " + iqamah->tijd;
  }
  return tekst;
}

OverlayVenster::OverlayVenster()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool) {
  // Undecorated, unmanaged, above all others, on the ground C_BG.
  setWindowTitle(QString::fromLatin1(OVERLAY_TITEL));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Never the active window, yet it shows its tooltip (the Hijri date).
  setAttribute(Qt::WA_AlwaysShowToolTips);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(theme::C_BG));
  pal.setColor(QPalette::WindowText, QColor(theme::C_GOUD));
  setPalette(pal);
  setAutoFillBackground(true);
  setCursor(theme::cursor_verplaats());

  maak_label();

  // Sized to the first text's requested size and placed in one step; the
  // window's size is set here and by volg_tekstgrootte, never by the layout.
  layout()->activate();
  const QSize wil = sizeHint();
  const auto [x, y] = bereken_overlay_xy(wil.width(), wil.height());
  setGeometry(x, y, wil.width(), wil.height());
  show();
  raise();

  // On the screen at its place before anything else happens.
  QCoreApplication::processEvents();

  tick_ = new QTimer(this);
  tick_->setObjectName(QStringLiteral("overlay_tick"));
  tick_->setSingleShot(true);
  connect(tick_, &QTimer::timeout, this,
          [this] { veilig("de verversing van het zwevende venster", [this] { overlay_tick(); }); });
  tick_->start(EERSTE_TICK_MS);

  // Monitors plugged in, unplugged or rearranged while the program runs: once
  // the changes of one rearrangement are all in, the window goes to its place
  // on the desktop as it now is.
  monitorwissel_ = new QTimer(this);
  monitorwissel_->setSingleShot(true);
  monitorwissel_->setInterval(0);
  connect(monitorwissel_, &QTimer::timeout, this,
          [this] { veilig("het volgen van de monitoren", [this] { volg_monitoren(); }); });
  const auto volg_scherm = [this](QScreen* scherm) {
    connect(scherm, &QScreen::geometryChanged, monitorwissel_, qOverload<>(&QTimer::start));
  };
  for (QScreen* scherm : QGuiApplication::screens()) volg_scherm(scherm);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, volg_scherm](QScreen* scherm) {
    volg_scherm(scherm);
    monitorwissel_->start();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, monitorwissel_, qOverload<>(&QTimer::start));
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, monitorwissel_,
          qOverload<>(&QTimer::start));

  installeer_poster();

  // The text follows every change of the day's schedule.
  if (Dagrooster* rooster = dagrooster())
    connect(rooster, &Dagrooster::gewijzigd, this,
            [this] { veilig("de verversing van het zwevende venster", [this] { update_overlay(); }); });
}

OverlayVenster::~OverlayVenster() {
  // No task may be queued for this window from here on; tasks already queued
  // are discarded with it.
  zet_gui_poster({});
}

void OverlayVenster::maak_label() {
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("overlay_label"));
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(theme::font(10, true));
  label_->setPalette(palette());
  label_->setAutoFillBackground(true);
  label_->setContentsMargins(10, 4, 10, 4);
  label_->setCursor(theme::cursor_verplaats());
  // Mouse events over the label go to the window's handlers, once.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  std::string eerste = IDLE_TEKST;
  veilig("de eerste tekst", [&eerste] { eerste = overlay_tekst(); });
  label_->setText(QString::fromStdString(eerste));

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->setSizeConstraint(QLayout::SetNoConstraint);
  lay->addWidget(label_, 0, Qt::AlignTop | Qt::AlignHCenter);
}

void OverlayVenster::installeer_poster() {
  // Called on other threads under the poster's mutex; `this` stays valid
  // until the destructor has cleared the poster under that same mutex.
  zet_gui_poster([this](GuiTaak taak) {
    QMetaObject::invokeMethod(
        this, [t = std::move(taak)] { veilig("een taak voor het venster", [&t] { if (t) t(); }); },
        Qt::QueuedConnection);
  });
}

std::pair<int, int> OverlayVenster::bereken_overlay_xy(int w, int h) const {
  const auto [px, py] = opgeslagen_positie();
  // Each direction on its own: one saved coordinate and one default are allowed.
  const QPoint p = overlay_plek(bureaublad(), QSize(w, h), px, py);
  return {p.x(), p.y()};
}

void OverlayVenster::herplaats() {
  // A window not laid out yet has no size: its requested size counts then.
  int w = width();
  int h = height();
  if (w == 0) w = sizeHint().width();
  if (h == 0) h = sizeHint().height();
  const auto [x, y] = bereken_overlay_xy(w, h);
  move(x, y);
}

void OverlayVenster::volg_monitoren() {
  // A drag under way is held on a monitor at its next step already.
  if (drag_.ingedrukt && drag_.moved) return;
  herplaats();
  if (popup_) popup_->herplaats_later();
}

// After a text change the window takes its text's requested size. In the
// default place it keeps its distance to its monitor's right or bottom edge
// (it grows to the left); at a saved place, and while being dragged, its left
// or top edge stays. Either way it stays wholly on its monitor.
void OverlayVenster::volg_tekstgrootte() {
  if (QLayout* l = layout()) l->activate();
  const QSize wil = sizeHint();
  if (!wil.isValid() || wil == size()) return;
  const auto [px, py] = opgeslagen_positie();
  const bool eigen = drag_.ingedrukt && drag_.moved;
  const QPoint p =
      tekst_plek(bureaublad(), QRect(pos(), size()), wil, px < 0 && !eigen, py < 0 && !eigen);
  setGeometry(QRect(p, wil));
}

void OverlayVenster::update_overlay() {
  try {
    const QString tekst = QString::fromStdString(overlay_tekst());
    if (label_->text() != tekst) {
      label_->setText(tekst);
      volg_tekstgrootte();
    }
  } catch (...) {
    // the label keeps the text it had
  }
}

void OverlayVenster::overlay_tick() {
  try {
    // The wall clock, which keeps counting while the machine is suspended: a
    // gap of more than 90 s since the previous tick means the program was
    // stopped (or the clock set forward), and the day's schedule may be stale.
    const double nu = wandklok_sec();
    if (laatste_tick_ > 0.0 && nu - laatste_tick_ > PAUZE_SEC) {
      // Fetched again off the GUI thread; the window follows the schedule's change.
      if (Dagrooster* rooster = dagrooster()) rooster->na_pauze();
    }
    laatste_tick_ = nu;
    update_overlay();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: fout in de verversing: " << e.what() << std::endl;
  }
  tick_->start(TICK_MS);
}

bool OverlayVenster::event(QEvent* e) {
  if (e->type() != QEvent::ToolTip) return QWidget::event(e);
  veilig("de tooltip", [this, e] {
    const auto* hulp = static_cast<QHelpEvent*>(e);
    const QString tekst = QString::fromStdString(overlay_tooltip());
    if (tekst.isEmpty()) {
      QToolTip::hideText();
      return;
    }
    QToolTip::showText(hulp->globalPos(), tekst, this);
    // The tip's window is named by its text, so that tools (xdotool) find it.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel")) w->setWindowTitle(tekst);
  });
  return true;
}

void OverlayVenster::mousePressEvent(QMouseEvent* e) {
  veilig("het indrukken van de muisknop", [this, e] { drag_press(e); });
  e->accept();
}

void OverlayVenster::mouseDoubleClickEvent(QMouseEvent* e) {
  // The second press of a double click is a press like any other.
  veilig("het indrukken van de muisknop", [this, e] { drag_press(e); });
  e->accept();
}

void OverlayVenster::mouseMoveEvent(QMouseEvent* e) {
  veilig("het slepen", [this, e] { drag_motion(e); });
  e->accept();
}

void OverlayVenster::mouseReleaseEvent(QMouseEvent* e) {
  veilig("het loslaten van de muisknop", [this, e] { drag_release(e); });
  e->accept();
}

void OverlayVenster::drag_press(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = e->globalPosition().toPoint();
  drag_ = Drag{p.x(), p.y(), x(), y(), false, true};
}

void OverlayVenster::drag_motion(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton) || !drag_.ingedrukt) return;
  // The offset is measured from the press point: once past the threshold the
  // window jumps by the whole offset and then follows the pointer exactly.
  const QPoint p = e->globalPosition().toPoint();
  const int dx = p.x() - drag_.sx;
  const int dy = p.y() - drag_.sy;
  if (std::abs(dx) > DRAG_DREMPEL || std::abs(dy) > DRAG_DREMPEL) drag_.moved = true;
  if (!drag_.moved) return;
  // Anywhere on the desktop, but always wholly on one monitor.
  move(sleep_plek(bureaublad(), QPoint(drag_.wx + dx, drag_.wy + dy), size()));
}

void OverlayVenster::drag_release(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !drag_.ingedrukt) return;
  drag_.ingedrukt = false;
  if (drag_.moved) {
    const int nx = x(), ny = y();
    // Through the one write path: when the file cannot be written, cfg keeps
    // the position it had (memory and disk agree) and the window stays where
    // it was dropped until the next start.
    wijzig_instellingen([nx, ny](Wijziging& w) {
      w.zet(instelling::POSITIE_X, nx);
      w.zet(instelling::POSITIE_Y, ny);
    });
  } else {
    // A press and release within the threshold is a click.
    QTimer::singleShot(KLIK_MS, this,
                       [this] { veilig("het openen of sluiten van het paneel", [this] { toggle_popup(); }); });
  }
}

void OverlayVenster::toggle_popup() {
  // A popup that went without sluit_popup has cleared popup_ itself.
  if (popup_) {
    sluit_popup();
    return;
  }
  // Built, placed and shown by its constructor.
  auto* popup = new PopupVenster(this);
  popup_ = popup;
  connect(popup, &PopupVenster::sluiten_gevraagd, this,
          [this] { veilig("het sluiten van het paneel", [this] { sluit_popup(); }); });
  connect(popup, &PopupVenster::afsluiten_gevraagd, this, &OverlayVenster::afsluiten_gevraagd);
}

void OverlayVenster::sluit_popup() {
  QPointer<PopupVenster> popup = popup_;
  popup_ = nullptr;
  if (!popup) return;
  try {
    // Hidden at once, deleted when control is back in the event loop: the
    // close mark's own press handler runs inside this window.
    popup->hide();
    popup->deleteLater();
  } catch (...) {
  }
}

void bereid_overlay_voor() {
  // Loading the fonts and the style costs more than making the window: done
  // on a label that never gets a window of its own.
  QLabel proef;
  proef.setFont(theme::font(10, true));
  proef.setContentsMargins(10, 4, 10, 4);
  proef.setText(QString::fromLatin1(IDLE_TEKST));
  proef.ensurePolished();
  (void)proef.sizeHint();
  (void)QGuiApplication::primaryScreen();
}

int start_overlay(const std::function<void(OverlayVenster&)>& verbind) {
  QPointer<OverlayVenster> venster;
  try {
    venster = new OverlayVenster();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: het zwevende venster kan niet worden gemaakt: " << e.what()
              << std::endl;
    return 1;
  }
  QObject::connect(venster, &QObject::destroyed, QCoreApplication::instance(),
                   [] { QCoreApplication::exit(0); });
  if (verbind) verbind(*venster);

  QCoreApplication::exec();

  // The loop can only end by the window's destruction; if it ended otherwise,
  // take the window (and its poster) down before the application goes.
  delete venster.data();
  return 0;
}

}  // namespace tervalo
