// The injectable clock, dates, and the real time between two wall-clock moments.
#include <gtest/gtest.h>

#include "kern/klok.h"
#include "klok_hulp.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::MetTijdzone;

namespace {

// The arguments run year, month, day as plain numbers, so the calls below read like ISO dates.
Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

}  // namespace

TEST(Klok, InjectedClocksAreUsedUntilCleared) {
  // The microseconds show that the injected moment comes back unrounded.
  const Moment vast = moment_op(d(2026, 2, 28), 23, 59, 59) + microseconds(123456);
  zet_klok([&] { return vast; }, [] { return 1234.5; });
  EXPECT_EQ(nu_lokaal(), vast);
  EXPECT_EQ(wandklok_sec(), 1234.5);
  // The date follows the injected local clock, not the wall clock, whose 1234.5 seconds would fall
  // in 1970.
  EXPECT_EQ(vandaag(), d(2026, 2, 28));

  // replacing the local clock alone
  zet_klok([&] { return vast + seconds(1); });
  // One second after 23:59:59.123456 is 00:00:00.123456 the next day, and 2026 has no 29 February.
  EXPECT_EQ(vandaag(), d(2026, 3, 1));
  // The injected function refers to a local variable of this test, so it must be cleared before
  // the test ends. The checks above are EXPECTs, so a failure does not skip this line.
  zet_klok({});
}

// Year, month and day are padded with zeros to four, two and two digits, so the year 987 gives
// "0987".
TEST(Klok, DatesTextsAndWeekdays) {
  EXPECT_EQ(datum_tekst(d(2026, 1, 5)), "2026-01-05");
  EXPECT_EQ(datum_tekst(d(2026, 12, 17)), "2026-12-17");
  EXPECT_EQ(datum_tekst(d(987, 3, 9)), "0987-03-09");

  // Weekdays count from Monday as 0 to Sunday as 6, unlike the C encoding, where Sunday is 0.
  struct Geval {
    Datum datum;
    int weekdag;
  };
  const Geval gevallen[] = {
      {d(2026, 12, 14), 0},  // Monday
      {d(2026, 12, 18), 4},  // Friday
      {d(2026, 12, 20), 6},  // Sunday
      {d(2024, 2, 29), 3},   // Thursday, leap day
  };
  for (const auto& g : gevallen) EXPECT_EQ(weekdag(g.datum), g.weekdag) << datum_tekst(g.datum);

  // This is the last microsecond of the year: the date is cut off, not rounded, and one
  // microsecond more reaches 1 January.
  const Moment m = moment_op(d(2026, 12, 31), 23, 59, 59) + microseconds(999999);
  EXPECT_EQ(datum_van(m), d(2026, 12, 31));
  EXPECT_EQ(datum_van(m + microseconds(1)), d(2027, 1, 1));
}

TEST(SecondenTussen, PlainDifferenceOutsideAChange) {
  // Both moments are local times, so the real time between them depends on a zone; naming one
  // keeps the result independent of the computer's own setting.
  MetTijdzone tz("Europe/Amsterdam");
  const Moment a = moment_op(d(2026, 12, 17), 13, 0) + microseconds(250000);
  const Moment b = moment_op(d(2026, 12, 17), 13, 40);
  // The clock shows 40 minutes, 2400 seconds, less the quarter second already passed. Swapping the
  // arguments only turns the sign.
  EXPECT_DOUBLE_EQ(seconden_tussen(a, b), 2399.75);
  EXPECT_DOUBLE_EQ(seconden_tussen(b, a), -2399.75);
  EXPECT_EQ(seconden_tussen(a, a), 0.0);
  // a whole summer day
  EXPECT_DOUBLE_EQ(seconden_tussen(moment_op(d(2026, 7, 1), 0, 0), moment_op(d(2026, 7, 2), 0, 0)),
                   86400.0);
  // a microsecond is kept
  EXPECT_DOUBLE_EQ(seconden_tussen(b - microseconds(1), b), 1e-6);
}

// Each row sets what the clocks show against the time that really passes. From 00:30 to 04:30 is
// four hours on the clock, but three in spring, when an hour is skipped, and five in autumn, when
// one is repeated.
TEST(SecondenTussen, DaylightSavingNights) {
  MetTijdzone tz("Europe/Amsterdam");
  struct Geval {
    const char* naam;
    Moment van, tot;
    double sec;
  };
  const Datum lente = d(2026, 3, 29);   // 02:00 CET becomes 03:00 CEST
  const Datum herfst = d(2026, 10, 25);  // 03:00 CEST becomes 02:00 CET
  // None of these moments lies in the repeated hour from 02:00 to 03:00, so each local time has
  // one meaning and the present plays no part.
  const Geval gevallen[] = {
      {"spring, across the change", moment_op(lente, 0, 30), moment_op(lente, 4, 30), 3 * 3600.0},
      {"spring, backwards", moment_op(lente, 4, 30), moment_op(lente, 0, 30), -3 * 3600.0},
      {"spring, just across", moment_op(lente, 1, 59, 59), moment_op(lente, 3, 0), 1.0},
      {"spring, both before", moment_op(lente, 0, 30), moment_op(lente, 1, 30), 3600.0},
      {"spring, both after", moment_op(lente, 3, 30), moment_op(lente, 4, 30), 3600.0},
      {"spring, whole day", moment_op(lente, 0, 0), moment_op(d(2026, 3, 30), 0, 0), 23 * 3600.0},
      {"autumn, across the change", moment_op(herfst, 0, 30), moment_op(herfst, 4, 30), 5 * 3600.0},
      {"autumn, evening before to the morning", moment_op(d(2026, 10, 24), 22, 0),
       moment_op(herfst, 5, 0) + microseconds(500000), 8 * 3600.0 + 0.5},
      {"autumn, whole day", moment_op(herfst, 0, 0), moment_op(d(2026, 10, 26), 0, 0), 25 * 3600.0},
      {"autumn, both after", moment_op(herfst, 3, 30), moment_op(herfst, 4, 30), 3600.0},
  };
  for (const auto& g : gevallen) EXPECT_DOUBLE_EQ(seconden_tussen(g.van, g.tot), g.sec) << g.naam;
}

TEST(SecondenTussen, ZonesWithoutDaylightSavingAndSouthernSummerTime) {
  {
    // The same date and times as the Amsterdam spring change, now in a zone without one, must give
    // the full four hours.
    MetTijdzone tz("UTC");
    EXPECT_DOUBLE_EQ(seconden_tussen(moment_op(d(2026, 3, 29), 0, 30), moment_op(d(2026, 3, 29), 4, 30)),
                     4 * 3600.0);
  }
  {
    // Sydney: summer time ends 2026-04-05 at 03:00, starts 2026-10-04 at 02:00
    MetTijdzone tz("Australia/Sydney");
    // Five hours on the clock plus the repeated hour make six; in October the skipped hour leaves
    // four.
    EXPECT_DOUBLE_EQ(seconden_tussen(moment_op(d(2026, 4, 5), 0, 0), moment_op(d(2026, 4, 5), 5, 0)),
                     6 * 3600.0);
    EXPECT_DOUBLE_EQ(seconden_tussen(moment_op(d(2026, 10, 4), 0, 0), moment_op(d(2026, 10, 4), 5, 0)),
                     4 * 3600.0);
  }
}

TEST(SecondenTussen, TheRepeatedHourCountsFromThePresentsOwnOffset) {
  // 2026-10-25 in Amsterdam: 03:00 CEST becomes 02:00 CET, so 02:00-03:00 is
  // passed twice. The present's wall clock (seconds since the epoch) tells the
  // two passes apart where the local wall-clock value cannot.
  MetTijdzone tz("Europe/Amsterdam");
  const Datum herfst = d(2026, 10, 25);
  // The arguments are UTC hours on the same date. Summer time is UTC+2 and winter time UTC+1, so
  // the first 02:30 is utc(0, 30) and the second is utc(1, 30).
  auto utc = [&](int u, int m, int s = 0) {
    return duration<double>((sys_days{herfst} + hours(u) + minutes(m) + seconds(s)).time_since_epoch())
        .count();
  };
  struct Geval {
    const char* naam;
    Moment nu;     // the local clock
    double wand;   // the wall clock at that moment
    Moment gebed;
    double sec;
  };
  // The first two rows share the local time and differ only in the wall clock. 03:10 in winter
  // time is 02:10 UTC, so 100 minutes remain from 00:30 UTC and 40 from 01:30 UTC. In the fifth
  // row the wall clock is two seconds ahead, yet the answer stays 6000 seconds: it only selects
  // the pass, while the local value remains the starting point.
  const Geval gevallen[] = {
      {"first 02:30 (summer time) to 03:10", moment_op(herfst, 2, 30), utc(0, 30),
       moment_op(herfst, 3, 10), 3600.0 + 40 * 60.0},
      {"second 02:30 (winter time) to 03:10", moment_op(herfst, 2, 30), utc(1, 30),
       moment_op(herfst, 3, 10), 40 * 60.0},
      {"last second of the first pass", moment_op(herfst, 2, 59, 59), utc(0, 59, 59),
       moment_op(herfst, 3, 10), 3600.0 + 10 * 60.0 + 1},
      {"first second of the second pass", moment_op(herfst, 2, 0), utc(1, 0),
       moment_op(herfst, 3, 10), 70 * 60.0},
      {"a local clock read a moment earlier", moment_op(herfst, 2, 30), utc(0, 30, 2),
       moment_op(herfst, 3, 10), 3600.0 + 40 * 60.0},
      {"second pass, a prayer at 05:00", moment_op(herfst, 2, 15), utc(1, 15),
       moment_op(herfst, 5, 0), 2 * 3600.0 + 45 * 60.0},
  };
  for (const auto& g : gevallen) {
    // Both functions refer to the current row, so they are valid for this round only; the next
    // round, and after the loop the call below, replaces them.
    zet_klok([&] { return g.nu; }, [&] { return g.wand; });
    EXPECT_DOUBLE_EQ(seconden_tussen(nu_lokaal(), g.gebed), g.sec) << g.naam;
  }
  // A moment that is not the present keeps its own offset: 01:30 is summer
  // time whatever the clock says now.
  zet_klok([&] { return moment_op(herfst, 2, 30); }, [&] { return utc(1, 30); });
  // 01:30 in summer time is 23:30 UTC the evening before and 03:10 in winter time is 02:10 UTC, so
  // 2 hours and 40 minutes pass.
  EXPECT_DOUBLE_EQ(seconden_tussen(moment_op(herfst, 1, 30), moment_op(herfst, 3, 10)),
                   2 * 3600.0 + 40 * 60.0);
  // The injected functions refer to locals of this test, so they must not stay in place after it.
  zet_klok({});
}

// The one reader of dates, under each caller's form: the service (strict),
// a timetable (spaces around, day first), the command line (year 1 on).
TEST(LeesDatum, EachFormAcceptsWhatItSays) {
  // The default form is the strict one. The other two change only the members they name, so the
  // form starting at year 1 still refuses spaces and day-first dates.
  constexpr DatumVorm STRIKT{};
  constexpr DatumVorm TABEL{.spaties_rond = true, .dag_eerst = true};
  constexpr DatumVorm JAAR_EEN{.kleinste_jaar = 1};
  // The outcomes are kept apart: the date was read, the text has no accepted shape, or the shape
  // is right but the date is not accepted.
  constexpr auto G = DatumFout::geen, V = DatumFout::onbekende_vorm, B = DatumFout::bestaat_niet;
  struct Geval {
    const char* tekst;
    DatumFout strikt, tabel, jaar_een;
    Datum verwacht;
  };
  const Datum dag{year{2026}, January, day{5}};
  // The shape is judged before the date: "31-02-2026" reaches the calendar check only under the
  // day-first form and is an unknown shape for the others. Year 0 has the right shape, so the form
  // that starts at year 1 reports it as not existing. Mixed separators, as in "5-1/2026", are
  // refused by every form.
  const Geval gevallen[] = {
      {"2026-01-05", G, G, G, dag},
      {" 2026-01-05", V, G, V, dag},
      {"2026-01-05\t", V, G, V, dag},
      {"5-1-2026", V, G, V, dag},
      {"05/01/2026", V, G, V, dag},
      {"5-1/2026", V, V, V, {}},
      {"2026/01/05", V, V, V, {}},
      {"2026-1-5", V, V, V, {}},
      {"2026-01-5x", V, V, V, {}},
      {"+026-01-05", V, V, V, {}},
      {"", V, V, V, {}},
      {"2026-02-30", B, B, B, {}},
      {"31-02-2026", V, B, V, {}},
      {"2026-13-01", B, B, B, {}},
      {"0000-01-01", G, G, B, Datum{year{0}, January, day{1}}},
      {"9999-12-31", G, G, G, Datum{year{9999}, December, day{31}}},
  };
  for (const auto& g : gevallen) {
    const std::pair<DatumVorm, DatumFout> vormen[] = {{STRIKT, g.strikt}, {TABEL, g.tabel}, {JAAR_EEN, g.jaar_een}};
    int i = 0;
    for (const auto& [vorm, fout] : vormen) {
      // Each round starts from an empty date, so the check below can tell that a failed read left
      // it unchanged. Inside this loop the variable hides the helper function of the same name.
      Datum d{};
      EXPECT_EQ(lees_datum(g.tekst, d, vorm), fout) << '"' << g.tekst << "\" form " << i;
      if (fout == G) EXPECT_EQ(d, g.verwacht) << g.tekst;
      else EXPECT_EQ(d, Datum{}) << "untouched on failure: " << g.tekst;
      ++i;
    }
  }
}
