// Placement of the floating window and its panel on desktops of one or more
// monitors: the default place on the primary monitor, saved places (also on
// a monitor that is gone), dragging, following the text's width, and the
// panel beside the floating window. Every layout is in X-screen pixels.
#include "venster/plaatsing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace tervalo;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) { *os << "(" << p.x() << ", " << p.y() << ")"; }
QT_END_NAMESPACE

namespace {

const QSize VENSTER(150, 25);

// One monitor of 800 by 600.
const Bureaublad EEN{{QRect(0, 0, 800, 600)}, 0};
// Side by side, different heights: below the right one lies a strip of 56
// rows that belongs to no monitor.
const Bureaublad NAAST_PRIMAIR_LINKS{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 0};
const Bureaublad NAAST_PRIMAIR_RECHTS{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}, 1};
// The primary monitor is not at the top left: the left one starts 56 rows down.
const Bureaublad PRIMAIR_NIET_LINKSBOVEN{{QRect(0, 56, 1280, 1024), QRect(1280, 0, 1920, 1080)}, 1};
// Stacked, the lower one narrower and centred.
const Bureaublad BOVEN_ELKAAR{{QRect(0, 0, 1920, 1080), QRect(320, 1080, 1280, 1024)}, 0};
// A landscape monitor beside a taller portrait one: the dead corner below the
// left one is 1920 by 840.
const Bureaublad L_VORM{{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1080, 1920)}, 0};
// A small primary monitor beside a large one.
const Bureaublad KLEIN_PRIMAIR_LINKS{{QRect(0, 0, 800, 600), QRect(800, 0, 1920, 1080)}, 0};
// Two equal monitors, and the same with the right one primary.
const Bureaublad GELIJK_LINKS{{QRect(0, 0, 1000, 1000), QRect(1000, 0, 1000, 1000)}, 0};
const Bureaublad GELIJK_RECHTS{{QRect(0, 0, 1000, 1000), QRect(1000, 0, 1000, 1000)}, 1};
// What is left after unplugging a monitor.
const Bureaublad ALLEEN_LINKS{{QRect(0, 0, 1920, 1080)}, 0};
const Bureaublad ALLEEN_RECHTS_VAN_PRIMAIR_NIET_LINKSBOVEN{{QRect(1280, 0, 1920, 1080)}, 0};
const Bureaublad GEEN{{}, 0};

bool wholly_on_a_monitor(const Bureaublad& b, const QRect& r) {
  return std::any_of(b.monitoren.begin(), b.monitoren.end(),
                     [&r](const QRect& m) { return m.contains(r); });
}

// ---- the floating window's first place ------------------------------------------

struct OverlayGeval {
  const char* naam;
  const Bureaublad* bureaublad;
  QSize venster;
  long long positie_x, positie_y;
  QPoint verwacht;
};

TEST(Plaatsing, FloatingWindowFromSavedOrDefaultPlace) {
  const std::vector<OverlayGeval> gevallen = {
      // default place: 10 from the primary monitor's right edge, 52 above its bottom
      {"default, one monitor", &EEN, VENSTER, -1, -1, {640, 523}},
      {"default, primary on the left", &NAAST_PRIMAIR_LINKS, VENSTER, -1, -1, {1760, 1003}},
      {"default, primary on the right (lower)", &NAAST_PRIMAIR_RECHTS, VENSTER, -1, -1, {3040, 947}},
      {"default, primary not at the top left", &PRIMAIR_NIET_LINKSBOVEN, VENSTER, -1, -1, {3040, 1003}},
      {"default, stacked", &BOVEN_ELKAAR, VENSTER, -1, -1, {1760, 1003}},
      {"default, window wider than the primary: at its left edge, not the desktop's",
       &NAAST_PRIMAIR_RECHTS, {1400, 25}, -1, -1, {1920, 947}},
      {"default, window wider than the only monitor", &EEN, {900, 25}, -1, -1, {0, 523}},
      {"default, window reaching further onto the neighbour than onto the small primary",
       &KLEIN_PRIMAIR_LINKS, {1700, 25}, -1, -1, {0, 523}},
      {"default, no monitor known", &GEEN, VENSTER, -1, -1, {0, 0}},
      // one saved coordinate, one default
      {"x default, y saved", &EEN, VENSTER, -1, 300, {640, 300}},
      {"x saved, y default", &NAAST_PRIMAIR_RECHTS, VENSTER, 2000, -1, {2000, 947}},
      {"x default on the upper monitor, y on the lower: held on the lower", &BOVEN_ELKAAR, VENSTER,
       -1, 1500, {1450, 1500}},
      // saved places wholly on a monitor stay as they are
      {"saved, one monitor", &EEN, VENSTER, 50, 60, {50, 60}},
      {"saved on the second monitor", &NAAST_PRIMAIR_LINKS, VENSTER, 3000, 500, {3000, 500}},
      {"saved on the left monitor of a desktop whose primary is not at the top left",
       &PRIMAIR_NIET_LINKSBOVEN, VENSTER, 100, 1000, {100, 1000}},
      // saved places that do not lie wholly on a monitor
      {"past the bottom right of the only monitor", &EEN, VENSTER, 790, 590, {650, 575}},
      {"far beyond every monitor", &EEN, VENSTER, std::numeric_limits<long long>::max(),
       std::numeric_limits<long long>::max(), {650, 575}},
      {"in the strip below the shorter monitor", &NAAST_PRIMAIR_LINKS, VENSTER, 2000, 1000,
       {2000, 999}},
      {"across the seam, mostly on the right monitor", &NAAST_PRIMAIR_LINKS, VENSTER, 1850, 500,
       {1920, 500}},
      {"across the seam, mostly on the left monitor", &NAAST_PRIMAIR_LINKS, VENSTER, 1800, 500,
       {1770, 500}},
      {"evenly across the seam: the primary", &GELIJK_LINKS, {100, 100}, 950, 300, {900, 300}},
      {"evenly across the seam: the primary, on the right", &GELIJK_RECHTS, {100, 100}, 950, 300,
       {1000, 300}},
      {"above the left monitor that starts lower", &PRIMAIR_NIET_LINKSBOVEN, VENSTER, 100, 20,
       {100, 56}},
      {"beside the narrower lower monitor", &BOVEN_ELKAAR, VENSTER, 100, 1500, {320, 1500}},
      {"in the dead corner of an L, nearer the upper left", &L_VORM, VENSTER, 1000, 1500,
       {1000, 1055}},
      {"in the dead corner of an L, touching the portrait one", &L_VORM, VENSTER, 1800, 1800,
       {1920, 1800}},
      // the monitor it was saved on is gone
      {"right monitor unplugged", &ALLEEN_LINKS, VENSTER, 2500, 300, {1770, 300}},
      {"right monitor unplugged, saved low on it", &ALLEEN_LINKS, VENSTER, 2500, 1060, {1770, 1055}},
      {"left monitor unplugged", &ALLEEN_RECHTS_VAN_PRIMAIR_NIET_LINKSBOVEN, VENSTER, 100, 1000,
       {1280, 1000}},
      {"no monitor known", &GEEN, VENSTER, 50, 60, {0, 0}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const QPoint p = overlay_plek(*g.bureaublad, g.venster, g.positie_x, g.positie_y);
    EXPECT_EQ(p, g.verwacht);
    if (g.venster.width() <= primaire_monitor(*g.bureaublad).width()) {
      EXPECT_TRUE(wholly_on_a_monitor(*g.bureaublad, QRect(p, g.venster)));
    }
  }
}

// On one monitor at the origin the rules are those of the whole screen: each
// direction held between 0 and the screen's size less the window's, the
// default 10 from the right and 52 from the bottom, a window larger than the
// screen at 0.
TEST(Plaatsing, OneMonitorAtTheOriginKeepsTheWholeScreenRules) {
  const auto klem = [](long long v, long long max) { return std::max(0LL, std::min(v, max)); };
  for (const QSize scherm : {QSize(800, 600), QSize(100, 50)}) {
    const Bureaublad b{{QRect(QPoint(0, 0), scherm)}, 0};
    for (const QSize v : {QSize(150, 25), QSize(900, 700)}) {
      for (const long long px : {-1LL, 0LL, 300LL, 700LL, 5000LL}) {
        for (const long long py : {-1LL, 0LL, 300LL, 590LL}) {
          SCOPED_TRACE(testing::Message() << scherm.width() << "x" << scherm.height() << " window "
                                          << v.width() << "x" << v.height() << " at " << px << ","
                                          << py);
          const long long sw = scherm.width(), sh = scherm.height();
          const QPoint verwacht(
              static_cast<int>(px < 0 ? klem(sw - v.width() - 10, sw) : klem(px, sw - v.width())),
              static_cast<int>(py < 0 ? klem(sh - v.height() - 52, sh) : klem(py, sh - v.height())));
          EXPECT_EQ(overlay_plek(b, v, px, py), verwacht);
          if (px >= 0 && py >= 0) {
            EXPECT_EQ(sleep_plek(b, QPoint(px, py), v), verwacht);
          }
        }
      }
    }
  }
}

// ---- dragging -----------------------------------------------------------------------

struct SleepGeval {
  const char* naam;
  const Bureaublad* bureaublad;
  QPoint gewenst;
  QPoint verwacht;
};

TEST(Plaatsing, DraggedWindowFollowsThePointerButStaysOnOneMonitor) {
  const std::vector<SleepGeval> gevallen = {
      {"past the top left of the only monitor", &EEN, {-30, -30}, {0, 0}},
      {"past the bottom right of the only monitor", &EEN, {700, 590}, {650, 575}},
      {"onto the second monitor", &NAAST_PRIMAIR_LINKS, {2500, 300}, {2500, 300}},
      {"over the seam, mostly on the right monitor", &NAAST_PRIMAIR_LINKS, {1900, 500}, {1920, 500}},
      {"over the seam, mostly on the left monitor", &NAAST_PRIMAIR_LINKS, {1780, 500}, {1770, 500}},
      {"over the seam low down: the right monitor ends higher", &NAAST_PRIMAIR_LINKS, {1900, 1060},
       {1770, 1055}},
      {"into the strip below the shorter monitor", &NAAST_PRIMAIR_LINKS, {2500, 1050}, {2500, 999}},
      {"far beyond the desktop's bottom right", &NAAST_PRIMAIR_LINKS, {5000, 5000}, {3050, 999}},
      {"above the left monitor that starts lower", &PRIMAIR_NIET_LINKSBOVEN, {-100, 0}, {0, 56}},
      {"onto the primary, not at the top left", &PRIMAIR_NIET_LINKSBOVEN, {1500, 10}, {1500, 10}},
      {"beside the narrower lower monitor", &BOVEN_ELKAAR, {1700, 1500}, {1450, 1500}},
      {"down from the upper onto the lower monitor", &BOVEN_ELKAAR, {800, 1070}, {800, 1080}},
      {"into the dead corner of an L", &L_VORM, {1000, 1500}, {1000, 1055}},
      {"into the dead corner of an L, by the portrait one", &L_VORM, {1800, 1600}, {1920, 1600}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const QPoint p = sleep_plek(*g.bureaublad, g.gewenst, VENSTER);
    EXPECT_EQ(p, g.verwacht);
    EXPECT_TRUE(wholly_on_a_monitor(*g.bureaublad, QRect(p, VENSTER)));
  }
}

// Wherever the pointer or a saved place asks for it, a window that fits on
// every monitor ends up wholly on one, and so does the panel beside it.
TEST(Plaatsing, EveryPlaceLiesWhollyOnAMonitor) {
  const QSize paneel(360, 400);
  for (const Bureaublad* b : {&EEN, &NAAST_PRIMAIR_LINKS, &NAAST_PRIMAIR_RECHTS,
                              &PRIMAIR_NIET_LINKSBOVEN, &BOVEN_ELKAAR, &L_VORM, &KLEIN_PRIMAIR_LINKS}) {
    QRect omvang;
    for (const QRect& m : b->monitoren) omvang |= m;
    int fouten = 0;
    for (int x = omvang.left() - 500; x <= omvang.right() + 500 && fouten < 5; x += 37) {
      for (int y = omvang.top() - 500; y <= omvang.bottom() + 500 && fouten < 5; y += 29) {
        const QPoint gesleept = sleep_plek(*b, {x, y}, VENSTER);
        const QPoint opgeslagen = overlay_plek(*b, VENSTER, x, y);
        const QPoint popup = popup_plek(*b, QRect(gesleept, VENSTER), paneel);
        for (const QRect& r : {QRect(gesleept, VENSTER), QRect(opgeslagen, VENSTER), QRect(popup, paneel)}) {
          if (!wholly_on_a_monitor(*b, r)) {
            ++fouten;
            ADD_FAILURE() << "asked for " << x << "," << y << ": " << r.x() << "," << r.y() << " "
                          << r.width() << "x" << r.height() << " is not wholly on a monitor";
          }
        }
        // The panel shares the floating window's monitor.
        if (monitor_bij(*b, QRect(popup, paneel)) != monitor_bij(*b, QRect(gesleept, VENSTER))) {
          ++fouten;
          ADD_FAILURE() << "panel on another monitor for " << x << "," << y;
        }
      }
    }
  }
}

// ---- a new text, a new width ------------------------------------------------------

struct TekstGeval {
  const char* naam;
  const Bureaublad* bureaublad;
  QRect huidig;
  QSize nieuw;
  bool standaard_x, standaard_y;
  QPoint verwacht;
};

TEST(Plaatsing, NewTextSizeKeepsTheRightEdgeOrTheLeftEdgeOnTheSameMonitor) {
  const std::vector<TekstGeval> gevallen = {
      {"default place grows to the left", &EEN, {640, 523, 150, 25}, {200, 25}, true, true,
       {590, 523}},
      {"default place shrinks to the right", &EEN, {590, 523, 200, 25}, {100, 25}, true, true,
       {690, 523}},
      {"saved place keeps its left edge", &EEN, {300, 200, 150, 25}, {200, 25}, false, false,
       {300, 200}},
      {"saved place near the right edge is held on the screen", &EEN, {700, 300, 90, 25},
       {150, 25}, false, false, {650, 300}},
      {"wider than the screen", &EEN, {640, 523, 150, 25}, {900, 25}, false, false, {0, 523}},
      {"default place on the primary on the right", &NAAST_PRIMAIR_RECHTS, {3040, 947, 150, 25},
       {200, 30}, true, true, {2990, 942}},
      {"default place on a primary not at the top left", &PRIMAIR_NIET_LINKSBOVEN,
       {3040, 1003, 150, 25}, {100, 25}, true, true, {3090, 1003}},
      {"near the seam it does not grow onto the next monitor", &NAAST_PRIMAIR_LINKS,
       {1850, 500, 60, 25}, {150, 25}, false, false, {1770, 500}},
      {"x default, y saved on the lower of two stacked monitors", &BOVEN_ELKAAR,
       {1450, 1500, 150, 25}, {200, 25}, true, false, {1390, 1500}},
      {"near the bottom of the shorter monitor", &NAAST_PRIMAIR_LINKS, {2500, 999, 150, 25},
       {150, 40}, false, false, {2500, 984}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    const QPoint p = tekst_plek(*g.bureaublad, g.huidig, g.nieuw, g.standaard_x, g.standaard_y);
    EXPECT_EQ(p, g.verwacht);
    EXPECT_EQ(monitor_bij(*g.bureaublad, QRect(p, g.nieuw)), monitor_bij(*g.bureaublad, g.huidig));
  }
}

// ---- the panel ---------------------------------------------------------------------------

struct PopupGeval {
  const char* naam;
  const Bureaublad* bureaublad;
  QRect overlay;
  QSize popup;
  QPoint verwacht;
};

TEST(Plaatsing, PanelBesideTheFloatingWindowOnItsMonitor) {
  const std::vector<PopupGeval> gevallen = {
      // one monitor: the whole screen's rules
      {"above the default place, moved left to fit", &EEN, {640, 523, 150, 25}, {360, 400},
       {440, 119}},
      {"left edges aligned", &EEN, {100, 523, 150, 25}, {360, 400}, {100, 119}},
      {"below when it does not fit above", &EEN, {100, 10, 150, 25}, {360, 400}, {100, 39}},
      {"fits neither above nor below: bottom at the screen's bottom", &EEN, {100, 300, 150, 25},
       {360, 580}, {100, 20}},
      {"taller than the screen: at the top", &EEN, {100, 300, 150, 25}, {360, 700}, {100, 0}},
      {"wider than the screen: at the left", &EEN, {100, 300, 150, 25}, {900, 200}, {0, 96}},
      // on the monitor that holds the floating window
      {"on the second monitor, below", &NAAST_PRIMAIR_LINKS, {2500, 300, 150, 25}, {360, 400},
       {2500, 329}},
      {"at the right edge of the second monitor", &NAAST_PRIMAIR_LINKS, {3050, 999, 150, 25},
       {360, 400}, {2840, 595}},
      {"near the seam it stays on the floating window's monitor", &NAAST_PRIMAIR_LINKS,
       {1760, 1003, 150, 25}, {360, 400}, {1560, 599}},
      {"wider than the right monitor: at its left edge, not over the seam", &NAAST_PRIMAIR_LINKS,
       {1920, 700, 150, 25}, {1400, 400}, {1920, 296}},
      {"does not fit above within the lower-starting monitor", &PRIMAIR_NIET_LINKSBOVEN,
       {100, 420, 150, 25}, {360, 400}, {100, 449}},
      {"fits nowhere on the lower-starting monitor", &PRIMAIR_NIET_LINKSBOVEN, {100, 500, 150, 25},
       {360, 1000}, {100, 80}},
      {"taller than the lower-starting monitor: at its top", &PRIMAIR_NIET_LINKSBOVEN,
       {100, 500, 150, 25}, {360, 1100}, {100, 56}},
      {"on the lower of two stacked monitors it does not reach the upper", &BOVEN_ELKAAR,
       {400, 1200, 150, 25}, {360, 400}, {400, 1229}},
      {"on the default place of the primary on the right", &NAAST_PRIMAIR_RECHTS,
       {3040, 947, 150, 25}, {360, 400}, {2840, 543}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    EXPECT_EQ(popup_plek(*g.bureaublad, g.overlay, g.popup), g.verwacht);
  }
}

}  // namespace
