#pragma once
// The one way windows make a text label: always plain text, since much of
// what they show (a city, a mosque's name, a service's time text) comes from
// outside and must never be taken as markup.
#include <QFont>
#include <QLabel>
#include <QString>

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

}  // namespace tervalo
