#include "venster/plaatsing.h"

#include <algorithm>

namespace tervalo {
namespace {

constexpr long long MARGE_RECHTS = 10;  // default place: gap to the monitor's right edge
constexpr long long MARGE_ONDER = 52;   // default place: room for a panel bar
constexpr long long TUSSENRUIMTE = 4;   // between the floating window and the panel
// Saved coordinates come from a hand-editable file: any whole number. Far
// beyond every monitor (X coordinates have 16 bits) is as good as infinitely
// far, and keeps sums and squares within range.
constexpr long long VER_WEG = 1LL << 30;
// Gaps between rectangles of int coordinates are held below this, so that the
// sum of two squares cannot overflow.
constexpr long long MAX_GAT = (1LL << 31) - 1;

// A rectangle in wide numbers, so that sums of far-off places cannot overflow.
struct Vlak {
  long long x, y, w, h;
};

Vlak vlak(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// v held between 0 and max: first the smaller of the two, then 0 if negative.
long long klem(long long v, long long max) {
  const long long r = std::min(v, max);
  return r < 0 ? 0 : r;
}

// A window edge at v (length n) held on a monitor from `begin` (length m).
long long binnen(long long v, long long n, long long begin, long long m) {
  return begin + klem(v - begin, m - n);
}

// Gap between [a, a + n) and [b, b + m) along one direction; 0 when they touch or overlap.
long long gat(long long a, long long n, long long b, long long m) {
  return std::min(MAX_GAT, std::max({0LL, b - (a + n), a - (b + m)}));
}

long long overlap(long long a, long long n, long long b, long long m) {
  return std::max(0LL, std::min(a + n, b + m) - std::max(a, b));
}

std::vector<QRect> monitoren_van(const Bureaublad& b) {
  if (b.monitoren.empty()) return {QRect(0, 0, 0, 0)};
  return b.monitoren;
}

std::size_t primaire_index(const Bureaublad& b) {
  return b.primair < b.monitoren.size() ? b.primair : 0;
}

QRect dichtstbij(const Bureaublad& b, const Vlak& v) {
  const std::vector<QRect> ms = monitoren_van(b);
  const std::size_t primair = primaire_index(b);
  std::size_t beste = 0;
  long long beste_afstand = 0, beste_overlap = 0;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const Vlak m = vlak(ms[i]);
    const long long dx = gat(v.x, v.w, m.x, m.w);
    const long long dy = gat(v.y, v.h, m.y, m.h);
    const long long afstand = dx * dx + dy * dy;  // squared: only compared
    const long long gedeeld = overlap(v.x, v.w, m.x, m.w) * overlap(v.y, v.h, m.y, m.h);
    bool beter;
    if (i == 0)
      beter = true;
    else if (afstand != beste_afstand)
      beter = afstand < beste_afstand;
    else if (gedeeld != beste_overlap)
      beter = gedeeld > beste_overlap;
    else
      beter = i == primair;
    if (beter) {
      beste = i;
      beste_afstand = afstand;
      beste_overlap = gedeeld;
    }
  }
  return ms[beste];
}

QPoint op_monitor(const QRect& monitor, const Vlak& v) {
  const Vlak m = vlak(monitor);
  return QPoint(static_cast<int>(binnen(v.x, v.w, m.x, m.w)),
                static_cast<int>(binnen(v.y, v.h, m.y, m.h)));
}

long long standaard_links(const Vlak& m, long long w) { return m.x + klem(m.w - w - MARGE_RECHTS, m.w); }
long long standaard_boven(const Vlak& m, long long h) { return m.y + klem(m.h - h - MARGE_ONDER, m.h); }

}  // namespace

QRect primaire_monitor(const Bureaublad& b) { return monitoren_van(b)[primaire_index(b)]; }

QRect monitor_bij(const Bureaublad& b, const QRect& venster) { return dichtstbij(b, vlak(venster)); }

QPoint op_een_monitor(const Bureaublad& b, const QRect& venster) {
  const Vlak v = vlak(venster);
  return op_monitor(dichtstbij(b, v), v);
}

QPoint standaard_plek(const Bureaublad& b, QSize venster) {
  const Vlak m = vlak(primaire_monitor(b));
  return QPoint(static_cast<int>(standaard_links(m, venster.width())),
                static_cast<int>(standaard_boven(m, venster.height())));
}

QPoint overlay_plek(const Bureaublad& b, QSize venster, long long positie_x, long long positie_y) {
  const QPoint standaard = standaard_plek(b, venster);
  // The default place belongs to the primary monitor, also when the window is
  // larger than that monitor and so reaches onto a neighbour.
  if (positie_x < 0 && positie_y < 0) return standaard;
  const Vlak v{positie_x < 0 ? standaard.x() : std::min(positie_x, VER_WEG),
               positie_y < 0 ? standaard.y() : std::min(positie_y, VER_WEG), venster.width(),
               venster.height()};
  return op_monitor(dichtstbij(b, v), v);
}

QPoint sleep_plek(const Bureaublad& b, QPoint gewenst, QSize venster) {
  return op_een_monitor(b, QRect(gewenst, venster));
}

QPoint tekst_plek(const Bureaublad& b, const QRect& huidig, QSize nieuw, bool standaard_x,
                  bool standaard_y) {
  const Vlak m = vlak(monitor_bij(b, huidig));
  const long long w = nieuw.width(), h = nieuw.height();
  const long long x = standaard_x ? standaard_links(m, w) : binnen(huidig.x(), w, m.x, m.w);
  const long long y = standaard_y ? standaard_boven(m, h) : binnen(huidig.y(), h, m.y, m.h);
  return QPoint(static_cast<int>(x), static_cast<int>(y));
}

QPoint popup_plek(const Bureaublad& b, const QRect& overlay, QSize popup) {
  const Vlak m = vlak(monitor_bij(b, overlay));
  const long long pw = popup.width(), ph = popup.height();
  const long long px = binnen(overlay.x(), pw, m.x, m.w);
  long long py = static_cast<long long>(overlay.y()) - ph - TUSSENRUIMTE;
  if (py < m.y) py = static_cast<long long>(overlay.y()) + overlay.height() + TUSSENRUIMTE;
  py = binnen(py, ph, m.y, m.h);
  return QPoint(static_cast<int>(px), static_cast<int>(py));
}

}  // namespace tervalo
