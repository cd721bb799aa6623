/*
 * Builds the rows, entries and buttons of a settings form, sized in character widths and coloured
 * by the caller. Rows, entries and buttons start without a parent, so whoever asks for one must
 * put it in a layout, usually through plaats, before anything owns it. An entry row joins a label
 * and an entry whose widths both come from tekens_breed, and every entry carries a filter that
 * handles its clicks.
 */
#include "venster/paneel/instellingen_opbouw.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

#include "kern/json_text.h"
#include "venster/label.h"
#include "venster/theme.h"

namespace tervalo::instellingen {
namespace {

// Gives an entry the keyboard focus when it is clicked. The popup bypasses the
// window manager, so nobody else activates its window: without this, keys go
// to whatever window had the focus before.
class KlikGeeftFocus : public QObject {
 public:
  // The entry is the filter's parent, so both go together and invoer_ can't outlive its widget.
  explicit KlikGeeftFocus(QLineEdit* invoer) : QObject(invoer), invoer_(invoer) {
    invoer->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (obj == invoer_ && ev->type() == QEvent::MouseButtonPress) {
      QWidget* venster = invoer_->window();
      // The window is activated first: focus set in an inactive window takes effect only once that
      // window becomes active.
      if (venster && !venster->isActiveWindow()) venster->activateWindow();
      if (!invoer_->hasFocus()) invoer_->setFocus(Qt::MouseFocusReason);
    }
    // The press is passed on, so the entry still places its cursor where the click fell.
    return QObject::eventFilter(obj, ev);
  }

 private:
  QLineEdit* invoer_;
};

}  // namespace

QWidget* plaats(QBoxLayout* lay, QWidget* w, int boven, int onder, bool volle_breedte, int links) {
  auto* houder = new QWidget;
  auto* h = new QHBoxLayout(houder);
  h->setContentsMargins(links, boven, 0, onder);
  h->setSpacing(0);
  if (volle_breedte) {
    h->addWidget(w, 1);
  } else {
    // Natural width at the left; the stretch after it takes the rest of the row.
    h->addWidget(w, 0, Qt::AlignLeft);
    h->addStretch(1);
  }
  lay->addWidget(houder);
  return houder;
}

// Measured on the digit 0: in a proportional font, n wider letters need more room than this.
int tekens_breed(int n, int punten) {
  return n * QFontMetrics(theme::font(punten)).horizontalAdvance(QLatin1Char('0'));
}

QLabel* maak_label(const QString& tekst, const char* kleur, const char* grond, int punten, bool vet) {
  return tekst_label(nullptr, tekst, theme::font(punten, vet),
                     QStringLiteral("QLabel { color: %1; background: %2; border: 0px; padding: 0px; }")
                         .arg(QLatin1String(kleur), QLatin1String(grond)));
}

// The qualification matters: a bare zet_omgebroken would find this function and call itself
// without end.
void zet_omgebroken(QLabel* l, const QString& tekst, int breedte) { tervalo::zet_omgebroken(l, tekst, breedte); }

QLineEdit* maak_invoer(const QString& tekst, int tekens) {
  auto* e = new QLineEdit;
  e->setFont(theme::font(9));
  e->setStyleSheet(theme::stijl_invoer());
  e->setText(tekst);
  // A text longer than the entry shows its beginning, not its end.
  e->setCursorPosition(0);
  // The characters plus the 1-pixel ring and the entry's own text margins.
  e->setFixedWidth(tekens_breed(tekens, 9) + 2 * 1 + 4);
  // Not a leak: the filter's constructor makes it a child of the entry.
  new KlikGeeftFocus(e);
  return e;
}

InvoerRij maak_invoer_rij(const QString& tekst, const QString& waarde, int tekens, const char* grond) {
  auto* rij = new QWidget;
  auto* h = new QHBoxLayout(rij);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  QLabel* l = maak_label(tekst, theme::C_WIT, grond, 9);
  l->setFixedWidth(tekens_breed(14, 9));
  h->addWidget(l);
  QLineEdit* e = maak_invoer(waarde, tekens);
  h->addWidget(e);
  return {rij, h, e};
}

QPushButton* maak_knop(const QString& tekst, const char* kleur, const char* grond, const char* actief,
                       int punten, bool vet, int pad_x, int pad_y) {
  auto* b = new QPushButton(tekst);
  b->setFlat(true);
  b->setFont(theme::font(punten, vet));
  b->setCursor(theme::cursor_hand());
  // The first arg call fills %1 to %3, the later ones %4 to %7 in order; pad_y goes before pad_x
  // because a style sheet names vertical padding first. With pad_x 8 and pad_y 3 this gives
  // "padding: 3px 8px".
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 0px; padding: %4px %5px;"
                                  " font-family: 'DejaVu Sans'; font-size: %6pt; font-weight: %7; }"
                                  " QPushButton:hover, QPushButton:pressed { background: %3; }")
                       .arg(QLatin1String(kleur), QLatin1String(grond), QLatin1String(actief))
                       .arg(pad_y)
                       .arg(pad_x)
                       .arg(punten)
                       .arg(vet ? QStringLiteral("bold") : QStringLiteral("normal")));
  return b;
}

std::string waarde_tekst(const Json& c, const char* key, const std::string& anders) {
  if (!c.is_object()) return anders;
  const auto it = c.find(key);
  if (it == c.end()) return anders;
  // A key that is present but has no text form gives an empty string, not `anders`.
  return als_tekst(*it).value_or("");
}

}  // namespace tervalo::instellingen
