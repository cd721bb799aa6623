#include "ui/overlay.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/state.h"
#include "core/config.h"
#include "core/klok.h"
#include "prayer/prayer_service.h"
#include "prayer/schedule.h"
#include "reminders/reminders.h"
#include "ui/popup/popup.h"
#include "ui/qt_app.h"
#include "ui/theme.h"

namespace tervalo {
namespace {

constexpr int DRAG_DREMPEL = 4;         // pixels the pointer may stray before a press becomes a drag
constexpr int MARGE_RECHTS = 10;        // default place: gap to the screen's right edge
constexpr int MARGE_ONDER = 52;         // default place: room for a panel bar
constexpr int EERSTE_TICK_MS = 30000;
constexpr int TICK_MS = 15000;
constexpr double PAUZE_SEC = 90.0;      // a longer gap between ticks means a suspend or a stopped program
constexpr int KLIK_MS = 10;

const char* const IDLE_TEKST = "  Tervalo  ";

struct Drag {
  int sx = 0, sy = 0;  // pointer at the press
  int wx = 0, wy = 0;  // window's top-left at the press
  bool moved = false;
  bool ingedrukt = false;  // first button held since a press on the window
};

QPointer<QWidget> g_root;
QPointer<QLabel> g_label;
Drag g_drag;
double g_laatste_tick = 0.0;

// The whole primary screen's width and height.
QSize scherm() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize(0, 0);
}

// v held between 0 and max: first the smaller of the two, then 0 if negative.
int klem(long long v, long long max) {
  long long r = std::min(v, max);
  return static_cast<int>(r < 0 ? 0 : r);
}

std::pair<long long, long long> opgeslagen_positie() {
  return cfg_met([](Json& c) {
    return std::pair<long long, long long>(cfg_geheel(c, "positie_x", -1),
                                           cfg_geheel(c, "positie_y", -1));
  });
}

void tick_handler() { veilig("de verversing van het zwevende venster", _overlay_tick); }

// After a text change the window takes its text's requested size. In the
// default place it stays 10 px from the right edge (it grows to the left);
// at a saved place, and while being dragged, its left edge stays. Either way
// it stays wholly on the screen.
void volg_tekstgrootte() {
  QWidget* root = g_root;
  if (root == nullptr) return;
  if (QLayout* l = root->layout()) l->activate();
  const QSize wil = root->sizeHint();
  if (!wil.isValid() || wil == root->size()) return;
  const QSize s = scherm();
  const auto [px, py] = opgeslagen_positie();
  const bool eigen_plek = g_drag.ingedrukt && g_drag.moved;
  int x, y;
  if (px < 0 && !eigen_plek)
    x = std::max(0, s.width() - wil.width() - MARGE_RECHTS);
  else
    x = klem(root->x(), s.width() - wil.width());
  if (py < 0 && !eigen_plek)
    y = std::max(0, s.height() - wil.height() - MARGE_ONDER);
  else
    y = klem(root->y(), s.height() - wil.height());
  root->setGeometry(x, y, wil.width(), wil.height());
}

// The floating window. Every mouse event reaches it once: the label lets
// them through to the window.
class OverlayVenster final : public QWidget {
 public:
  OverlayVenster()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::X11BypassWindowManagerHint | Qt::Tool) {}

  ~OverlayVenster() override {
    // No task may be queued for this window from here on; tasks already
    // queued are discarded with it.
    if (g_root.data() == this) zet_gui_poster({});
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    veilig("het indrukken van de muisknop", [e] { _drag_press(e); });
    e->accept();
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The second press of a double click is a press like any other.
    veilig("het indrukken van de muisknop", [e] { _drag_press(e); });
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    veilig("het slepen", [e] { _drag_motion(e); });
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    veilig("het loslaten van de muisknop", [e] { _drag_release(e); });
    e->accept();
  }
};

void installeer_poster(QWidget* root) {
  // Called on other threads (under the poster mutex); root stays valid until
  // its destructor has cleared the poster.
  zet_gui_poster([root](GuiTaak taak) {
    QMetaObject::invokeMethod(
        root, [t = std::move(taak)] { veilig("een taak voor het venster", [&t] { if (t) t(); }); },
        Qt::QueuedConnection);
  });
}

}  // namespace

QWidget* overlay_root() { return g_root.data(); }
QLabel* overlay_label() { return g_label.data(); }

std::pair<int, int> _bereken_overlay_xy(int w, int h) {
  const QSize s = scherm();
  const auto [px, py] = opgeslagen_positie();
  const long long sw = s.width(), sh = s.height();
  int x = px < 0 ? klem(sw - w - MARGE_RECHTS, sw) : klem(px, sw - w);
  int y = py < 0 ? klem(sh - h - MARGE_ONDER, sh) : klem(py, sh - h);
  return {x, y};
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

void update_overlay() {
  if (g_root == nullptr || g_label == nullptr) return;
  try {
    const QString tekst = QString::fromStdString(overlay_tekst());
    if (g_label->text() != tekst) {
      g_label->setText(tekst);
      volg_tekstgrootte();
    }
  } catch (...) {
    // the label keeps the text it had
  }
}

void _overlay_tick() {
  try {
    const double nu = wandklok_sec();
    if (g_laatste_tick > 0.0 && nu - g_laatste_tick > PAUZE_SEC) {
      try {
        Tijden nieuw = fetch_tijden();
        if (!nieuw.empty()) tijden_publiceer(std::move(nieuw));
      } catch (...) {
        // the schedule in force stays
      }
    }
    g_laatste_tick = nu;
    update_overlay();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: fout in de verversing: " << e.what() << std::endl;
  }
  if (g_root != nullptr) QTimer::singleShot(TICK_MS, g_root.data(), tick_handler);
}

void _drag_press(QMouseEvent* e) {
  if (g_root == nullptr || e->button() != Qt::LeftButton) return;
  const QPoint p = e->globalPosition().toPoint();
  g_drag = Drag{p.x(), p.y(), g_root->x(), g_root->y(), false, true};
}

void _drag_motion(QMouseEvent* e) {
  if (g_root == nullptr || !(e->buttons() & Qt::LeftButton) || !g_drag.ingedrukt) return;
  const QPoint p = e->globalPosition().toPoint();
  const int dx = p.x() - g_drag.sx;
  const int dy = p.y() - g_drag.sy;
  if (std::abs(dx) > DRAG_DREMPEL || std::abs(dy) > DRAG_DREMPEL) g_drag.moved = true;
  if (!g_drag.moved) return;
  const QSize s = scherm();
  const int x = klem(static_cast<long long>(g_drag.wx) + dx, s.width() - g_root->width());
  const int y = klem(static_cast<long long>(g_drag.wy) + dy, s.height() - g_root->height());
  g_root->move(x, y);
}

void _drag_release(QMouseEvent* e) {
  if (g_root == nullptr || e->button() != Qt::LeftButton || !g_drag.ingedrukt) return;
  g_drag.ingedrukt = false;
  if (g_drag.moved) {
    const int x = g_root->x(), y = g_root->y();
    cfg_met([x, y](Json& c) {
      c["positie_x"] = x;
      c["positie_y"] = y;
    });
    sla_config_op();  // throws when the file cannot be written; the window stays where it is
  } else {
    QTimer::singleShot(KLIK_MS, g_root.data(),
                       [] { veilig("het openen of sluiten van het paneel", toggle_popup); });
  }
}

QWidget* _maak_overlay() {
  g_drag = Drag{};
  g_laatste_tick = 0.0;

  // 1. the window: undecorated, unmanaged, above all others, ground C_BG
  auto* root = new OverlayVenster();
  g_root = root;
  root->setWindowTitle(QString::fromLatin1(OVERLAY_TITEL));
  root->setAttribute(Qt::WA_ShowWithoutActivating);
  QPalette pal = root->palette();
  pal.setColor(QPalette::Window, QColor(theme::C_BG));
  pal.setColor(QPalette::WindowText, QColor(theme::C_GOUD));
  root->setPalette(pal);
  root->setAutoFillBackground(true);
  root->setCursor(theme::cursor_verplaats());

  // 2. the label with the first text
  auto* label = new QLabel(root);
  label->setTextFormat(Qt::PlainText);
  label->setFont(theme::font(10, true));
  label->setPalette(pal);
  label->setAutoFillBackground(true);
  label->setContentsMargins(10, 4, 10, 4);
  label->setCursor(theme::cursor_verplaats());
  // 3. mouse events over the label go to the window's handlers, once
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  std::string eerste = IDLE_TEKST;
  veilig("de eerste tekst", [&eerste] { eerste = overlay_tekst(); });
  label->setText(QString::fromStdString(eerste));
  g_label = label;

  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetNoConstraint);  // the window's size is set here, by hand
  layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignHCenter);

  // 4. requested size after layout
  layout->activate();
  const QSize wil = root->sizeHint();

  // 5.-6. place and size in one step
  const auto [x, y] = _bereken_overlay_xy(wil.width(), wil.height());
  root->setGeometry(x, y, wil.width(), wil.height());
  root->show();
  root->raise();

  // 7.
  QCoreApplication::processEvents();

  // 8.
  QTimer::singleShot(EERSTE_TICK_MS, root, tick_handler);

  installeer_poster(root);
  zet_overlay_verversing(update_overlay);  // the reminder thread's refresh after each pass
  return root;
}

int start_overlay(const std::function<void()>& voor_venster) {
  // Override-redirect windows need X11; under Wayland go through XWayland
  // unless the caller chose a platform.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  if (qgetenv("QT_QPA_PLATFORM").startsWith("xcb")) {
    std::string reden;
    if (!x_display_bereikbaar(reden)) {
      std::cerr << "tervalo-widget: geen X-display beschikbaar (" << reden
                << "); het zwevende venster kan niet worden getoond. Cannot open display."
                << std::endl;
      return 1;
    }
  }
  // Window geometry is in screen pixels and fonts in points, as on an
  // unscaled X display.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING") &&
      !qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");

  static int argc = 1;
  static char naam[] = "tervalo-widget";
  static char* argv[] = {naam, nullptr};
  TervaloApp app(argc, argv);
  app.setQuitOnLastWindowClosed(false);  // the panel closing never ends the program
  if (voor_venster) voor_venster();

  QWidget* root = nullptr;
  try {
    root = _maak_overlay();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: het zwevende venster kan niet worden gemaakt: " << e.what()
              << std::endl;
    delete g_root.data();
    return 1;
  }
  QObject::connect(root, &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });

  app.exec();

  // The loop can only end by the window's destruction; if it ended otherwise,
  // take the window (and its poster) down before the application goes.
  delete g_root.data();
  return 0;
}

}  // namespace tervalo
