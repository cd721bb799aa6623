// The day of prayer in the core: the six times and their kinds, and the one
// turn of a day's minutes into moments with the rule past midnight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "herinneringen/herinnering.h"
#include "kern/dag.h"
#include "kern/gebeden.h"

using namespace tervalo;
using namespace std::chrono;

namespace {

constexpr Datum JUNI_20{year{2026}, June, day{20}};
constexpr Datum JUNI_21{year{2026}, June, day{21}};
constexpr int _ = GEEN_TIJD;

Moment om(const Datum& d, int uur, int minuut) { return moment_op(d, uur, minuut); }

}  // namespace

TEST(Dag, TheSixTimesBehindTheNamedLists) {
  EXPECT_EQ(std::vector<std::string>(VOLGORDE.begin(), VOLGORDE.end()),
            (std::vector<std::string>{"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}));
  EXPECT_EQ(std::vector<std::string>(MET_NOTIF.begin(), MET_NOTIF.end()),
            (std::vector<std::string>{"fajr", "dhuhr", "asr", "maghrib", "isha"}));
  for (const TijdSoort& s : TIJD_SOORTEN) {
    EXPECT_EQ(tijd_van(s.key), s.tijd) << s.key;
    EXPECT_EQ(is_gebed(s.tijd), s.tijd != Tijd::sunrise) << s.key;
    EXPECT_EQ(label_voor(s.key), label_van(s.tijd)) << s.key;
  }
  EXPECT_EQ(tijd_van("jummah"), std::nullopt);
  EXPECT_EQ(tijd_van("Fajr"), std::nullopt);
}

// Each case: a day's minutes as a table writes them, and each time's start
// and congregation as moments.
TEST(Dag, MomentsWithTheRulePastMidnight) {
  struct Verwacht {
    Tijd tijd;
    Moment begin;
    std::optional<Moment> iqamah;
  };
  struct Geval {
    const char* naam;
    std::array<int, AANTAL_TIJDEN> begin, iqamah;
    std::vector<Verwacht> verwacht;
  };
  const Geval gevallen[] = {
      {"a winter day, congregations on the same day",
       {6 * 60 + 45, 8 * 60 + 40, 12 * 60 + 40, 14 * 60 + 20, 16 * 60 + 45, 18 * 60 + 30},
       {7 * 60 + 15, _, _, _, _, 19 * 60 + 30},
       {{Tijd::fajr, om(JUNI_20, 6, 45), om(JUNI_20, 7, 15)},
        {Tijd::sunrise, om(JUNI_20, 8, 40), {}},
        {Tijd::dhuhr, om(JUNI_20, 12, 40), {}},
        {Tijd::asr, om(JUNI_20, 14, 20), {}},
        {Tijd::maghrib, om(JUNI_20, 16, 45), {}},
        {Tijd::isha, om(JUNI_20, 18, 30), om(JUNI_20, 19, 30)}}},
      {"an Isha written 00:15 is the night after that date's Maghrib, its iqamah with it",
       {3 * 60 + 5, _, 13 * 60 + 45, 18 * 60 + 5, 21 * 60 + 40, 15},
       {_, _, _, _, 21 * 60 + 45, 30},
       {{Tijd::fajr, om(JUNI_20, 3, 5), {}},
        {Tijd::dhuhr, om(JUNI_20, 13, 45), {}},
        {Tijd::asr, om(JUNI_20, 18, 5), {}},
        {Tijd::maghrib, om(JUNI_20, 21, 40), om(JUNI_20, 21, 45)},
        {Tijd::isha, om(JUNI_21, 0, 15), om(JUNI_21, 0, 30)}}},
      {"an Isha before midnight with its congregation past it",
       {3 * 60 + 5, _, 13 * 60 + 45, 18 * 60 + 5, 22 * 60 + 5, 23 * 60 + 50},
       {_, _, _, _, _, 24 * 60 + 5},
       {{Tijd::fajr, om(JUNI_20, 3, 5), {}},
        {Tijd::dhuhr, om(JUNI_20, 13, 45), {}},
        {Tijd::asr, om(JUNI_20, 18, 5), {}},
        {Tijd::maghrib, om(JUNI_20, 22, 5), {}},
        {Tijd::isha, om(JUNI_20, 23, 50), om(JUNI_21, 0, 5)}}},
      {"an Isha at midnight itself", {_, _, _, _, 23 * 60 + 59, 0}, {_, _, _, _, _, _},
       {{Tijd::maghrib, om(JUNI_20, 23, 59), {}}, {Tijd::isha, om(JUNI_21, 0, 0), {}}}},
      {"no times", {_, _, _, _, _, _}, {_, _, _, _, _, _}, {}},
  };
  for (const auto& g : gevallen) {
    DagTijden dag;
    dag.datum = JUNI_20;
    dag.begin = g.begin;
    dag.iqamah = g.iqamah;
    const DagMomenten m = momenten_van(dag);
    EXPECT_EQ(m.datum, JUNI_20) << g.naam;
    ASSERT_EQ(m.tijden.size(), g.verwacht.size()) << g.naam;
    for (std::size_t i = 0; i < g.verwacht.size(); ++i) {
      EXPECT_EQ(m.tijden[i].tijd, g.verwacht[i].tijd) << g.naam << " " << i;
      EXPECT_EQ(m.tijden[i].begin, g.verwacht[i].begin) << g.naam << " " << sleutel_van(g.verwacht[i].tijd);
      EXPECT_EQ(m.tijden[i].iqamah, g.verwacht[i].iqamah) << g.naam << " " << sleutel_van(g.verwacht[i].tijd);
      EXPECT_EQ(m.van(g.verwacht[i].tijd), &m.tijden[i]) << g.naam;
    }
  }
}

// Imsak lies on the date itself, before its Fajr, whatever the rule past
// midnight does with the night's Isha; a day without one has none.
TEST(Dag, ImsakOnTheDateItself) {
  DagTijden dag;
  dag.datum = JUNI_20;
  dag.begin = {3 * 60 + 5, _, 13 * 60 + 45, 18 * 60 + 5, 21 * 60 + 40, 15};
  EXPECT_EQ(momenten_van(dag).imsak, std::nullopt);
  dag.imsak = 2 * 60 + 55;
  const DagMomenten m = momenten_van(dag);
  EXPECT_EQ(m.imsak, om(JUNI_20, 2, 55));
  EXPECT_EQ(m.van(Tijd::isha)->begin, om(JUNI_21, 0, 15));
}

// The schedule texts of the widget and the answers go through the same rule.
TEST(Dag, ScheduleTextsAndBack) {
  const Tijden t = {{"fajr", "3:05"}, {"dhuhr", "13:45"}, {"maghrib", "21:40"}, {"isha", "00:15"}, {"asr", "18.05"}};
  const DagTijden dag = dag_tijden(t, JUNI_20);
  EXPECT_EQ(dag.begin, (std::array<int, AANTAL_TIJDEN>{185, _, 825, _, 1300, 15}));
  EXPECT_EQ(dag.iqamah, (std::array<int, AANTAL_TIJDEN>{_, _, _, _, _, _}));
  EXPECT_EQ(tijden_van(dag), (Tijden{{"fajr", "03:05"}, {"dhuhr", "13:45"}, {"maghrib", "21:40"}, {"isha", "00:15"}}));
  // The congregations as the clock reads them, one past midnight too.
  DagTijden met_iqamah = dag;
  met_iqamah.iqamah[index_van(Tijd::dhuhr)] = 835;
  met_iqamah.iqamah[index_van(Tijd::maghrib)] = 1445;
  EXPECT_EQ(iqamah_van(met_iqamah), (Tijden{{"dhuhr", "13:55"}, {"maghrib", "00:05"}}));
  EXPECT_TRUE(iqamah_van(dag).empty());
  const auto m = dag_momenten(t, JUNI_20);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m.back(), (std::pair<std::string, Moment>{"isha", om(JUNI_21, 0, 15)}));
  // At 21:53 the next prayer is that night's Isha, not tomorrow's Fajr.
  const auto volgend = volgend_gebed_op(om(JUNI_20, 21, 53), t, "");
  ASSERT_TRUE(volgend.has_value());
  EXPECT_EQ(volgend->key, "isha");
  EXPECT_EQ(volgend->moment, om(JUNI_21, 0, 15));
}
