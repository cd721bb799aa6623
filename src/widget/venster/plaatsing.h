#pragma once
// Where the floating window and its panel stand on a desktop of one or more
// monitors. The X screen spans every monitor; a window may be dragged across
// all of them but always lies wholly on one (never across a seam, never in
// the dead corner of an L-shaped desktop).
//
// Pure rules over rectangles in X-screen pixels (origin at the top left of the
// X screen, y growing downwards): no screen or window is asked anything here,
// the caller passes each monitor's geometry (QScreen::geometry(), not the
// available geometry) and the windows' geometry.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <vector>

namespace tervalo {

struct Bureaublad {
  std::vector<QRect> monitoren;  // each monitor's geometry
  std::size_t primair = 0;       // index of the primary monitor in `monitoren`
};

// The primary monitor; with no monitor at all an empty one at 0,0.
QRect primaire_monitor(const Bureaublad& b);

// The monitor that holds a window, or that lies nearest to it: the smallest
// distance between the two rectangles (0 when they touch or overlap); among
// equals the one with the largest overlap, then the primary, then the first.
QRect monitor_bij(const Bureaublad& b, const QRect& venster);

// The window's top-left corner after moving it wholly onto the monitor
// nearest to it: unchanged when it lies wholly on a monitor already. Each
// direction is held between the monitor's edges; a window larger than the
// monitor stands at the monitor's left or top edge.
QPoint op_een_monitor(const Bureaublad& b, const QRect& venster);

// The default place of a window of this size: 10 pixels from the primary
// monitor's right edge and 52 above its bottom edge, never left of or above
// that monitor.
QPoint standaard_plek(const Bureaublad& b, QSize venster);

// Where the floating window of this size is shown for the saved place
// (positie_x, positie_y); a negative coordinate means the default for that
// direction, and the two directions are decided independently. The place is
// then moved onto the nearest monitor if it does not lie wholly on one (the
// monitor it was saved on may be gone). The saved values are not changed.
QPoint overlay_plek(const Bureaublad& b, QSize venster, long long positie_x, long long positie_y);

// Where a dragged window of this size goes when the pointer asks for its
// top-left corner at `gewenst`: there if the window then lies wholly on a
// monitor, else held on the monitor nearest to that place.
QPoint sleep_plek(const Bureaublad& b, QPoint gewenst, QSize venster);

// Where the window stands after taking a new size for a new text, from its
// current geometry. It stays on the monitor that holds it. In a default
// direction (`standaard_x`, `standaard_y`: no saved coordinate and no drag
// under way) it keeps its default distance to that monitor's right or bottom
// edge; otherwise its left or top edge stays where it is. Either way it lies
// wholly on that monitor.
QPoint tekst_plek(const Bureaublad& b, const QRect& huidig, QSize nieuw, bool standaard_x,
                  bool standaard_y);

// The panel's top-left corner for a panel of this size beside the floating
// window at `overlay`, on the monitor that holds the floating window: its left
// edge at the floating window's left edge, moved left to fit on the monitor
// but never past its left edge; 4 pixels above the floating window, or 4 below
// it when it does not fit above; then held between the monitor's top and
// bottom edges (a panel taller than the monitor stands at its top).
QPoint popup_plek(const Bureaublad& b, const QRect& overlay, QSize popup);

}  // namespace tervalo
