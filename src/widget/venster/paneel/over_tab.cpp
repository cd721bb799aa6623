#include "venster/paneel/over_tab.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <string>

#include "build_config.h"
#include "toestand/omgeving.h"
#include "toestand/state.h"
#include "versie.h"
#include "venster/label.h"
#include "venster/paneel/klikbaar.h"
#include "venster/theme.h"

namespace tervalo {

namespace {

using namespace theme;

std::string alleen_cijfers(const std::string& s) {
  std::string uit;
  for (unsigned char c : s)
    if (std::isdigit(c)) uit.push_back(static_cast<char>(c));
  return uit;
}

// The address as the link shows it: "https://tervalo.app/broncode" -> "tervalo.app/broncode".
std::string adres_zonder_schema(const std::string& url) {
  const auto pos = url.find("://");
  return pos == std::string::npos ? url : url.substr(pos + 3);
}

// National notation with blanks between the groups: "0612345678" -> "06 1234 5678".
std::string nummer_nationaal(const std::string& nummer) {
  const std::string d = alleen_cijfers(nummer);
  // Mobile numbers: 06 1234 5678. Others: the area code (three digits, as
  // 010 or 020), then the rest in groups of four, or three and four.
  const size_t kop = (d.rfind("06", 0) == 0) ? 2 : std::min<size_t>(3, d.size());
  std::string uit = d.substr(0, kop);
  const std::string rest = d.substr(kop);
  // Each group appended in place: a blank, then its digits.
  const auto groep = [&uit, &rest](size_t van, size_t lengte) {
    uit.push_back(' ');
    uit.append(rest, van, lengte);
  };
  if (rest.size() == 7) {
    groep(0, 3);
    groep(3, 4);
    return uit;
  }
  for (size_t i = 0; i < rest.size(); i += 4) groep(i, 4);
  return uit;
}

// WhatsApp's chat address, the number in international form: "31", "0612345678"
// -> "https://wa.me/31612345678".
std::string chat_adres(const std::string& land, const std::string& nummer) {
  std::string d = alleen_cijfers(nummer);
  if (!d.empty() && d.front() == '0') d.erase(0, 1);
  return "https://wa.me/" + alleen_cijfers(land) + d;
}

QString kleuren(const char* tekst) {
  return QStringLiteral("color: %1; background: %2;").arg(QLatin1String(tekst), QLatin1String(C_BG2));
}

// Through xdg-open in the user's own environment, so the browser does not
// inherit what the program set for its own Qt; without xdg-open, Qt's own way
// (which looks at $BROWSER and the desktop). The outcome is not looked at:
// without a browser nothing happens.
void open_in_browser(const QString& adres) {
  const QString xdg_open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!xdg_open.isEmpty() && start_los(xdg_open, {adres})) return;
  QDesktopServices::openUrl(QUrl(adres));
}

}  // namespace

OverTab::Gegevens OverTab::Gegevens::van_build() {
  return {build::MAKER, build::SOURCE_URL, build::CONTACT_NUMBER, build::CONTACT_COUNTRY};
}

OverTab::OverTab(QWidget* ouder, const Gegevens& gegevens) : QFrame(ouder) { vul_over_tab(gegevens); }

void OverTab::vul_over_tab(const Gegevens& g) {
  lay_ = new QVBoxLayout(this);
  lay_->setContentsMargins(0, 0, 0, 0);
  lay_->setSpacing(0);

  tekst(QStringLiteral("🕌 Tervalo Widget"), C_GOUD, theme::font(13, true), 4, 2, "over_titel");
  tekst(QStringLiteral("Versie %1  (Linux)").arg(QLatin1String(VERSION)), C_GRIJS, theme::font(9), 0, 10,
        "over_versie");
  scheiding(4, "over_lijn1");
  toewijding(QStringLiteral("Alle lof en dank komt toe aan Allah \u0EDE."), "over_toewijding1");
  toewijding(QStringLiteral("Dit project is vergemakkelijkt door Allah"), "over_toewijding2");
  toewijding(QStringLiteral("en is volledig afhankelijk van Zijn zegen."), "over_toewijding3");
  scheiding(8, "over_lijn2");
  tekst(QStringLiteral("Ontwikkeld door"), C_GRIJS, theme::font(8), 0, 0, "over_door");
  tekst(QString::fromStdString(g.maker), C_GOUD, theme::font(10, true), 0, 8, "over_maker");
  tekst(QStringLiteral("📥 Download / broncode:"), C_GRIJS, theme::font(8), 0, 0, "over_bron_kop");
  link(QString::fromStdString(adres_zonder_schema(g.bron)), g.bron, C_LINK_CODE, C_LINK_CODE_ACTIEF, 8,
       "over_bron_link");
  tekst(QStringLiteral("📱 Vragen? App ons via WhatsApp:"), C_GRIJS, theme::font(8), 0, 0, "over_app_kop");
  link(QString::fromStdString(nummer_nationaal(g.nummer)), chat_adres(g.land, g.nummer), C_LINK_APP,
       C_LINK_APP_ACTIEF, 9, "over_app_link");
  scheiding(6, "over_lijn3");
  tekst(QStringLiteral("Open source  •  MIT-licentie"), C_GRIJS, theme::font(8), 0, 0, "over_licentie");
}

QLabel* OverTab::tekst(const QString& t, const char* kleur, const QFont& f, int boven, int onder,
                       const char* naam) {
  QLabel* l = tekst_label(this, t, f, kleuren(kleur), naam);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (boven) lay_->addSpacing(boven);
  lay_->addWidget(l);
  if (onder) lay_->addSpacing(onder);
  return l;
}

void OverTab::scheiding(int ruimte, const char* naam) {
  auto* lijn = new QFrame(this);
  lijn->setObjectName(QLatin1String(naam));
  lijn->setFrameShape(QFrame::NoFrame);
  lijn->setFixedHeight(1);
  lijn->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(C_RAND)));
  lay_->addSpacing(ruimte);
  lay_->addWidget(lijn);
  lay_->addSpacing(ruimte);
}

void OverTab::toewijding(const QString& t, const char* naam) {
  QLabel* l = tekst(t, C_WIT, theme::font(9), 0, 0, naam);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  zet_omgebroken(l, t, 300);
  lay_->setAlignment(l, Qt::AlignLeft);
}

void OverTab::link(const QString& t, const std::string& adres, const char* kleur, const char* actief,
                   int punten, const char* naam) {
  QLabel* l = tekst(t, kleur, theme::font(punten, false, true), 0, 6, naam);
  l->setCursor(cursor_hand());
  // Only the text itself reacts to the pointer, not the rest of the line.
  lay_->setAlignment(l, Qt::AlignLeft);
  klik::maak_klikbaar(
      l,
      [adres] { open_in_browser(QString::fromStdString(adres)); },
      [l, actief] { l->setStyleSheet(kleuren(actief)); }, [l, kleur] { l->setStyleSheet(kleuren(kleur)); });
}

}  // namespace tervalo
