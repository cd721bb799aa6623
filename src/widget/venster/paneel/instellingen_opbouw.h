#pragma once
// Building blocks shared by the settings tab and its method section: placing
// a row with space around it, labels, entries, flat buttons, and the text
// form of a setting's value.
#include <QString>

#include <string>

#include "toestand/state.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tervalo::instellingen {

// Puts w at the bottom of `lay` inside a holder of its own, with `boven`
// pixels of space above it, `onder` below and `links` before it. Full width,
// or at the left in its natural width. Hiding the holder hides the element
// together with its space. Gives the holder back.
QWidget* plaats(QBoxLayout* lay, QWidget* w, int boven, int onder, bool volle_breedte, int links = 0);

// Width of n characters ("0") of DejaVu Sans at `punten` points.
int tekens_breed(int n, int punten);

// A plain-text label (never rich text, whatever it is given).
QLabel* maak_label(const QString& tekst, const char* kleur, const char* grond, int punten,
                   bool vet = false);
// Sets a label's text wrapped at `breedte` pixels: the label is as wide as
// its text on one line, never wider than `breedte`, and as tall as its
// wrapped text (tervalo::zet_omgebroken).
void zet_omgebroken(QLabel* l, const QString& tekst, int breedte);

// A one-line entry `tekens` characters wide in the input-field style; a click
// on it gives it the keyboard focus, also in a window the window manager does
// not manage.
QLineEdit* maak_invoer(const QString& tekst, int tekens);
// A row of a label 14 characters wide on `grond` and, directly after it, an
// entry `tekens` characters wide. The caller adds what follows the entry
// (a button, a note) and the closing stretch to `lay`.
struct InvoerRij {
  QWidget* rij;
  QHBoxLayout* lay;
  QLineEdit* invoer;
};
InvoerRij maak_invoer_rij(const QString& tekst, const QString& waarde, int tekens, const char* grond);

// A flat button with the pointing hand; `actief` is the face while the
// pointer is over it or it is pressed.
QPushButton* maak_knop(const QString& tekst, const char* kleur, const char* grond, const char* actief,
                       int punten, bool vet, int pad_x, int pad_y);

// Setting `key` of record c as the text of an entry: a text as it is, a whole
// number in decimal, a fraction in its shortest form (52.0), true/false, null
// empty; `anders` when c has no such key.
std::string waarde_tekst(const Json& c, const char* key, const std::string& anders = "");

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& t) { return t.toStdString(); }

}  // namespace tervalo::instellingen
