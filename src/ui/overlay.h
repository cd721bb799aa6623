#pragma once
// The floating window.
#include <string>
#include <utility>

class QWidget;
class QLabel;

namespace tervalo {

// Creates the QApplication and the floating window, shows it and runs the
// event loop until the window is destroyed. Returns the exit status: 0 after
// a normal quit, 1 when no display could be opened.
int start_overlay();

std::string overlay_tekst();
void update_overlay();
void _overlay_tick();
std::pair<int, int> _bereken_overlay_xy(int w, int h);

QWidget* overlay_root();    // null when it does not exist (never created, or destroyed)
QLabel* overlay_label();

}  // namespace tervalo
