#include "kern/gebeden.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace tervalo {

const std::map<std::string, std::string>& LABELS() {
  static const std::map<std::string, std::string> labels = [] {
    std::map<std::string, std::string> m;
    for (const Gebed& g : GEBEDEN) m.emplace(g.key, g.label);
    return m;
  }();
  return labels;
}

std::string label_voor(const std::string& key) {
  const auto& labels = LABELS();
  auto it = labels.find(key);
  return it == labels.end() ? key : it->second;
}

std::optional<Moment> als_dt(std::string_view t, std::optional<Datum> datum) {
  const auto minuten = minuten_van(t);
  if (!minuten) return std::nullopt;
  const Datum d = datum ? *datum : vandaag();
  return moment_op(d, *minuten / 60, *minuten % 60);
}

std::vector<std::pair<std::string, Moment>> dag_momenten(const Tijden& tijden, const Datum& datum) {
  std::vector<std::pair<std::string, Moment>> uit;
  for (const TijdMoment& m : momenten_van(dag_tijden(tijden, datum)).tijden)
    uit.emplace_back(sleutel_van(m.tijd), m.begin);
  return uit;
}

Tijden pas_correcties_toe(const Tijden& tijden, const Correcties& correcties) {
  if (correcties.empty()) return tijden;
  constexpr int DAG = 24 * 60;
  const DagTijden dag = dag_tijden(tijden, Datum{});
  // The day's rule past midnight places each entry; a correction keeps it on its day.
  const auto genomen = genomen_minuten(dag.begin);
  Tijden uit = tijden;
  int vorige_nieuw = -1;  // the corrected minute of the entry before
  for (const TijdSoort& s : TIJD_SOORTEN) {
    const int oud = genomen[index_van(s.tijd)];
    if (oud < 0) continue;
    const int dag_begin = oud >= DAG ? DAG : 0;
    long nieuw = oud;
    if (const auto c = correcties.find(s.key); c != correcties.end())
      nieuw = std::clamp<long long>(oud + c->second, dag_begin, dag_begin + DAG - 1);
    if (vorige_nieuw >= 0) nieuw = std::max<long>(nieuw, vorige_nieuw);
    vorige_nieuw = static_cast<int>(nieuw);
    if (nieuw == oud) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", (nieuw % DAG) / 60, nieuw % 60);
    uit[s.key] = buf;
  }
  return uit;
}

std::optional<VolgendGebed> volgend_gebed_op(const Moment& nu, const Tijden& tijden,
                                             const std::string& jummah) {
  const Datum vandaag_ = datum_van(nu);
  std::optional<VolgendGebed> beste;
  // Candidates come in order (schedule by VOLGORDE, then jummah); only a
  // strictly earlier moment replaces the one found first.
  auto overweeg = [&](const std::string& key, const std::string& tekst, const Moment& moment) {
    if (!(moment > nu)) return;
    if (!beste || moment < beste->moment) beste = VolgendGebed{key, tekst, moment};
  };
  for (const auto& [key, moment] : dag_momenten(tijden, vandaag_)) {
    overweeg(key, tijden.at(key), moment);
  }
  if (weekdag(vandaag_) == 4 && !jummah.empty()) {
    if (auto moment = als_dt(jummah, vandaag_)) overweeg("jummah", jummah, *moment);
  }
  return beste;
}

std::string format_rest(double sec) {
  if (!std::isfinite(sec) || sec <= 0) return {};
  // Whole hours first, then whole minutes of what is left; the correction
  // keeps a value just below a whole hour from being rounded up by the division.
  double uren = std::floor(sec / 3600.0);
  double rest = sec - uren * 3600.0;
  if (rest < 0) {
    uren -= 1;
    rest += 3600.0;
  } else if (rest >= 3600.0) {
    uren += 1;
    rest -= 3600.0;
  }
  const double minuten = std::min(59.0, std::floor(rest / 60.0));
  char buf[400];
  if (uren > 0) {
    std::snprintf(buf, sizeof buf, "%.0fu %.0fm", uren, minuten);
  } else {
    std::snprintf(buf, sizeof buf, "%.0fm", minuten);
  }
  return buf;
}

}  // namespace tervalo
