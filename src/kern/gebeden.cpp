#include "kern/gebeden.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kern/getal_lezer.h"

namespace tervalo {
namespace {

bool is_spatie(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A whole number: an optional sign directly before decimal digits, white space
// around it ignored; nothing for anything else, or for a value beyond any
// hour or minute that int cannot hold.
std::optional<long> als_geheel(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_spatie(s[b])) ++b;
  while (e > b && is_spatie(s[e - 1])) --e;
  bool negatief = false;
  if (b < e && (s[b] == '+' || s[b] == '-')) {
    negatief = s[b] == '-';
    ++b;
  }
  const auto waarde = lees_cijfers(s.substr(b, e - b));
  if (!waarde) return std::nullopt;
  return negatief ? -static_cast<long>(*waarde) : *waarde;
}

}  // namespace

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
  auto dubbelepunt = t.find(':');
  if (dubbelepunt == std::string_view::npos) return std::nullopt;
  std::string_view uur_tekst = t.substr(0, dubbelepunt);
  std::string_view minuut_tekst = t.substr(dubbelepunt + 1);
  if (minuut_tekst.find(':') != std::string_view::npos) return std::nullopt;  // seconds, or more
  auto uur = als_geheel(uur_tekst);
  auto minuut = als_geheel(minuut_tekst);
  if (!uur || !minuut) return std::nullopt;
  if (*uur < 0 || *uur > 23 || *minuut < 0 || *minuut > 59) return std::nullopt;
  Datum d = datum ? *datum : vandaag();
  return moment_op(d, static_cast<int>(*uur), static_cast<int>(*minuut));
}

std::vector<std::pair<std::string, Moment>> dag_momenten(const Tijden& tijden, const Datum& datum) {
  const Datum morgen{std::chrono::local_days{datum} + std::chrono::days{1}};
  std::vector<std::pair<std::string, Moment>> uit;
  for (const char* key : VOLGORDE) {
    auto it = tijden.find(key);
    if (it == tijden.end()) continue;
    auto moment = als_dt(it->second, datum);
    if (!moment) continue;
    if (!uit.empty() && *moment < uit.back().second) moment = als_dt(it->second, morgen);
    uit.emplace_back(key, *moment);
  }
  return uit;
}

Tijden pas_correcties_toe(const Tijden& tijden, const Correcties& correcties) {
  if (correcties.empty()) return tijden;
  constexpr long DAG = 24 * 60;
  const Datum vast{std::chrono::year{2000}, std::chrono::January, std::chrono::day{1}};
  Tijden uit = tijden;
  long vorige_oud = -1;   // the uncorrected minute of the entry before, from the date's 00:00
  long vorige_nieuw = -1; // its corrected minute
  for (const char* key : VOLGORDE) {
    auto it = uit.find(key);
    if (it == uit.end()) continue;
    const auto moment = als_dt(it->second, vast);
    if (!moment) continue;
    const auto tijd = std::chrono::hh_mm_ss(moment->time_since_epoch() % std::chrono::days{1});
    long oud = static_cast<long>(tijd.hours().count() * 60 + tijd.minutes().count());
    // The roll-over of dag_momenten: earlier than the entry before it is the next day.
    if (vorige_oud >= 0 && oud < vorige_oud) oud += DAG;
    const long dag_begin = oud >= DAG ? DAG : 0;
    long nieuw = oud;
    auto c = correcties.find(key);
    if (c != correcties.end()) nieuw = oud + static_cast<long>(c->second);
    nieuw = std::clamp(nieuw, dag_begin, dag_begin + DAG - 1);
    if (vorige_nieuw >= 0) nieuw = std::max(nieuw, vorige_nieuw);
    vorige_oud = oud;
    vorige_nieuw = nieuw;
    if (nieuw == oud) continue;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld", (nieuw % DAG) / 60, nieuw % 60);
    it->second = buf;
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
