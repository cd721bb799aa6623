#pragma once
// The one colour scheme, type face and pointer shapes of every window.
#include <QColor>
#include <QCursor>
#include <QFont>
#include <QString>

namespace tervalo::theme {

inline constexpr const char* C_BG = "#0D1611";
inline constexpr const char* C_BG2 = "#121F17";
inline constexpr const char* C_GOUD = "#D4AF37";
inline constexpr const char* C_GRIJS = "#4A5E4A";
inline constexpr const char* C_WIT = "#C8D8C8";
inline constexpr const char* C_RAND = "#2A3E2A";
inline constexpr const char* C_HOVER = "#1A2E1A";
inline constexpr const char* C_GROEN = "#A0C070";

// Fixed colours used by one or two windows.
inline constexpr const char* C_INVOER = "#1A2A1A";      // input fields, mosque list, indicators
inline constexpr const char* C_PANEEL = "#0F1C14";      // the two method panels
inline constexpr const char* C_ROOD = "#E05050";        // close mark / quit button under the pointer
inline constexpr const char* C_JUMUA = "#9090E0";      // Jumu'ah row
inline constexpr const char* C_OPSLAAN_ACTIEF = "#C09A20";
inline constexpr const char* C_LINK_CODE = "#70A0E0";
inline constexpr const char* C_LINK_CODE_ACTIEF = "#90C0FF";
inline constexpr const char* C_LINK_APP = "#70E070";
inline constexpr const char* C_LINK_APP_ACTIEF = "#90FF90";

inline constexpr const char* LETTERTYPE = "DejaVu Sans";

// DejaVu Sans at `punten` points.
inline QFont font(int punten, bool vet = false, bool onderstreept = false) {
  QFont f(QString::fromLatin1(LETTERTYPE));
  f.setPointSize(punten);
  f.setBold(vet);
  f.setUnderline(onderstreept);
  return f;
}

inline QCursor cursor_verplaats() { return QCursor(Qt::SizeAllCursor); }
inline QCursor cursor_hand() { return QCursor(Qt::PointingHandCursor); }

// Input field: ground #1A2A1A, text and cursor C_WIT, flat, 1-px ring C_RAND / C_GOUD with focus.
inline QString stijl_invoer() {
  return QStringLiteral(
             "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 0px;"
             " selection-background-color: %4; selection-color: %5; font-family: 'DejaVu Sans'; font-size: 9pt; }"
             " QLineEdit:focus { border: 1px solid %4; }")
      .arg(C_INVOER, C_WIT, C_RAND, C_GOUD, C_BG);
}

// Check and radio buttons: ground C_BG2, text C_WIT, indicator fill #1A2A1A;
// text C_GOUD under the pointer or pressed. The indicator is 14 px outside in
// both states (a 1-px C_RAND ring round 12 px, or a 3-px #1A2A1A ring round a
// gold 8 px when checked), so checking never shifts the text; radio
// indicators are round.
inline QString stijl_keuze(const char* soort /* "QCheckBox" or "QRadioButton" */) {
  const QString naam = QString::fromLatin1(soort);
  const QString rond =
      naam == QLatin1String("QRadioButton") ? QStringLiteral(" border-radius: 7px;") : QString();
  return QStringLiteral(
             "%1 { background: %2; color: %3; font-family: 'DejaVu Sans'; font-size: 9pt; }"
             " %1:hover, %1:pressed { background: %2; color: %4; }"
             " %1::indicator { width: 12px; height: 12px; background: %5; border: 1px solid %6;%7 }"
             " %1::indicator:checked { width: 8px; height: 8px; background: %4;"
             " border: 3px solid %5;%7 }")
      .arg(naam, C_BG2, C_WIT, C_GOUD, C_INVOER, C_RAND, rond);
}

}  // namespace tervalo::theme
