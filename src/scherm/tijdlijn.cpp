/*
 * Turns a day's prayer times into the screen's rows and an ordered list of states, and answers
 * which state holds at a moment. scherm_dag collects events from the daily times and the Eids,
 * sorts them by when their states start and feeds them to Opbouw, whose cursor cuts overlaps.
 * scherm_dagen does this day by day, passing each day's end to the next day's start, then fills
 * open nights from the day after. The lookup and text functions only read that result, with the
 * present moment passed in.
 */
#include "scherm/tijdlijn.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "kalender/hijri.h"
#include "kern/dag.h"
#include "scherm/namen.h"

namespace tervalo::scherm {
namespace {

constexpr Seconden MINUUT = 60;
constexpr int GEBED_MIN_ANDERS = 10;
constexpr int RAMADAN = 9;
constexpr int VRIJDAG = 4;  // weekdag(): Monday 0

// One moment the hall gathers for (or, for sunrise, only a time to count down to).
struct Gebeurtenis {
  std::string sleutel;
  std::string naam;
  Seconden begin = 0;
  Seconden staan = 0;  // the congregation, or the start without one
  Seconden stil = 0;   // seconds of silence from `staan`
  Seconden gebed = 0;  // seconds of the prayer after the silence
  // where its states start: its start, or an earlier congregation
  Seconden eerste() const { return std::min(begin, staan); }
};

// A negative setting counts as 0, which leaves the dark interval empty, so that voeg_toe drops it.
int gebed_minuten(const Zaal& zaal, std::string_view sleutel) {
  const auto it = zaal.gebed_min.find(sleutel);
  return std::max(0, it == zaal.gebed_min.end() ? GEBED_MIN_ANDERS : it->second);
}

std::string naam_nl(std::string_view sleutel) {
  const Naam* n = naam_van(sleutel);
  return std::string(n ? n->nl : sleutel);
}

std::string tijden_opgesomd(const std::vector<Tijd>& tijden) {
  std::string uit;
  for (std::size_t i = 0; i < tijden.size(); ++i) {
    if (i > 0) uit += i + 1 == tijden.size() ? " en " : ", ";
    uit += tijden[i].tekst;
  }
  return uit;
}

// The timeline from the events in their order: each interval cut to begin
// where the one before ended (a prayer that lasts into the next one's start
// keeps the screen), an interval left empty by that left out. Each event's
// first interval starts where the last one ended, so the line has no gap.
class Opbouw {
 public:
  explicit Opbouw(Seconden van) : cursor_(van) {}

  void voeg_toe(Seconden van, Seconden tot, Toestand t, const std::string& sleutel, const std::string& naam,
                std::optional<Seconden> doel) {
    // With the cursor at 1000, an interval 900 to 1060 becomes 1000 to 1060, while 900 to 1000 is
    // dropped and leaves the cursor where it was.
    van = std::max(van, cursor_);
    if (tot <= van) return;
    lijst_.push_back(Interval{van, tot, t, sleutel, naam, doel});
    cursor_ = tot;
  }

  // The four calls must stay in time order, since each is cut at the cursor. Start 1000,
  // congregation 1900, silence 60 and prayer 600 give a countdown to 1000, iqamah until 1900, stil
  // until 1960 and gebed until 2560. A congregation before the start becomes the countdown's
  // target itself, and the iqamah interval falls away as empty.
  void gebeurtenis(const Gebeurtenis& g) {
    const Seconden eerste = g.eerste();
    voeg_toe(cursor_, eerste, Toestand::voor_gebed, g.sleutel, g.naam, eerste);
    voeg_toe(g.begin, g.staan, Toestand::iqamah, g.sleutel, g.naam, g.staan);
    voeg_toe(g.staan, g.staan + g.stil, Toestand::stil, g.sleutel, g.naam, std::nullopt);
    voeg_toe(g.staan + g.stil, g.staan + g.stil + g.gebed, Toestand::gebed, g.sleutel, g.naam, std::nullopt);
  }

  Seconden cursor() const { return cursor_; }
  // Moves the list out, so this is the last call on a builder.
  std::vector<Interval> neem() { return std::move(lijst_); }

 private:
  Seconden cursor_;
  std::vector<Interval> lijst_;
};

}  // namespace

// dag_json writes these words into its output, so changing one changes what readers of the JSON
// receive.
std::string_view toestand_naam(Toestand t) {
  switch (t) {
    case Toestand::voor_gebed: return "voor_gebed";
    case Toestand::iqamah: return "iqamah";
    case Toestand::stil: return "stil";
    case Toestand::gebed: return "gebed";
  }
  return "voor_gebed";
}

SchermDag scherm_dag(const DagInvoer& dag, const Zaal& zaal, const std::optional<Volgende>& volgende) {
  SchermDag uit;
  uit.datum = dag.datum;
  if (const auto h = hijri_datum(dag.datum, dag.hijri_correctie)) {
    uit.hijri = hijri_tekst(*h);
    uit.ramadan = h->maand == RAMADAN;
  }
  // A Friday without khutbahs keeps its plain Dhuhr row; the test for an empty list also guards
  // the front() below.
  const bool vrijdag = dag.datum.ok() && weekdag(dag.datum) == VRIJDAG && !dag.jumua.empty();
  const Seconden stil = std::max(0, zaal.stil_min) * MINUUT;

  // The rows and their events, in the day's order.
  std::vector<Gebeurtenis> gebeurtenissen;
  for (const auto& n : NAMEN()) {
    const auto it = dag.tijden.find(n.sleutel);
    if (it == dag.tijden.end()) continue;
    const DagTijd& t = it->second;
    const std::string sleutel(n.sleutel);
    if (sleutel == "dhuhr" && vrijdag) {
      Rij rij{"jumua", t.begin.tekst, {}};
      for (const auto& k : dag.jumua) rij.iqamah.push_back(k.tekst);
      uit.rijen.push_back(std::move(rij));
      // Only the first khutbah drives the states; later ones appear in the row alone.
      gebeurtenissen.push_back({"jumua", naam_nl("jumua"), t.begin.moment, dag.jumua.front().moment, stil,
                                gebed_minuten(zaal, "jumua") * MINUUT});
    } else if (sleutel == "sunrise") {
      uit.rijen.push_back(Rij{sleutel, t.begin.tekst, {}});
      // Equal start and congregation with no silence or prayer leave just the countdown interval.
      gebeurtenissen.push_back({sleutel, naam_nl(sleutel), t.begin.moment, t.begin.moment, 0, 0});
    } else {
      Rij rij{sleutel, t.begin.tekst, {}};
      if (t.iqamah) rij.iqamah.push_back(t.iqamah->tekst);
      uit.rijen.push_back(std::move(rij));
      gebeurtenissen.push_back({sleutel, naam_nl(sleutel), t.begin.moment,
                                t.iqamah ? t.iqamah->moment : t.begin.moment, stil,
                                gebed_minuten(zaal, sleutel) * MINUUT});
    }
  }

  // The Eids: today's prayers lead the states; the line from seven days before.
  for (const auto& e : dag.eid) {
    const auto over = eid_over(e.datum, dag.datum);
    if (!over) continue;
    uit.eid.push_back(EidRegel{eid_regel(e), *over == 0});
    if (*over != 0) continue;
    for (const auto& t : e.tijden)
      gebeurtenissen.push_back({"eid", e.naam, t.moment, t.moment, stil, gebed_minuten(zaal, "eid") * MINUUT});
  }
  // Eid prayers were appended after the daily times and must be woven in, because Opbouw cuts
  // whatever comes too late. The sort is stable, so at an equal moment the daily prayer goes first
  // and takes the screen.
  std::stable_sort(gebeurtenissen.begin(), gebeurtenissen.end(),
                   [](const Gebeurtenis& a, const Gebeurtenis& b) { return a.eerste() < b.eerste(); });

  // Fasting: in Ramadan, or whenever the day has an Imsak.
  if (uit.ramadan || dag.imsak) {
    Vasten v;
    const auto maghrib = dag.tijden.find("maghrib");
    const auto asr = dag.tijden.find("asr");
    if (dag.imsak) v.regel = "Imsak " + dag.imsak->tekst;
    if (maghrib != dag.tijden.end()) {
      if (!v.regel.empty()) v.regel += " \u00b7 ";
      v.regel += "Iftar " + maghrib->second.begin.tekst;
      v.iftar = maghrib->second.begin.moment;
      // Set only beside an iftar; without Asr the line still shows, but iftar_tekst gives no
      // countdown.
      if (asr != dag.tijden.end()) v.vanaf = asr->second.begin.moment;
    }
    uit.vasten = std::move(v);
  }

  Opbouw opbouw(dag.van);
  for (const auto& g : gebeurtenissen) opbouw.gebeurtenis(g);
  uit.van = dag.van;
  // If midnight is 86400 and the last prayer ends at 87000, the day ends at 87000 and the closing
  // interval below is empty and dropped.
  uit.tot = std::max(dag.tot, opbouw.cursor());
  if (volgende)
    opbouw.voeg_toe(opbouw.cursor(), uit.tot, Toestand::voor_gebed, volgende->sleutel, volgende->naam,
                    volgende->moment);
  else
    opbouw.voeg_toe(opbouw.cursor(), uit.tot, Toestand::voor_gebed, "", "", std::nullopt);
  uit.tijdlijn = opbouw.neem();
  uit.klok = dag.klok;
  return uit;
}

std::vector<SchermDag> scherm_dagen(const std::vector<DagInvoer>& dagen, const Zaal& zaal) {
  std::vector<SchermDag> schermen;
  schermen.reserve(dagen.size());
  for (const auto& invoer : dagen) {
    // A copy, because the start may have to move while the caller's input stays as it is.
    DagInvoer dag = invoer;
    if (!schermen.empty()) dag.van = std::max(dag.van, schermen.back().tot);
    schermen.push_back(scherm_dag(dag, zaal));
  }
  // A second pass, since a tail can only be filled once the next day's timeline exists. The last
  // day has no successor and keeps its open tail.
  for (std::size_t k = 0; k + 1 < schermen.size(); ++k) {
    if (schermen[k].tijdlijn.empty()) continue;
    Interval& staart = schermen[k].tijdlijn.back();
    // An empty key marks a night with nothing ahead; a tail that belongs to a prayer is left
    // alone.
    if (!staart.sleutel.empty()) continue;
    for (const auto& i : schermen[k + 1].tijdlijn)
      if (i.doel) {
        staart.sleutel = i.sleutel;
        staart.naam = i.naam;
        staart.doel = i.doel;
        break;
      }
  }
  return schermen;
}

const Interval* toestand_op(const SchermDag& dag, Seconden nu) {
  // Finds the first interval that starts after `nu`, so the one before it is the only candidate.
  // With 100 to 200 and 200 to 300, moment 200 gives the second and 300 gives null. This needs the
  // intervals sorted by start.
  const auto it = std::upper_bound(dag.tijdlijn.begin(), dag.tijdlijn.end(), nu,
                                   [](Seconden t, const Interval& i) { return t < i.van; });
  if (it == dag.tijdlijn.begin()) return nullptr;
  const Interval& i = *std::prev(it);
  return nu < i.tot ? &i : nullptr;
}

std::string aftel_duur(Seconden rest) {
  rest = std::max<Seconden>(rest, 0);
  char buf[32];
  // 3723 seconds give 1, 62 % 60 = 2 and 3, so "1:02:03".
  const auto uren = rest / 3600, minuten = rest / 60 % 60, seconden = rest % 60;
  if (uren > 0)
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(uren),
                  static_cast<long long>(minuten), static_cast<long long>(seconden));
  else
    std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(minuten), static_cast<long long>(seconden));
  return buf;
}

std::string aftel_tekst(const Interval& i, Seconden nu) {
  // Checked before the switch, whose cases read the target without testing it.
  if (!i.doel || i.naam.empty()) return {};
  switch (i.toestand) {
    case Toestand::voor_gebed: return i.naam + " over " + aftel_duur(*i.doel - nu);
    case Toestand::iqamah: return "Iqamah " + i.naam + " over " + aftel_duur(*i.doel - nu);
    case Toestand::stil:
    case Toestand::gebed: break;
  }
  return {};
}

std::string iftar_tekst(const Vasten& v, Seconden nu) {
  // The window is half open: at Asr's start the countdown shows, at Iftar itself it is gone.
  if (!v.iftar || !v.vanaf || nu < *v.vanaf || nu >= *v.iftar) return {};
  return "Iftar over " + aftel_duur(*v.iftar - nu);
}

std::string eid_regel(const Eid& e) {
  if (e.tijden.empty()) return e.naam;
  return e.naam + ": " + tijden_opgesomd(e.tijden);
}

}  // namespace tervalo::scherm
