// Day schedule: time texts, the day roll-over, the next prayer and the countdown text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cfg_hulp.h"
#include "toestand/state.h"
#include "kern/klok.h"
#include "klok_hulp.h"
#include "kern/gebeden.h"
#include "toestand/volgend.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;
using tervalo::test::MetTijdzone;
using tervalo::test::VasteKlok;

namespace {

// Three consecutive days, Wednesday to Friday. The weekday matters because a jummah time counts
// only on a Friday, and the roll-over cases rely on DONDERDAG being the day after WOENSDAG.
constexpr Datum WOENSDAG{year{2026}, month{12}, day{16}};
constexpr Datum DONDERDAG{year{2026}, month{12}, day{17}};
constexpr Datum VRIJDAG{year{2026}, month{12}, day{18}};

// The times rise strictly, so no key rolls over to the next day. The expected values below repeat
// these texts, above all dhuhr 13:40 and isha 22:40, so a change here has to be carried through
// there.
const Tijden GEWONE_DAG = {{"fajr", "05:10"},  {"sunrise", "06:50"}, {"dhuhr", "13:40"},
                           {"asr", "17:05"},   {"maghrib", "20:55"}, {"isha", "22:40"}};

}  // namespace

// A key without a label comes back as itself, so a caller always has something to show. The fixed
// count of seven makes a label added to the table fail here until the list is extended.
TEST(Labels, EveryKeyHasItsLabelAndUnknownKeysShowThemselves) {
  EXPECT_EQ(label_voor("fajr"), "Fajr");
  EXPECT_EQ(label_voor("sunrise"), "Shuruq");
  EXPECT_EQ(label_voor("dhuhr"), "Dhuhr");
  EXPECT_EQ(label_voor("asr"), "Asr");
  EXPECT_EQ(label_voor("maghrib"), "Maghrib");
  EXPECT_EQ(label_voor("isha"), "Isha");
  EXPECT_EQ(label_voor("jummah"), "Jumu'ah");
  EXPECT_EQ(label_voor("tahajjud"), "tahajjud");
  EXPECT_EQ(LABELS().size(), 7u);
  // Ties the two tables together: a key put in VOLGORDE without a label would otherwise only show
  // up as a bare key on screen.
  for (const char* key : VOLGORDE) EXPECT_TRUE(LABELS().count(key)) << key;
}

TEST(AlsDt, ValidTextsGiveTheMomentWithZeroSeconds) {
  struct Geval {
    const char* tekst;
    int uur, minuut;
  };
  // Hours and minutes are each read as a number with optional white space, one sign and leading
  // zeros. "-0:00" passes because its value is 0, while "-1:00" is among the failures below: the
  // range counts, not the sign.
  const Geval gevallen[] = {
      {"05:07", 5, 7}, {"5:07", 5, 7},     {"0:0", 0, 0},       {"23:59", 23, 59},
      {" 5 : 07 ", 5, 7}, {"\t13:\n40", 13, 40}, {"+5:+7", 5, 7}, {"-0:00", 0, 0},
      {"005:007", 5, 7}, {"00:00", 0, 0},
  };
  for (const auto& g : gevallen) {
    auto m = als_dt(g.tekst, WOENSDAG);
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(m.has_value()) << "'" << g.tekst << "'";
    EXPECT_EQ(*m, om(WOENSDAG, g.uur, g.minuut)) << "'" << g.tekst << "'";
  }
}

TEST(AlsDt, InvalidTextsFail) {
  // These fail for different reasons: a wrong number of parts, a value just past the range (24:00,
  // 12:60), a space between sign and digits, or characters other than ASCII digits. The row of
  // twenty nines must fail as well and not wrap round to a valid hour.
  const char* gevallen[] = {
      "05:30:00", "05.30", "0530", "24:00", "12:60", "-1:00", "12:-1", "ab:cd", "5a:07",
      "05:07u",   "",      ":",    "05:",   ":07",   " : ",   "- 5:07", "5 5:07", "+-5:07",
      "0x5:07",   "5:07:", ":5:07", "1e1:00", "5,0:07", "99999999999999999999:00",
      "\xd9\xa5:07",  // an Arabic-Indic digit five
  };
  for (const char* t : gevallen) {
    EXPECT_FALSE(als_dt(t, WOENSDAG).has_value()) << "'" << t << "'";
  }
}

TEST(AlsDt, WithoutADateTakesTodayFromTheClock) {
  // One microsecond before midnight is still Thursday, so a date taken from a rounded-up time
  // would give Friday and fail.
  VasteKlok klok(om(DONDERDAG, 23, 59, 59) + microseconds(999999));
  EXPECT_EQ(als_dt("04:00"), om(DONDERDAG, 4, 0));
}

// Walks through the roll-over rule: a time earlier than the moment before it gets one day added,
// and that adjusted moment is what the next key is compared with. With fajr 05:00 and sunrise
// 04:00, sunrise becomes tomorrow 04:00; dhuhr 13:00 today lies before that, so it moves too. The
// shift is a single day, so dhuhr 03:00 lands on tomorrow 03:00 although that is still before
// sunrise.
TEST(DagMomenten, RollOverToTheNextDay) {
  const Datum morgen = DONDERDAG;
  struct Geval {
    const char* naam;
    Tijden tijden;
    // Listed in the order of the day. Comparing whole vectors checks that order as well, and that
    // ignored or invalid keys are absent.
    std::vector<std::pair<std::string, Moment>> verwacht;
  };
  // In the invalid-text case asr 06:00 is compared with sunrise 06:50, the last valid moment, and
  // therefore moves to tomorrow. Equal times do not move, since only a strictly earlier time
  // counts as past midnight.
  const Geval gevallen[] = {
      {"ordinary day keeps every key today",
       {{"fajr", "05:10"}, {"dhuhr", "13:40"}, {"isha", "22:40"}},
       {{"fajr", om(WOENSDAG, 5, 10)}, {"dhuhr", om(WOENSDAG, 13, 40)}, {"isha", om(WOENSDAG, 22, 40)}}},
      {"isha after midnight moves to tomorrow",
       {{"maghrib", "22:10"}, {"isha", "00:15"}},
       {{"maghrib", om(WOENSDAG, 22, 10)}, {"isha", om(morgen, 0, 15)}}},
      {"without maghrib isha compares with the key before it that is present",
       {{"asr", "17:05"}, {"isha", "00:15"}},
       {{"asr", om(WOENSDAG, 17, 5)}, {"isha", om(morgen, 0, 15)}}},
      {"an out-of-order text moves everything after it",
       {{"fajr", "05:00"}, {"sunrise", "04:00"}, {"dhuhr", "13:00"}},
       {{"fajr", om(WOENSDAG, 5, 0)}, {"sunrise", om(morgen, 4, 0)}, {"dhuhr", om(morgen, 13, 0)}}},
      {"a key moves at most one day",
       {{"fajr", "05:00"}, {"sunrise", "04:00"}, {"dhuhr", "03:00"}},
       {{"fajr", om(WOENSDAG, 5, 0)}, {"sunrise", om(morgen, 4, 0)}, {"dhuhr", om(morgen, 3, 0)}}},
      {"an invalid text is passed over and is not the previous moment",
       {{"fajr", "05:10"}, {"sunrise", "06:50"}, {"dhuhr", "13.40"}, {"asr", "06:00"}},
       {{"fajr", om(WOENSDAG, 5, 10)}, {"sunrise", om(WOENSDAG, 6, 50)}, {"asr", om(morgen, 6, 0)}}},
      {"equal times stay on the same day",
       {{"dhuhr", "13:00"}, {"asr", "13:00"}},
       {{"dhuhr", om(WOENSDAG, 13, 0)}, {"asr", om(WOENSDAG, 13, 0)}}},
      {"keys outside the order of the day are ignored",
       {{"jummah", "13:00"}, {"midnight", "00:30"}, {"fajr", "05:00"}},
       {{"fajr", om(WOENSDAG, 5, 0)}}},
      {"empty schedule", {}, {}},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(dag_momenten(g.tijden, WOENSDAG), g.verwacht) << g.naam;
  }
}

// Adding the day has to go through the calendar: 31 December plus one day is 1 January 2027, not a
// day 32.
TEST(DagMomenten, RollOverCrossesMonthAndYearEnds) {
  const Tijden t = {{"maghrib", "22:10"}, {"isha", "00:15"}};
  auto m = dag_momenten(t, Datum{year{2026}, month{12}, day{31}});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1].second, om(Datum{year{2027}, month{1}, day{1}}, 0, 15));
}

namespace {

// One row for both the ordinary and the Friday table. When key is empty, tijd and moment are not
// compared and hold filler.
struct VolgendGeval {
  const char* naam;
  Tijden tijden;
  std::string jummah;
  Moment nu;
  std::optional<std::string> key;  // nothing: no next prayer
  std::string tijd;
  Moment moment;
};

// An ASSERT here leaves only this function, so the caller's loop still runs the remaining cases.
void controleer(const VolgendGeval& g) {
  auto r = volgend_gebed_op(g.nu, g.tijden, g.jummah);
  if (!g.key) {
    // A result that should not exist is named in the message, and the check on r keeps an empty
    // optional from being read.
    EXPECT_FALSE(r.has_value()) << g.naam << ": got " << (r ? r->key : "");
    return;
  }
  ASSERT_TRUE(r.has_value()) << g.naam;
  EXPECT_EQ(r->key, *g.key) << g.naam;
  EXPECT_EQ(r->tijd, g.tijd) << g.naam;
  EXPECT_EQ(r->moment, g.moment) << g.naam;
}

}  // namespace

// The next prayer is the earliest rolled-over moment later than now, not the nearest clock text.
// With fajr 05:00 and sunrise 04:00 at 03:00, sunrise looks nearer but belongs to Thursday, so
// fajr wins. At 06:00 fajr has passed, and sunrise on Thursday 04:00 comes before dhuhr on
// Thursday 13:00.
TEST(VolgendGebed, OrdinaryDaysAndRollOver) {
  const Moment nul{};
  const VolgendGeval gevallen[] = {
      {"morning: dhuhr", GEWONE_DAG, "", om(WOENSDAG, 7, 0), "dhuhr", "13:40", om(WOENSDAG, 13, 40)},
      {"sunrise is a candidate", GEWONE_DAG, "", om(WOENSDAG, 6, 0), "sunrise", "06:50",
       om(WOENSDAG, 6, 50)},
      {"after midnight: fajr today", GEWONE_DAG, "", om(WOENSDAG, 0, 1), "fajr", "05:10",
       om(WOENSDAG, 5, 10)},
      {"after the last time: nothing, tomorrow is never looked at", GEWONE_DAG, "",
       om(WOENSDAG, 23, 0), std::nullopt, "", nul},
      {"isha at 00:15 is next at 23:00", {{"maghrib", "22:10"}, {"isha", "00:15"}}, "",
       om(WOENSDAG, 23, 0), "isha", "00:15", om(DONDERDAG, 0, 15)},
      {"isha at 00:15 without maghrib", {{"asr", "17:05"}, {"isha", "00:15"}}, "",
       om(WOENSDAG, 18, 0), "isha", "00:15", om(DONDERDAG, 0, 15)},
      {"out of order: fajr today at 03:00", {{"fajr", "05:00"}, {"sunrise", "04:00"}, {"dhuhr", "13:00"}},
       "", om(WOENSDAG, 3, 0), "fajr", "05:00", om(WOENSDAG, 5, 0)},
      {"out of order: after fajr the moved sunrise", {{"fajr", "05:00"}, {"sunrise", "04:00"},
       {"dhuhr", "13:00"}}, "", om(WOENSDAG, 6, 0), "sunrise", "04:00", om(DONDERDAG, 4, 0)},
      {"invalid dhuhr passed over, asr compared with sunrise",
       {{"fajr", "05:10"}, {"sunrise", "06:50"}, {"dhuhr", "13.40"}, {"asr", "17:05"}}, "",
       om(WOENSDAG, 12, 0), "asr", "17:05", om(WOENSDAG, 17, 5)},
      {"all texts invalid", {{"fajr", "x"}, {"dhuhr", "25:00"}}, "", om(WOENSDAG, 1, 0),
       std::nullopt, "", nul},
      {"empty schedule", {}, "", om(WOENSDAG, 1, 0), std::nullopt, "", nul},
      {"the text is returned unchanged", {{"fajr", " 5:7 "}}, "", om(WOENSDAG, 1, 0), "fajr", " 5:7 ",
       om(WOENSDAG, 5, 7)},
      {"equal moments: the earlier key in the order of the day wins",
       {{"dhuhr", "13:00"}, {"asr", "13:00"}}, "", om(WOENSDAG, 12, 0), "dhuhr", "13:00",
       om(WOENSDAG, 13, 0)},
      {"jummah on a Wednesday has no effect", GEWONE_DAG, "13:30", om(WOENSDAG, 12, 0), "dhuhr",
       "13:40", om(WOENSDAG, 13, 40)},
  };
  for (const auto& g : gevallen) controleer(g);
}

// The comparison with now is strict. At 13:40 sharp dhuhr drops out and asr takes over, and at
// 22:40 sharp nothing is left, because the next day's schedule is not consulted.
TEST(VolgendGebed, AMomentEqualToNowIsNoLongerACandidate) {
  const Tijden t = GEWONE_DAG;
  controleer({"one microsecond before", t, "", om(WOENSDAG, 13, 40) - microseconds(1), "dhuhr",
              "13:40", om(WOENSDAG, 13, 40)});
  controleer({"exactly at the time", t, "", om(WOENSDAG, 13, 40), "asr", "17:05",
              om(WOENSDAG, 17, 5)});
  controleer({"last moment of the day exactly", t, "", om(WOENSDAG, 22, 40), std::nullopt, "",
              Moment{}});
}

// On a Friday jummah joins the candidates beside dhuhr and does not replace it: at 13:35, after a
// jummah of 13:30, dhuhr 13:40 is still to come. It takes no part in the roll-over, so a jummah of
// 00:15 seen at 23:00 is simply past, where an isha of 00:15 would move to the next day.
TEST(VolgendGebed, FridayPrayer) {
  const Tijden t = GEWONE_DAG;
  const VolgendGeval gevallen[] = {
      {"jummah before dhuhr", t, "13:30", om(VRIJDAG, 12, 0), "jummah", "13:30", om(VRIJDAG, 13, 30)},
      {"after jummah: dhuhr", t, "13:30", om(VRIJDAG, 13, 35), "dhuhr", "13:40", om(VRIJDAG, 13, 40)},
      {"jummah equal to dhuhr: dhuhr wins", t, "13:40", om(VRIJDAG, 12, 0), "dhuhr", "13:40",
       om(VRIJDAG, 13, 40)},
      {"jummah after dhuhr", t, "14:00", om(VRIJDAG, 13, 45), "jummah", "14:00", om(VRIJDAG, 14, 0)},
      {"jummah without a colon ignored", t, "13.30", om(VRIJDAG, 12, 0), "dhuhr", "13:40",
       om(VRIJDAG, 13, 40)},
      {"jummah 25:00 ignored", t, "25:00", om(VRIJDAG, 12, 0), "dhuhr", "13:40", om(VRIJDAG, 13, 40)},
      {"jummah text returned unchanged", t, "1:30 ", om(VRIJDAG, 0, 30), "jummah", "1:30 ",
       om(VRIJDAG, 1, 30)},
      {"jummah never moves to tomorrow", {{"isha", "22:40"}}, "00:15", om(VRIJDAG, 23, 0),
       std::nullopt, "", Moment{}},
      {"jummah alone on an empty Friday schedule", {}, "13:30", om(VRIJDAG, 9, 0), "jummah",
       "13:30", om(VRIJDAG, 13, 30)},
      {"empty jummah on a Friday", {}, "", om(VRIJDAG, 9, 0), std::nullopt, "", Moment{}},
      {"Thursday: jummah has no effect", t, "13:30", om(DONDERDAG, 12, 0), "dhuhr", "13:40",
       om(DONDERDAG, 13, 40)},
  };
  for (const auto& g : gevallen) controleer(g);
}

TEST(VolgendGebed, ReadsTheClockThePublishedScheduleAndTheJummahSetting) {
  VasteKlok klok(om(VRIJDAG, 12, 0));
  // The schedule and settings are shared by the whole test program. The settings are copied before
  // the first change, and the destructor also runs when an ASSERT ends the test early, so later
  // tests do not inherit them.
  struct Herstel {
    Json cfg = cfg_kopie();
    ~Herstel() {
      tijden_publiceer({});
      cfg_bewerk([this](Json& c) { c = cfg; });
    }
  } herstel;
  tijden_publiceer(GEWONE_DAG);

  // At 12:00 jummah 13:30 comes before dhuhr 13:40, so the answer tells whether the setting was
  // read.
  cfg_ruw("jummah", "13:30");
  auto r = volgend_gebed();
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->key, "jummah");

  // a setting of another type counts as no Friday prayer
  for (const Json& vreemd : {Json(1330), Json(nullptr), Json::array({"13:30"}), Json(true)}) {
    // Nothing is converted or unwrapped: even a list holding "13:30" leaves dhuhr as the next
    // prayer.
    cfg_ruw("jummah", vreemd);
    r = volgend_gebed();
    ASSERT_TRUE(r.has_value()) << vreemd.dump();
    EXPECT_EQ(r->key, "dhuhr") << vreemd.dump();
  }

  // Past isha at 22:40 with no usable jummah, so no candidate remains.
  klok.zet(om(VRIJDAG, 23, 0));
  EXPECT_FALSE(volgend_gebed().has_value());
}

TEST(FormatRest, CountdownTexts) {
  struct Geval {
    double sec;
    const char* tekst;
  };
  // Seconds are cut off, never rounded: 3959.9 is one hour and 359.9 s, hence 5 minutes. Hours do
  // not wrap at 24, so 1000 * 3600 + 61 gives 1000u 1m. Zero and below give no text, while half a
  // second already gives 0m.
  const Geval gevallen[] = {
      {0, ""},          {-3, ""},          {-0.0, ""},         {0.5, "0m"},
      {59, "0m"},       {59.999, "0m"},    {60, "1m"},         {3599, "59m"},
      {3599.9999, "59m"}, {3600, "1u 0m"}, {3900, "1u 5m"},    {3959.9, "1u 5m"},
      {7199.999999, "1u 59m"}, {25 * 3600, "25u 0m"}, {1000 * 3600 + 61, "1000u 1m"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(format_rest(g.sec), g.tekst) << g.sec;
  // NaN compares false with everything, so a test for zero or less does not catch it by itself.
  EXPECT_EQ(format_rest(std::nan("")), "");
}

TEST(FormatRest, ValuesJustBelowAWholeHourAreNotRoundedUp) {
  for (int u = 1; u < 2000; ++u) {
    // The largest double below the whole hour. Dividing it by 3600 before cutting off can round
    // back up to u; for u = 2 the text must stay 1u 59m and not become 2u 0m.
    double sec = std::nextafter(u * 3600.0, 0.0);
    EXPECT_EQ(format_rest(sec), (u == 1 ? std::string("59m") : std::to_string(u - 1) + "u 59m"))
        << u;
  }
}

// The countdown on the nights the clocks change: the wall clock says one thing,
// the time that really has to pass is an hour shorter or longer.
TEST(Countdown, DaylightSavingNightsGiveTheRealRemainingTime) {
  // Must be in force before the remaining seconds are worked out, since the same two wall-clock
  // moments lie a different time apart in another zone.
  MetTijdzone tz("Europe/Amsterdam");
  struct Geval {
    const char* naam;
    Datum datum;
    int nu_u, nu_m;
    const char* fajr;
    const char* verwacht;
  };
  // On this date 02:00 jumps to 03:00; on the autumn date 03:00 falls back to 02:00.
  const Datum lente{year{2026}, month{3}, day{29}};
  const Datum herfst{year{2026}, month{10}, day{25}};
  const Geval gevallen[] = {
      {"spring night: one hour less", lente, 0, 30, "04:30", "3u 0m"},
      {"spring night, now after the change", lente, 3, 30, "04:30", "1u 0m"},
      {"autumn night: one hour more", herfst, 0, 30, "04:30", "5u 0m"},
      {"autumn night, now after the change", herfst, 3, 30, "04:30", "1u 0m"},
      {"an ordinary night", WOENSDAG, 0, 30, "04:30", "4u 0m"},
  };
  for (const auto& g : gevallen) {
    const Moment nu = om(g.datum, g.nu_u, g.nu_m);
    auto v = volgend_gebed_op(nu, {{"fajr", g.fajr}}, "");
    ASSERT_TRUE(v.has_value()) << g.naam;
    // From 00:30 to 04:30 is four hours on the wall clock in all three such cases, yet 3, 5 and 4
    // hours really pass. Subtracting the moments directly would give 4u 0m each time.
    EXPECT_EQ(format_rest(seconden_tussen(nu, v->moment)), g.verwacht) << g.naam;
  }
}
