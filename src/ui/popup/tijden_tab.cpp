#include "ui/popup/tijden_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/state.h"
#include "core/config.h"
#include "core/klok.h"
#include "prayer/dagschema.h"
#include "prayer/schedule.h"
#include "prayer/bronnen.h"
#include "ui/label.h"
#include "ui/qt_app.h"
#include "ui/theme.h"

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
const RijStijl JUMUAH{C_JUMUAH, C_BG2, "🕌", false, "jumuah"};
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

}  // namespace

TijdenTab::TijdenTab(QWidget* ouder) : QFrame(ouder) {
  vul_tijden_tab();
  if (Dagschema* schema = dagschema())
    connect(schema, &Dagschema::gewijzigd, this,
            [this] { veilig("het tonen van de nieuwe tijden", [this] { vul_tijden_tab(); }); });
}

// Removes everything the tab holds: its child widgets and its layout.
void TijdenTab::leeg() {
  if (QLayout* oud = layout()) {
    while (QLayoutItem* item = oud->takeAt(0)) {
      if (QWidget* w = item->widget()) w->hide();
      delete item;
    }
    delete oud;
  }
  const auto kinderen = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* kind : kinderen) {
    kind->hide();
    // Deleted later: the tab may be rebuilt from a handler running inside it.
    kind->setParent(nullptr);
    kind->deleteLater();
  }
}

void TijdenTab::vul_tijden_tab() {
  leeg();

  // One reading of the clock, the schedule and the settings for the whole build.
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

  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);

  // The header: the mosque under "mawaqit" when one is named, else the city.
  const std::string kop = (met_moskee(methode) && !moskee_naam.empty()) ? moskee_naam : stad;
  QLabel* kop_label = tekst_label(this, QStringLiteral("Vandaag — ") + QString::fromStdString(kop),
                                 theme::font(8), kleuren(C_GRIJS, C_BG2), "kop");
  kop_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // A long place or mosque name wraps instead of widening the panel.
  zet_omgebroken(kop_label, kop_label->text(), 300);
  lay->addWidget(kop_label, 0, Qt::AlignLeft);
  lay->addSpacing(4);

  // The rows. The moments of the schedule's keys come with the day roll-over
  // that volgend_gebed uses, so both date every row alike.
  std::map<std::string, Moment> momenten;
  for (const auto& [key, moment] : dag_momenten(*tijden, vandaag_)) momenten.emplace(key, moment);

  std::optional<Moment> jummah_moment;
  if (weekdag(vandaag_) == 4 && !jummah.empty()) jummah_moment = als_dt(jummah, vandaag_);

  std::vector<std::string> keys;
  for (const char* key : VOLGORDE) {
    keys.emplace_back(key);
    if (jummah_moment && keys.back() == "dhuhr") keys.emplace_back("jummah");
  }

  for (const std::string& key : keys) {
    std::string tekst;
    Moment moment;
    if (key == "jummah") {
      tekst = jummah;
      moment = *jummah_moment;
    } else {
      auto it = momenten.find(key);
      if (it == momenten.end()) continue;  // missing or not a time
      tekst = tijden->at(key);
      moment = it->second;
    }

    const bool is_volgende = key == volgende_key;
    const RijStijl& s = is_volgende ? VOLGENDE
                        : key == "jummah" ? JUMUAH
                        : moment < nu     ? VOORBIJ
                                          : KOMEND;

    auto* rij = new QFrame(this);
    rij->setObjectName(QString::fromStdString("rij_" + key));
    rij->setProperty("toestand", QString::fromLatin1(s.naam));
    rij->setFrameShape(QFrame::NoFrame);
    rij->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(s.grond)));
    auto* rij_lay = new QHBoxLayout(rij);
    rij_lay->setContentsMargins(8, 2, 8, 2);
    rij_lay->setSpacing(0);

    QLabel* teken = tekst_label(rij, QString::fromUtf8(s.teken), theme::font(9), kleuren(s.tekst, s.grond), "teken");
    teken->setAlignment(Qt::AlignCenter);
    teken->setMinimumWidth(tekens_breed(teken, 2));
    rij_lay->addWidget(teken);

    QLabel* naam = tekst_label(rij, QString::fromStdString(label_voor(key)), theme::font(10, s.vet),
                              kleuren(s.tekst, s.grond), "naam");
    naam->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    naam->setMinimumWidth(tekens_breed(naam, 9));
    rij_lay->addWidget(naam);

    rij_lay->addWidget(tekst_label(rij, QString::fromStdString(tekst), theme::font(10, s.vet),
                                  kleuren(s.tekst, s.grond), "tijd"));
    rij_lay->addStretch(1);

    if (is_volgende) {
      const std::string rest = format_rest(seconden_tussen(nu, moment));
      rij_lay->addWidget(tekst_label(rij, QStringLiteral("nog ") + QString::fromStdString(rest), theme::font(9),
                                    kleuren(C_GROEN, s.grond), "rest"));
    }

    lay->addSpacing(1);
    lay->addWidget(rij);
    lay->addSpacing(1);
  }
}

}  // namespace tervalo
