#pragma once
// The floating window.
#include <functional>
#include <string>
#include <utility>

class QWidget;
class QLabel;
class QMouseEvent;

namespace tervalo {

// Loads what the floating window will need (fonts, style) without making a
// window; on the existing QApplication.
void bereid_overlay_voor();

// Creates the floating window on the existing QApplication, shows it and runs
// the event loop until the window is destroyed. Returns the exit status: 0
// after a normal quit, 1 when the window could not be made.
int start_overlay();

// Steps 1-8 of start_overlay on an existing QApplication: creates, places and
// shows the floating window and arms its first tick; no event loop. Used by
// start_overlay and by widget tests.
QWidget* _maak_overlay();

// Window titles, so tests on a real X server can find the windows.
inline constexpr const char* OVERLAY_TITEL = "tervalo-overlay";
inline constexpr const char* POPUP_TITEL = "tervalo-popup";

std::string overlay_tekst();
void update_overlay();
void _overlay_tick();
std::pair<int, int> _bereken_overlay_xy(int w, int h);

QWidget* overlay_root();    // null when it does not exist (never created, or destroyed)
QLabel* overlay_label();

// Mouse handlers of the floating window (first button only); the event's
// global position is the pointer's place on the screen.
void _drag_press(QMouseEvent* e);
void _drag_motion(QMouseEvent* e);
void _drag_release(QMouseEvent* e);

}  // namespace tervalo
