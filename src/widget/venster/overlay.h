#pragma once
// The floating window: the next prayer and the time left, refreshed by its own
// timer, dragged with the first mouse button, and a click opens the popup.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>

#include "venster/plaatsing.h"

class QLabel;
class QMouseEvent;
class QTimer;

namespace tervalo {

class PopupVenster;

// Window titles, so tests on a real X server can find the windows.
inline constexpr const char* OVERLAY_TITEL = "tervalo-overlay";
inline constexpr const char* POPUP_TITEL = "tervalo-popup";

// The desktop's monitors as they are now (each one's whole geometry), asked
// afresh at every call: monitors come and go while the program runs.
Bureaublad bureaublad();

// The label's text for this moment: "  {label}  {countdown}  " while a next
// prayer exists, else "  Tervalo  ".
std::string overlay_tekst();

// The window's tooltip for this moment: today's Hijri date ("9 Rajab 1448"),
// and below it, while the day has one still to come, the next congregation
// ("Iqamah Isha 20:15"); computed when the tooltip is asked for, never before.
std::string overlay_tooltip();

// The floating window. Made, placed and shown by its constructor, which also
// arms the first tick; from then on until it is destroyed it is where tasks
// posted to the GUI thread arrive (post_naar_gui). It owns the popup while one
// is open.
//
// Object names for tests: the label "overlay_label", the tick's timer "overlay_tick".
class OverlayVenster : public QWidget {
  Q_OBJECT

 public:
  OverlayVenster();
  ~OverlayVenster() override;

  // Puts the current text on the label; an error leaves the text it had.
  void update_overlay();
  // Moves the window, its size kept, to its place: the saved position held on
  // the nearest monitor, or the default place at the bottom right of the
  // primary monitor when none is saved. Done by itself as well whenever
  // monitors are plugged in, unplugged or rearranged while it is shown (the
  // popup then follows); the saved position is never changed by that.
  void herplaats();

  // Opens the popup beside the window when none is open, else closes it.
  void toggle_popup();
  // Closes the popup if one is open.
  void sluit_popup();

 signals:
  // The quit button of the popup was pressed.
  void afsluiten_gevraagd();

 protected:
  // The tooltip (QEvent::ToolTip) is made when it is asked for.
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // Where a press of the first button started, and whether it became a drag.
  struct Drag {
    int sx = 0, sy = 0;  // pointer at the press
    int wx = 0, wy = 0;  // window's top-left at the press
    bool moved = false;
    bool ingedrukt = false;  // first button held since a press on the window
  };

  void maak_label();
  void installeer_poster();

  void overlay_tick();
  void volg_monitoren();
  std::pair<int, int> bereken_overlay_xy(int w, int h) const;
  void volg_tekstgrootte();

  void drag_press(QMouseEvent* e);
  void drag_motion(QMouseEvent* e);
  void drag_release(QMouseEvent* e);

  QLabel* label_ = nullptr;
  QTimer* tick_ = nullptr;
  QTimer* monitorwissel_ = nullptr;  // one re-placement after a burst of monitor changes
  QPointer<PopupVenster> popup_;
  Drag drag_;
  double laatste_tick_ = 0.0;  // wall clock of the previous tick; 0: none yet
};

// Loads what the floating window will need (fonts, style) without making a
// window; on the existing QApplication.
void bereid_overlay_voor();

// Creates the floating window on the existing QApplication, hands it to
// `verbind` (start-up connects quitting there), and runs the event loop until
// the window is destroyed. Returns the exit status: 0 after a normal quit, 1
// when the window could not be made.
int start_overlay(const std::function<void(OverlayVenster&)>& verbind = {});

}  // namespace tervalo
