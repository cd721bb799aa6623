#include "venster/paneel/tijden_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "toestand/state.h"
#include "toestand/config.h"
#include "kern/instellingen.h"
#include "kern/klok.h"
#include "ophalen/dagrooster.h"
#include "kern/gebeden.h"
#include "kern/bronnen.h"
#include "venster/label.h"
#include "venster/qt_app.h"
#include "venster/theme.h"

namespace tervalo {

namespace {

using namespace theme;

struct RijStijl {
  const char* tekst;
  const char* grond;
  const char* teken;
  bool vet;
  const char* naam;  // the row's state, kept as a property for inspection
};

const RijStijl VOLGENDE{C_GOUD, C_HOVER, "▶", true, "volgende"};
const RijStijl JUMUA{C_JUMUA, C_BG2, "🕌", false, "jumua"};
const RijStijl VOORBIJ{C_GRIJS, C_BG2, "✓", false, "voorbij"};
const RijStijl KOMEND{C_WIT, C_BG2, " ", false, "komend"};

QString kleuren(const char* tekst, const char* grond) {
  return QStringLiteral("color: %1; background: %2;").arg(QLatin1String(tekst), QLatin1String(grond));
}


// Width of n characters of the label's font (the width of the digit 0).
int tekens_breed(const QLabel* l, int n) {
  return n * l->fontMetrics().horizontalAdvance(QLatin1Char('0')) + l->contentsMargins().left() +
         l->contentsMargins().right();
}

// The rows in the order they are shown: the day's times (VOLGORDE), the Friday
// prayer right after dhuhr.
constexpr std::array<const char*, AANTAL_TIJDEN + 1> RIJ_VOLGORDE = [] {
  std::array<const char*, AANTAL_TIJDEN + 1> uit{};
  std::size_t n = 0;
  for (const TijdSoort& s : TIJD_SOORTEN) {
    uit[n++] = s.key;
    if (s.tijd == Tijd::dhuhr) uit[n++] = "jummah";
  }
  return uit;
}();

}  // namespace

TijdenTab::TijdenTab(QWidget* ouder) : QFrame(ouder) {
  maak_rijen();
  vul_tijden_tab();
  if (Dagrooster* rooster = dagrooster())
    connect(rooster, &Dagrooster::gewijzigd, this,
            [this] { veilig("het tonen van de nieuwe tijden", [this] { vul_tijden_tab(); }); });
}

// The header and one row per prayer, made once; vul_tijden_tab fills them and
// shows the rows of the moment. A hidden row takes no space, nor its spacing.
void TijdenTab::maak_rijen() {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 1);
  lay->setSpacing(2);
  kop_ = tekst_label(this, QString(), theme::font(8), kleuren(C_GRIJS, C_BG2), "kop");
  kop_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  lay->addWidget(kop_, 0, Qt::AlignLeft);
  lay->addSpacing(3);
  for (std::size_t i = 0; i < RIJ_VOLGORDE.size(); ++i) {
    const std::string key = RIJ_VOLGORDE[i];
    Rij& r = rijen_[i];
    r.key = RIJ_VOLGORDE[i];
    r.rij = new QFrame(this);
    r.rij->setObjectName(QString::fromStdString("rij_" + key));
    r.rij->setFrameShape(QFrame::NoFrame);
    auto* rij_lay = new QHBoxLayout(r.rij);
    rij_lay->setContentsMargins(8, 2, 8, 2);
    rij_lay->setSpacing(0);
    r.teken = tekst_label(r.rij, QString(), theme::font(9), QString(), "teken");
    r.teken->setAlignment(Qt::AlignCenter);
    r.teken->setMinimumWidth(tekens_breed(r.teken, 2));
    rij_lay->addWidget(r.teken);
    r.naam = tekst_label(r.rij, QString::fromStdString(label_voor(key)), theme::font(10), QString(), "naam");
    r.naam->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rij_lay->addWidget(r.naam);
    r.tijd = tekst_label(r.rij, QString(), theme::font(10), QString(), "tijd");
    rij_lay->addWidget(r.tijd);
    rij_lay->addStretch(1);
    r.rest = tekst_label(r.rij, QString(), theme::font(9), QString(), "rest");
    rij_lay->addWidget(r.rest);
    lay->addWidget(r.rij);
    r.rij->hide();
  }
}

void TijdenTab::vul_tijden_tab() {
  // One reading of the clock, the schedule and the settings for the whole fill.
  const Moment nu = nu_lokaal();
  const Datum vandaag_ = datum_van(nu);
  const TijdenPtr tijden = tijden_nu();
  const Json c = cfg_kopie();
  const std::string methode = lees(c, instelling::METHODE);
  const std::string moskee_naam = lees(c, instelling::MOSKEE_NAAM);
  // The header names only a city the record holds, never the default's.
  const std::string stad = cfg_tekst(c, sleutel::STAD);
  const std::string jummah = lees(c, instelling::JUMMAH);

  const std::optional<VolgendGebed> volgend = volgend_gebed_op(nu, *tijden, jummah);
  const std::string volgende_key = volgend ? volgend->key : std::string();

  // The header: the mosque under "mawaqit" when one is named, else the city.
  // A long place or mosque name wraps instead of widening the panel.
  const std::string kop = (met_moskee(methode) && !moskee_naam.empty()) ? moskee_naam : stad;
  zet_omgebroken(kop_, QStringLiteral("Vandaag — ") + QString::fromStdString(kop), 300);

  // The moments of the schedule's keys come with the day roll-over that
  // volgend_gebed uses, so both date every row alike.
  std::map<std::string, Moment> momenten;
  for (const auto& [key, moment] : dag_momenten(*tijden, vandaag_)) momenten.emplace(key, moment);
  std::optional<Moment> jumua_moment;
  if (weekdag(vandaag_) == 4 && !jummah.empty()) jumua_moment = als_dt(jummah, vandaag_);

  for (Rij& r : rijen_) {
    const std::string key = r.key;
    std::string tekst;
    Moment moment;
    if (key == "jummah") {
      if (!jumua_moment) {
        r.rij->hide();
        continue;
      }
      tekst = jummah;
      moment = *jumua_moment;
    } else {
      auto it = momenten.find(key);
      if (it == momenten.end()) {  // missing or not a time
        r.rij->hide();
        continue;
      }
      tekst = tijden->at(key);
      moment = it->second;
    }

    const bool is_volgende = key == volgende_key;
    const RijStijl& s = is_volgende ? VOLGENDE
                        : key == "jummah" ? JUMUA
                        : moment < nu     ? VOORBIJ
                                          : KOMEND;
    r.rij->setProperty("toestand", QString::fromLatin1(s.naam));
    r.rij->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(s.grond)));
    const QString stijl = kleuren(s.tekst, s.grond);
    r.teken->setText(QString::fromUtf8(s.teken));
    r.teken->setStyleSheet(stijl);
    r.naam->setFont(theme::font(10, s.vet));
    r.naam->setStyleSheet(stijl);
    r.naam->setMinimumWidth(tekens_breed(r.naam, 9));
    r.tijd->setText(QString::fromStdString(tekst));
    r.tijd->setFont(theme::font(10, s.vet));
    r.tijd->setStyleSheet(stijl);
    if (is_volgende) {
      r.rest->setText(QStringLiteral("nog ") + QString::fromStdString(format_rest(seconden_tussen(nu, moment))));
      r.rest->setStyleSheet(kleuren(C_GROEN, s.grond));
      r.rest->show();
    } else {
      r.rest->hide();
    }
    r.rij->show();
  }
}

}  // namespace tervalo
