/*
 * Turns a schedule of time texts into minutes after midnight, and those into moments. dag_tijden
 * reads each text through minuten_van; momenten_van then lets genomen_minuten decide which times
 * lie past midnight before it places starts and congregations on the calendar. A text that cannot
 * be read becomes an absent time, a negative minute that the later steps skip. als_teksten goes
 * the other way, from minutes back to clock texts.
 */
#include "kern/dag.h"

#include <chrono>
#include <cstdio>

#include "kern/getal_lezer.h"

namespace tervalo {
namespace {

constexpr int DAG_MINUTEN = 24 * 60;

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
  // lees_cijfers takes digits only, so a second sign or a space inside the number ("+-5", "1 2")
  // is refused here.
  const auto waarde = lees_cijfers(s.substr(b, e - b));
  if (!waarde) return std::nullopt;
  return negatief ? -static_cast<long>(*waarde) : *waarde;
}

// Minutes of 1440 and more run on into the next date: 1455 gives 00:15 of the day after d.
Moment op_minuut(const Datum& d, int minuten) {
  return Moment{std::chrono::local_days{d}} + std::chrono::minutes{minuten};
}

}  // namespace

std::optional<Tijd> tijd_van(std::string_view key) {
  for (const TijdSoort& s : TIJD_SOORTEN)
    if (key == s.key) return s.tijd;
  return std::nullopt;
}

std::array<int, AANTAL_TIJDEN> genomen_minuten(const std::array<int, AANTAL_TIJDEN>& begin) {
  std::array<int, AANTAL_TIJDEN> uit{};
  int vorige = GEEN_TIJD;
  for (std::size_t i = 0; i < AANTAL_TIJDEN; ++i) {
    uit[i] = begin[i];
    if (begin[i] < 0) continue;
    // Compared with the previous time as taken, not as written, so that times after a wrap move
    // along: 1430, 10, 20 becomes 1430, 1450, 1460.
    if (vorige >= 0 && begin[i] < vorige) uit[i] += DAG_MINUTEN;
    vorige = uit[i];
  }
  return uit;
}

// The pointer goes into tijden and holds only as long as that vector is not changed.
const TijdMoment* DagMomenten::van(Tijd t) const {
  for (const TijdMoment& m : tijden)
    if (m.tijd == t) return &m;
  return nullptr;
}

DagMomenten momenten_van(const DagTijden& dag) {
  DagMomenten uit{dag.datum, {}, std::nullopt};
  if (dag.imsak >= 0) uit.imsak = op_minuut(dag.datum, dag.imsak);
  const auto genomen = genomen_minuten(dag.begin);
  for (const TijdSoort& s : TIJD_SOORTEN) {
    const std::size_t i = index_van(s.tijd);
    if (genomen[i] < 0) continue;
    // The shift genomen[i] - begin[i] is 0 or 1440: a start of 15 taken as 1455 moves an iqamah of
    // 30 to 1470.
    TijdMoment m{s.tijd, op_minuut(dag.datum, genomen[i]), std::nullopt};
    // The congregation keeps its distance to the start as written.
    if (dag.iqamah[i] >= 0) m.iqamah = op_minuut(dag.datum, dag.iqamah[i] + (genomen[i] - dag.begin[i]));
    uit.tijden.push_back(m);
  }
  return uit;
}

std::optional<int> minuten_van(std::string_view t) {
  const auto dubbelepunt = t.find(':');
  if (dubbelepunt == std::string_view::npos) return std::nullopt;
  const std::string_view uur_tekst = t.substr(0, dubbelepunt);
  const std::string_view minuut_tekst = t.substr(dubbelepunt + 1);
  if (minuut_tekst.find(':') != std::string_view::npos) return std::nullopt;  // seconds, or more
  const auto uur = als_geheel(uur_tekst);
  const auto minuut = als_geheel(minuut_tekst);
  if (!uur || !minuut) return std::nullopt;
  // 24:00 is refused, so the largest result is 23 * 60 + 59 = 1439.
  if (*uur < 0 || *uur > 23 || *minuut < 0 || *minuut > 59) return std::nullopt;
  return static_cast<int>(*uur * 60 + *minuut);
}

DagTijden dag_tijden(const Tijden& tijden, const Datum& datum) {
  DagTijden uit;
  uit.datum = datum;
  for (const TijdSoort& s : TIJD_SOORTEN) {
    const auto it = tijden.find(s.key);
    if (it == tijden.end()) continue;
    // An invalid text leaves GEEN_TIJD in place, the same as a missing key.
    if (const auto m = minuten_van(it->second)) uit.begin[index_van(s.tijd)] = *m;
  }
  return uit;
}

namespace {

Tijden als_teksten(const std::array<int, AANTAL_TIJDEN>& minuten) {
  Tijden uit;
  for (const TijdSoort& s : TIJD_SOORTEN) {
    const int m = minuten[index_van(s.tijd)];
    if (m < 0) continue;
    char buf[8];
    // The hour wraps at 24 for a congregation past midnight: 1470 gives "00:30".
    std::snprintf(buf, sizeof buf, "%02d:%02d", (m / 60) % 24, m % 60);
    uit.emplace(s.key, buf);
  }
  return uit;
}

}  // namespace

Tijden tijden_van(const DagTijden& dag) { return als_teksten(dag.begin); }

Tijden iqamah_van(const DagTijden& dag) { return als_teksten(dag.iqamah); }

std::optional<int> eid_over(const Datum& eid, const Datum& dag) {
  if (!eid.ok() || !dag.ok()) return std::nullopt;
  // Counted in calendar days, so month and year ends need no care; both dates must be valid before
  // this conversion.
  const auto dagen = (std::chrono::sys_days{eid} - std::chrono::sys_days{dag}).count();
  if (dagen < 0 || dagen > EID_DAGEN_VOORAF) return std::nullopt;
  return static_cast<int>(dagen);
}

}  // namespace tervalo
