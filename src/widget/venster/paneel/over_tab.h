#pragma once
// The about tab: the program's name and version, the dedication, the maker,
// and two links (the source-code page, and the maker on WhatsApp).
#include <QFrame>

#include <string>

class QLabel;
class QVBoxLayout;

namespace tervalo {

// Filled once, at construction; the links open in the user's browser
// (xdg-open in the user's own environment, else QDesktopServices::openUrl).
//
// Object names for tests, top to bottom: "over_titel", "over_versie",
// "over_lijn1", "over_toewijding1" … "over_toewijding3", "over_lijn2",
// "over_door", "over_maker", "over_bron_kop", "over_bron_link",
// "over_app_kop", "over_app_link", "over_lijn3", "over_licentie".
class OverTab : public QFrame {
  Q_OBJECT

 public:
  // The tab's own texts; the build's by default.
  struct Gegevens {
    std::string maker;
    std::string bron;    // the source-code page's address
    std::string nummer;  // the contact number in national notation (digits, blanks or dashes between)
    std::string land;    // its country code
    static Gegevens van_build();
  };

  explicit OverTab(QWidget* ouder = nullptr, const Gegevens& gegevens = Gegevens::van_build());

 private:
  void vul_over_tab(const Gegevens& g);
  QLabel* tekst(const QString& t, const char* kleur, const QFont& f, int boven, int onder, const char* naam);
  void scheiding(int ruimte, const char* naam);
  void toewijding(const QString& t, const char* naam);
  void link(const QString& t, const std::string& adres, const char* kleur, const char* actief, int punten,
            const char* naam);

  QVBoxLayout* lay_ = nullptr;
};

}  // namespace tervalo
