// The hall screen's states through a day: whole timelines of an ordinary day,
// a Friday, an Eid, a prayer without congregation and an Isha after midnight
// against tables; the state and text at given moments; the fasting and Eid
// lines; the countdown's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "scherm_dag_hulp.h"

using namespace scherm_test;

namespace tervalo::scherm {
void PrintTo(const Interval& i, std::ostream* os) {
  *os << "[" << i.van << ", " << i.tot << ") " << toestand_naam(i.toestand) << " " << i.sleutel << " \"" << i.naam
      << "\" doel " << (i.doel ? std::to_string(*i.doel) : "-");
}
}  // namespace tervalo::scherm

namespace {

// One line of an expected timeline: from (day's clock, days later), state,
// key, name, target; each ends where the next begins, the last at `tot`.
struct Stap {
  std::string van;
  int later;
  Toestand toestand;
  std::string sleutel;
  std::string naam;
  std::string doel;  // "" none; "+HH:MM" the next day
};

std::vector<Interval> verwacht(const Datum& datum, const std::vector<Stap>& stappen, Seconden van, Seconden tot) {
  std::vector<Interval> uit;
  for (std::size_t k = 0; k < stappen.size(); ++k) {
    const Stap& s = stappen[k];
    Interval i;
    i.van = k == 0 ? van : om(datum, s.van, s.later);
    i.tot = k + 1 < stappen.size() ? om(datum, stappen[k + 1].van, stappen[k + 1].later) : tot;
    i.toestand = s.toestand;
    i.sleutel = s.sleutel;
    i.naam = s.naam;
    if (!s.doel.empty())
      i.doel = s.doel[0] == '+' ? om(datum, s.doel.substr(1), 1) : om(datum, s.doel);
    uit.push_back(i);
  }
  return uit;
}

constexpr auto V = Toestand::voor_gebed;
constexpr auto I = Toestand::iqamah;
constexpr auto S = Toestand::stil;
constexpr auto G = Toestand::gebed;

const Zaal ZAAL;

}  // namespace

// A Thursday in winter: each prayer waits for its congregation, then one
// minute of silence and its minutes of prayer; Maghrib has no congregation
// and is silent from its start; sunrise is counted down to and no more; the
// night counts down to the next day's Fajr.
TEST(SchermTijdlijn, OrdinaryDay) {
  const Datum dag = d(2026, 12, 17);
  const auto in = Dag(dag).winter().in;
  const Volgende morgen{"fajr", "Fajr", om(dag, "06:46", 1)};
  const SchermDag s = scherm_dag(in, ZAAL, morgen);
  const std::vector<Stap> stappen = {
      {"00:00", 0, V, "fajr", "Fajr", "06:45"},     {"06:45", 0, I, "fajr", "Fajr", "07:15"},
      {"07:15", 0, S, "fajr", "Fajr", ""},          {"07:16", 0, G, "fajr", "Fajr", ""},
      {"07:26", 0, V, "sunrise", "Shuruq", "08:40"}, {"08:40", 0, V, "dhuhr", "Dhuhr", "12:35"},
      {"12:35", 0, I, "dhuhr", "Dhuhr", "13:00"},   {"13:00", 0, S, "dhuhr", "Dhuhr", ""},
      {"13:01", 0, G, "dhuhr", "Dhuhr", ""},        {"13:11", 0, V, "asr", "Asr", "14:20"},
      {"14:20", 0, I, "asr", "Asr", "14:35"},       {"14:35", 0, S, "asr", "Asr", ""},
      {"14:36", 0, G, "asr", "Asr", ""},            {"14:46", 0, V, "maghrib", "Maghrib", "16:30"},
      {"16:30", 0, S, "maghrib", "Maghrib", ""},    {"16:31", 0, G, "maghrib", "Maghrib", ""},
      {"16:39", 0, V, "isha", "Isha", "18:10"},     {"18:10", 0, I, "isha", "Isha", "18:30"},
      {"18:30", 0, S, "isha", "Isha", ""},          {"18:31", 0, G, "isha", "Isha", ""},
      {"18:41", 0, V, "fajr", "Fajr", "+06:46"},
  };
  EXPECT_EQ(s.tijdlijn, verwacht(dag, stappen, in.van, in.tot));
  EXPECT_EQ(s.van, in.van);
  EXPECT_EQ(s.tot, in.tot);
  EXPECT_EQ(s.hijri, "8 Rajab 1448");
  EXPECT_FALSE(s.ramadan);
  EXPECT_FALSE(s.vasten);
  EXPECT_TRUE(s.eid.empty());
  const std::vector<Rij> rijen = {{"fajr", "06:45", {"07:15"}}, {"sunrise", "08:40", {}},
                                  {"dhuhr", "12:35", {"13:00"}}, {"asr", "14:20", {"14:35"}},
                                  {"maghrib", "16:30", {}},      {"isha", "18:10", {"18:30"}}};
  EXPECT_EQ(s.rijen, rijen);

  // Without a next day the night has nothing to count down to.
  const SchermDag zonder = scherm_dag(in, ZAAL);
  ASSERT_FALSE(zonder.tijdlijn.empty());
  EXPECT_EQ(zonder.tijdlijn.back().sleutel, "");
  EXPECT_FALSE(zonder.tijdlijn.back().doel);
  EXPECT_EQ(aftel_tekst(zonder.tijdlijn.back(), om(dag, "20:00")), "");
}

// The state and its text at moments of that day, the edges included: an
// interval holds its start and not its end.
TEST(SchermTijdlijn, StateAndTextAtAMoment) {
  const Datum dag = d(2026, 12, 17);
  const SchermDag s = scherm_dag(Dag(dag).winter().in, ZAAL, Volgende{"fajr", "Fajr", om(dag, "06:46", 1)});
  struct Geval {
    std::string om;
    int seconden;
    Toestand toestand;
    std::string sleutel;
    std::string tekst;
  };
  const Geval gevallen[] = {
      {"00:00", 0, V, "fajr", "Fajr over 6:45:00"},
      {"07:29", 59, V, "sunrise", "Shuruq over 1:10:01"},
      {"11:32", 57, V, "dhuhr", "Dhuhr over 1:02:03"},
      {"12:34", 59, V, "dhuhr", "Dhuhr over 0:01"},
      {"12:35", 0, I, "dhuhr", "Iqamah Dhuhr over 25:00"},
      {"12:55", 1, I, "dhuhr", "Iqamah Dhuhr over 4:59"},
      {"12:59", 59, I, "dhuhr", "Iqamah Dhuhr over 0:01"},
      {"13:00", 0, S, "dhuhr", ""},
      {"13:00", 59, S, "dhuhr", ""},
      {"13:01", 0, G, "dhuhr", ""},
      {"13:10", 59, G, "dhuhr", ""},
      {"13:11", 0, V, "asr", "Asr over 1:09:00"},
      {"16:30", 0, S, "maghrib", ""},
      {"23:59", 59, V, "fajr", "Fajr over 6:46:01"},
  };
  for (const auto& g : gevallen) {
    const Seconden nu = om(dag, g.om, 0, g.seconden);
    const Interval* i = toestand_op(s, nu);
    ASSERT_NE(i, nullptr) << g.om;
    EXPECT_EQ(i->toestand, g.toestand) << g.om << ":" << g.seconden;
    EXPECT_EQ(i->sleutel, g.sleutel) << g.om << ":" << g.seconden;
    EXPECT_EQ(aftel_tekst(*i, nu), g.tekst) << g.om << ":" << g.seconden;
  }
  // outside the day: nothing
  EXPECT_EQ(toestand_op(s, s.van - 1), nullptr);
  EXPECT_EQ(toestand_op(s, s.tot), nullptr);
  EXPECT_EQ(toestand_op(SchermDag{}, 0), nullptr);
}

// Friday: Dhuhr's row is the Friday prayer with each khutbah, its states
// follow the first khutbah (Dhuhr's own congregation no longer counts) with
// the Friday prayer's minutes. Without khutbahs, or on another day, Dhuhr
// stays itself.
TEST(SchermTijdlijn, Friday) {
  const Datum vrijdag = d(2026, 12, 18);
  Dag dag(vrijdag);
  dag.winter().met("dhuhr", "12:36", "13:00");
  dag.in.jumua = {tijd(vrijdag, "13:15"), tijd(vrijdag, "14:30")};
  const SchermDag s = scherm_dag(dag.in, ZAAL);
  EXPECT_EQ(s.rijen[2], (Rij{"jumua", "12:36", {"13:15", "14:30"}}));
  EXPECT_EQ(s.hijri, "9 Rajab 1448");
  const std::vector<Stap> stappen = {
      {"08:40", 0, V, "jumua", "Vrijdaggebed", "12:36"}, {"12:36", 0, I, "jumua", "Vrijdaggebed", "13:15"},
      {"13:15", 0, S, "jumua", "Vrijdaggebed", ""},       {"13:16", 0, G, "jumua", "Vrijdaggebed", ""},
      {"13:56", 0, V, "asr", "Asr", "14:20"},
  };
  const auto deel = verwacht(vrijdag, stappen, om(vrijdag, "08:40"), om(vrijdag, "14:20"));
  const auto begin = std::find(s.tijdlijn.begin(), s.tijdlijn.end(), deel.front());
  ASSERT_NE(begin, s.tijdlijn.end());
  EXPECT_EQ(std::vector<Interval>(begin, begin + static_cast<std::ptrdiff_t>(deel.size())), deel);
  EXPECT_EQ(aftel_tekst(*toestand_op(s, om(vrijdag, "13:10", 0, 1)), om(vrijdag, "13:10", 0, 1)),
            "Iqamah Vrijdaggebed over 4:59");
  for (const auto& i : s.tijdlijn) EXPECT_NE(i.sleutel, "dhuhr");

  // a khutbah before Dhuhr's start: the silence comes at the khutbah
  dag.in.jumua = {tijd(vrijdag, "12:30")};
  const SchermDag vroeg = scherm_dag(dag.in, ZAAL);
  const Interval* stil = toestand_op(vroeg, om(vrijdag, "12:30"));
  ASSERT_NE(stil, nullptr);
  EXPECT_EQ(stil->toestand, S);
  EXPECT_EQ(toestand_op(vroeg, om(vrijdag, "12:29"))->doel, om(vrijdag, "12:30"));

  // no khutbah given: an ordinary Dhuhr
  dag.in.jumua.clear();
  const SchermDag zonder = scherm_dag(dag.in, ZAAL);
  EXPECT_EQ(zonder.rijen[2], (Rij{"dhuhr", "12:36", {"13:00"}}));
  EXPECT_EQ(toestand_op(zonder, om(vrijdag, "13:00"))->toestand, S);

  // khutbahs on a Thursday do not make it a Friday
  Dag donderdag(d(2026, 12, 17));
  donderdag.winter().in.jumua = {tijd(d(2026, 12, 17), "13:15")};
  const SchermDag gewoon = scherm_dag(donderdag.in, ZAAL);
  EXPECT_EQ(gewoon.rijen[2].sleutel, "dhuhr");
  EXPECT_EQ(toestand_op(gewoon, om(d(2026, 12, 17), "13:00"))->sleutel, "dhuhr");
  EXPECT_EQ(toestand_op(gewoon, om(d(2026, 12, 17), "13:00"))->toestand, S);
}

// Eid: the states follow each of its prayers (no wait for a congregation:
// the prayer's time is when it stands), with the Eid's name; the line from
// seven days before until the day.
TEST(SchermTijdlijn, EidDay) {
  const Datum eid_dag = d(2027, 3, 10);
  const Eid eid{"Eid al-Fitr", eid_dag, {tijd(eid_dag, "08:00"), tijd(eid_dag, "09:30")}};
  Dag dag(eid_dag);
  dag.met("fajr", "05:20", "05:45").met("sunrise", "07:05").met("dhuhr", "12:45", "13:15");
  dag.in.eid = {eid};
  const SchermDag s = scherm_dag(dag.in, ZAAL);
  const std::vector<Stap> stappen = {
      {"07:05", 0, V, "eid", "Eid al-Fitr", "08:00"}, {"08:00", 0, S, "eid", "Eid al-Fitr", ""},
      {"08:01", 0, G, "eid", "Eid al-Fitr", ""},      {"08:21", 0, V, "eid", "Eid al-Fitr", "09:30"},
      {"09:30", 0, S, "eid", "Eid al-Fitr", ""},      {"09:31", 0, G, "eid", "Eid al-Fitr", ""},
      {"09:51", 0, V, "dhuhr", "Dhuhr", "12:45"},
  };
  const auto deel = verwacht(eid_dag, stappen, om(eid_dag, "07:05"), om(eid_dag, "12:45"));
  const auto begin = std::find(s.tijdlijn.begin(), s.tijdlijn.end(), deel.front());
  ASSERT_NE(begin, s.tijdlijn.end());
  EXPECT_EQ(std::vector<Interval>(begin, begin + static_cast<std::ptrdiff_t>(deel.size())), deel);
  EXPECT_EQ(aftel_tekst(*toestand_op(s, om(eid_dag, "07:30")), om(eid_dag, "07:30")), "Eid al-Fitr over 30:00");
  // the Eid is no row of the table
  for (const auto& r : s.rijen) EXPECT_NE(r.sleutel, "eid");

  struct Geval {
    Datum datum;
    bool regel;
    bool vandaag;
  };
  const Geval gevallen[] = {{d(2027, 3, 2), false, false}, {d(2027, 3, 3), true, false},
                            {d(2027, 3, 9), true, false},  {eid_dag, true, true},
                            {d(2027, 3, 11), false, false}};
  for (const auto& g : gevallen) {
    Dag ander(g.datum);
    ander.met("sunrise", "07:05").met("dhuhr", "12:45");
    ander.in.eid = {eid};
    const SchermDag a = scherm_dag(ander.in, ZAAL);
    ASSERT_EQ(a.eid.size(), g.regel ? 1u : 0u) << datum_tekst(g.datum);
    if (!g.regel) continue;
    EXPECT_EQ(a.eid[0].regel, "Eid al-Fitr: 08:00 en 09:30");
    EXPECT_EQ(a.eid[0].vandaag, g.vandaag) << datum_tekst(g.datum);
    // the states follow the Eid on its day only
    const bool eid_in_lijn = std::any_of(a.tijdlijn.begin(), a.tijdlijn.end(),
                                         [](const Interval& i) { return i.sleutel == "eid"; });
    EXPECT_EQ(eid_in_lijn, g.vandaag) << datum_tekst(g.datum);
  }
}

// Fasting: in Ramadan (the Hijri month with the mosque's correction) or on any
// day with an Imsak, the line with Imsak and Iftar; its countdown from Asr's
// start until Iftar, while the main countdown stays the next prayer's.
TEST(SchermTijdlijn, RamadanLine) {
  struct Geval {
    Datum datum;
    int correctie;
    bool imsak;
    bool ramadan;
    std::string regel;  // "" no line
  };
  const Geval gevallen[] = {
      {d(2027, 2, 15), 0, true, true, "Imsak 05:50 \u00b7 Iftar 18:05"},
      {d(2027, 2, 15), 0, false, true, "Iftar 18:05"},
      {d(2027, 2, 7), 0, false, false, ""},  // 30 Sja'ban
      {d(2027, 2, 7), 1, false, true, "Iftar 18:05"},  // the mosque a day ahead
      {d(2027, 2, 8), -1, false, false, ""},  // 1 Ramadan, the mosque a day behind
      {d(2027, 3, 8), 1, false, false, ""},  // 29 Ramadan, a day ahead: Sjawwal
      {d(2026, 12, 17), 0, true, false, "Imsak 05:50 \u00b7 Iftar 18:05"},  // a voluntary fast
  };
  for (const auto& g : gevallen) {
    Dag dag(g.datum);
    dag.met("fajr", "06:00", "06:20").met("asr", "15:10", "15:20").met("maghrib", "18:05");
    if (g.imsak) dag.in.imsak = tijd(g.datum, "05:50");
    dag.in.hijri_correctie = g.correctie;
    const SchermDag s = scherm_dag(dag.in, ZAAL);
    EXPECT_EQ(s.ramadan, g.ramadan) << datum_tekst(g.datum) << " " << g.correctie;
    ASSERT_EQ(s.vasten.has_value(), !g.regel.empty()) << datum_tekst(g.datum) << " " << g.correctie;
    if (!s.vasten) continue;
    EXPECT_EQ(s.vasten->regel, g.regel);
    EXPECT_EQ(s.vasten->iftar, om(g.datum, "18:05"));
    EXPECT_EQ(s.vasten->vanaf, om(g.datum, "15:10"));
  }

  const Datum dag = d(2027, 2, 15);
  Dag ramadan(dag);
  ramadan.met("fajr", "06:00", "06:20").met("asr", "15:10", "15:20").met("maghrib", "18:05");
  const SchermDag s = scherm_dag(ramadan.in, ZAAL);
  EXPECT_EQ(s.hijri, "8 Ramadan 1448");
  ASSERT_TRUE(s.vasten);
  struct Moment {
    std::string om;
    int seconden;
    std::string iftar;
    std::string hoofd;
  };
  const Moment momenten[] = {
      {"15:09", 59, "", "Asr over 0:01"},
      {"15:10", 0, "Iftar over 2:55:00", "Iqamah Asr over 10:00"},
      {"17:02", 57, "Iftar over 1:02:03", "Maghrib over 1:02:03"},
      {"18:04", 59, "Iftar over 0:01", "Maghrib over 0:01"},
      {"18:05", 0, "", ""},  // Maghrib's silence
  };
  for (const auto& m : momenten) {
    const Seconden nu = om(dag, m.om, 0, m.seconden);
    EXPECT_EQ(iftar_tekst(*s.vasten, nu), m.iftar) << m.om;
    EXPECT_EQ(aftel_tekst(*toestand_op(s, nu), nu), m.hoofd) << m.om;
  }
}

// Without any congregation time the states follow the start: silence at the
// start, then the prayer.
TEST(SchermTijdlijn, PrayersWithoutCongregation) {
  const Datum datum = d(2026, 12, 17);
  Dag dag(datum);
  dag.met("fajr", "06:45").met("sunrise", "08:40").met("dhuhr", "12:35");
  const SchermDag s = scherm_dag(dag.in, ZAAL);
  const std::vector<Stap> stappen = {
      {"00:00", 0, V, "fajr", "Fajr", "06:45"},      {"06:45", 0, S, "fajr", "Fajr", ""},
      {"06:46", 0, G, "fajr", "Fajr", ""},           {"06:56", 0, V, "sunrise", "Shuruq", "08:40"},
      {"08:40", 0, V, "dhuhr", "Dhuhr", "12:35"},    {"12:35", 0, S, "dhuhr", "Dhuhr", ""},
      {"12:36", 0, G, "dhuhr", "Dhuhr", ""},         {"12:46", 0, V, "", "", ""},
  };
  EXPECT_EQ(s.tijdlijn, verwacht(datum, stappen, dag.in.van, dag.in.tot));
  for (const auto& i : s.tijdlijn) EXPECT_NE(i.toestand, I);
}

// A summer's night: Isha after midnight. The day's timeline runs on past its
// midnight until Isha's prayer is over; the countdown crosses midnight.
TEST(SchermTijdlijn, IshaAfterMidnight) {
  const Datum datum = d(2026, 6, 20);
  Dag dag(datum);
  dag.met("maghrib", "22:05", "22:10").met("isha", "00:35", "00:45", 1);
  const SchermDag s = scherm_dag(dag.in, ZAAL, Volgende{"fajr", "Fajr", om(datum, "03:10", 1)});
  const std::vector<Stap> stappen = {
      {"00:00", 0, V, "maghrib", "Maghrib", "22:05"}, {"22:05", 0, I, "maghrib", "Maghrib", "22:10"},
      {"22:10", 0, S, "maghrib", "Maghrib", ""},      {"22:11", 0, G, "maghrib", "Maghrib", ""},
      {"22:19", 0, V, "isha", "Isha", "+00:35"},      {"00:35", 1, I, "isha", "Isha", "+00:45"},
      {"00:45", 1, S, "isha", "Isha", ""},            {"00:46", 1, G, "isha", "Isha", ""},
  };
  EXPECT_EQ(s.tot, om(datum, "00:56", 1));
  EXPECT_EQ(s.tijdlijn, verwacht(datum, stappen, dag.in.van, s.tot));
  EXPECT_EQ(aftel_tekst(*toestand_op(s, om(datum, "23:32", 0, 57)), om(datum, "23:32", 0, 57)),
            "Isha over 1:02:03");
  EXPECT_EQ(toestand_op(s, om(datum, "00:50", 1))->toestand, G);
}

// A prayer that lasts past the next one's start keeps the screen: the next
// one's states begin when it is over.
TEST(SchermTijdlijn, APrayerThatLastsKeepsTheScreen) {
  const Datum datum = d(2026, 12, 17);
  Dag dag(datum);
  dag.met("maghrib", "16:30", "16:40").met("isha", "16:45", "17:00");
  const SchermDag s = scherm_dag(dag.in, ZAAL);
  // Maghrib's prayer 16:41-16:49 over Isha's start at 16:45
  EXPECT_EQ(toestand_op(s, om(datum, "16:46"))->toestand, G);
  EXPECT_EQ(toestand_op(s, om(datum, "16:46"))->sleutel, "maghrib");
  const Interval* daarna = toestand_op(s, om(datum, "16:49"));
  ASSERT_NE(daarna, nullptr);
  EXPECT_EQ(daarna->toestand, I);
  EXPECT_EQ(daarna->sleutel, "isha");
  EXPECT_EQ(daarna->van, om(datum, "16:49"));
}

// The hall's settings set the minutes: of the silence, of each prayer (a
// prayer not named: 10), none at all for zero.
TEST(SchermTijdlijn, HallSettingsSetTheMinutes) {
  const Datum datum = d(2026, 12, 17);
  const auto in = Dag(datum).met("asr", "14:20", "14:35").met("maghrib", "16:30").in;
  Zaal zaal;
  zaal.stil_min = 3;
  zaal.gebed_min = {{"maghrib", 5}};
  SchermDag s = scherm_dag(in, zaal);
  EXPECT_EQ(toestand_op(s, om(datum, "14:37", 0, 59))->toestand, S);
  EXPECT_EQ(toestand_op(s, om(datum, "14:38"))->toestand, G);
  EXPECT_EQ(toestand_op(s, om(datum, "14:47", 0, 59))->toestand, G);  // asr not named: 10
  EXPECT_EQ(toestand_op(s, om(datum, "14:48"))->toestand, V);
  EXPECT_EQ(toestand_op(s, om(datum, "16:37", 0, 59))->toestand, G);
  EXPECT_EQ(toestand_op(s, om(datum, "16:38"))->toestand, V);

  zaal.stil_min = 0;
  zaal.gebed_min = {{"asr", 0}};
  s = scherm_dag(in, zaal);
  EXPECT_EQ(toestand_op(s, om(datum, "14:35"))->toestand, V);
  EXPECT_EQ(toestand_op(s, om(datum, "14:35"))->sleutel, "maghrib");
  for (const auto& i : s.tijdlijn) EXPECT_NE(i.toestand, S);
}

TEST(SchermTekst, CountdownForm) {
  const std::pair<Seconden, const char*> gevallen[] = {
      {-5, "0:00"},       {0, "0:00"},        {1, "0:01"},        {59, "0:59"},         {299, "4:59"},
      {600, "10:00"},     {3599, "59:59"},    {3600, "1:00:00"},  {3723, "1:02:03"},    {36000, "10:00:00"},
      {86399, "23:59:59"}, {90000, "25:00:00"}};
  for (const auto& [rest, tekst] : gevallen) EXPECT_EQ(aftel_duur(rest), tekst) << rest;
}

TEST(SchermTekst, EidLine) {
  const Datum datum = d(2027, 3, 10);
  Eid e{"Eid al-Adha", datum, {}};
  EXPECT_EQ(eid_regel(e), "Eid al-Adha");
  e.tijden = {tijd(datum, "08:00")};
  EXPECT_EQ(eid_regel(e), "Eid al-Adha: 08:00");
  e.tijden.push_back(tijd(datum, "09:30"));
  EXPECT_EQ(eid_regel(e), "Eid al-Adha: 08:00 en 09:30");
  e.tijden.push_back(tijd(datum, "11:00"));
  EXPECT_EQ(eid_regel(e), "Eid al-Adha: 08:00, 09:30 en 11:00");
}
