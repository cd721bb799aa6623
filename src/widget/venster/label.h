#pragma once
// The one way windows make a text label: always plain text, since much of
// what they show (a city, a mosque's name, a service's time text) comes from
// outside and must never be taken as markup.
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMargins>
#include <QString>

#include <algorithm>

namespace tervalo {

inline QLabel* tekst_label(QWidget* ouder, const QString& tekst, const QFont& font, const QString& stijlblad,
                           const char* naam = nullptr) {
  auto* l = new QLabel(ouder);
  if (naam) l->setObjectName(QLatin1String(naam));
  l->setTextFormat(Qt::PlainText);
  l->setText(tekst);
  l->setFont(font);
  l->setStyleSheet(stijlblad);
  return l;
}

// Sets a label's text wrapped at `breedte` pixels: the label is as wide as
// its text on one line, never wider than `breedte`, and exactly as tall as its
// text at that width. (A wrapping label's own size hint is worked out for a
// narrower trial width and comes out too tall, which would stretch whatever
// shares the window with it.)
inline void zet_omgebroken(QLabel* l, const QString& tekst, int breedte) {
  l->setWordWrap(true);
  l->setText(tekst);
  l->ensurePolished();
  const QMargins m = l->contentsMargins();
  int nodig = 0;
  for (const QString& regel : tekst.split(QLatin1Char('\n')))
    nodig = std::max(nodig, l->fontMetrics().horizontalAdvance(regel));
  const int w = std::min(breedte, nodig + m.left() + m.right() + 2);
  l->setFixedWidth(w);
  // An empty label has no height for a width: it keeps its own size hint.
  const int h = l->heightForWidth(w);
  if (h >= 0) {
    l->setFixedHeight(h);
  } else {
    l->setMinimumHeight(0);
    l->setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

}  // namespace tervalo
