// The Hijri date by ICU's Umm al-Qura calendar: against ICU's own answers
// (through its C interface) over many years, a few known dates, the
// correction of whole days, and the text with its Dutch month names.
#include <gtest/gtest.h>

#include <unicode/ucal.h>

#include <chrono>
#include <string>

#include "kalender/hijri.h"
#include "kern/instellingen.h"

using namespace tervalo;
using namespace std::chrono;

namespace {

Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

// ICU's answer for the civil date, asked another way: a calendar opened by
// its C interface, set to midnight UTC plus one hour of that day.
HijriDatum icu_antwoord(const Datum& datum) {
  UErrorCode status = U_ZERO_ERROR;
  const UChar utc[] = {'U', 'T', 'C', 0};
  UCalendar* kal = ucal_open(utc, -1, "ar@calendar=islamic-umalqura", UCAL_DEFAULT, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  const double ms = static_cast<double>(sys_days{datum}.time_since_epoch().count()) * 86400000.0 + 3600000.0;
  ucal_setMillis(kal, ms, &status);
  HijriDatum h{ucal_get(kal, UCAL_YEAR, &status), ucal_get(kal, UCAL_MONTH, &status) + 1,
               ucal_get(kal, UCAL_DATE, &status)};
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  ucal_close(kal);
  return h;
}

}  // namespace

TEST(Hijri, AgreesWithIcuOverSeventyYears) {
  int gezien = 0;
  for (sys_days dag = sys_days{d(1990, 1, 1)}; dag < sys_days{d(2060, 1, 1)}; dag += days{13}) {
    const Datum datum{dag};
    const auto h = hijri_datum(datum);
    ASSERT_TRUE(h) << datum_tekst(datum);
    EXPECT_EQ(*h, icu_antwoord(datum)) << datum_tekst(datum);
    ++gezien;
  }
  EXPECT_GT(gezien, 1900);
}

TEST(Hijri, KnownDatesOfUmmAlQura) {
  struct Geval {
    Datum datum;
    HijriDatum verwacht;
    const char* tekst;
  };
  const Geval gevallen[] = {
      {d(2026, 2, 17), {1447, 8, 29}, "29 Sja'ban 1447"},
      {d(2026, 2, 18), {1447, 9, 1}, "1 Ramadan 1447"},
      {d(2026, 3, 19), {1447, 9, 30}, "30 Ramadan 1447"},
      {d(2026, 3, 20), {1447, 10, 1}, "1 Sjawwal 1447"},
      {d(2026, 12, 18), {1448, 7, 9}, "9 Rajab 1448"},
      {d(2025, 6, 26), {1447, 1, 1}, "1 Moeharram 1447"},
  };
  for (const auto& g : gevallen) {
    const auto h = hijri_datum(g.datum);
    ASSERT_TRUE(h) << datum_tekst(g.datum);
    EXPECT_EQ(*h, g.verwacht) << datum_tekst(g.datum);
    EXPECT_EQ(hijri_tekst(*h), g.tekst);
  }
}

TEST(Hijri, MonthNamesInTheirDutchTransliteration) {
  const char* verwacht[] = {"Moeharram", "Safar",   "Rabi' al-awwal", "Rabi' al-akhir",
                            "Djoemada al-oela", "Djoemada al-akhira", "Rajab", "Sja'ban",
                            "Ramadan",   "Sjawwal", "Dhoe al-Qa'da",  "Dhoe al-Hiddja"};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_STREQ(HIJRI_MAANDEN()[static_cast<std::size_t>(m - 1)], verwacht[m - 1]);
    EXPECT_EQ(hijri_tekst({1447, m, 3}), "3 " + std::string(verwacht[m - 1]) + " 1447");
  }
}

// The correction moves the day whole days, across the end of a month and of a year.
TEST(Hijri, CorrectionOfWholeDays) {
  struct Geval {
    Json correctie;
    const char* tekst;
  };
  const Geval gevallen[] = {
      {-2, "28 Ramadan 1447"}, {-1, "29 Ramadan 1447"}, {0, "30 Ramadan 1447"},
      {1, "1 Sjawwal 1447"},   {2, "2 Sjawwal 1447"},
      {3, "30 Ramadan 1447"},   // out of range: refused, no correction
      {0.5, "30 Ramadan 1447"},  // not a whole number: refused
  };
  testing::internal::CaptureStderr();
  for (const auto& g : gevallen)
    EXPECT_EQ(hijri_tekst_op(d(2026, 3, 19), Json{{sleutel::HIJRI_CORRECTIE, g.correctie}}), g.tekst)
        << g.correctie.dump();
  const std::string fout = testing::internal::GetCapturedStderr();
  EXPECT_NE(fout.find("instelling \"hijri_correctie\" genegeerd: 3 ligt niet van -2 tot en met 2"), std::string::npos)
      << fout;
  EXPECT_NE(fout.find("instelling \"hijri_correctie\" genegeerd: geen geheel getal"), std::string::npos) << fout;
  // the year's turn: the last day of Dhoe al-Hiddja 1446, a day on
  EXPECT_EQ(hijri_tekst_op(d(2025, 6, 25), Json{{sleutel::HIJRI_CORRECTIE, 1}}), "1 Moeharram 1447");
  EXPECT_EQ(hijri_tekst_op(d(2025, 6, 26), Json::object()), "1 Moeharram 1447");
}

// The month as the mosque announces it: around the start and the end of
// Ramadan 1448 (by the calculation 8 February to 8 March 2027), each
// correction from -2 to 2 days, and whether the day is in Ramadan.
TEST(Hijri, MonthAcrossTheCorrection) {
  struct Geval {
    Datum datum;
    int correctie;
    const char* tekst;
  };
  const Geval gevallen[] = {
      {d(2027, 2, 7), -2, "28 Sja'ban 1448"}, {d(2027, 2, 7), -1, "29 Sja'ban 1448"},
      {d(2027, 2, 7), 0, "30 Sja'ban 1448"},  {d(2027, 2, 7), 1, "1 Ramadan 1448"},
      {d(2027, 2, 7), 2, "2 Ramadan 1448"},   {d(2027, 2, 8), -2, "29 Sja'ban 1448"},
      {d(2027, 2, 8), -1, "30 Sja'ban 1448"}, {d(2027, 2, 8), 0, "1 Ramadan 1448"},
      {d(2027, 2, 9), -1, "1 Ramadan 1448"},  {d(2027, 3, 8), -2, "27 Ramadan 1448"},
      {d(2027, 3, 8), 0, "29 Ramadan 1448"},  {d(2027, 3, 8), 1, "1 Sjawwal 1448"},
      {d(2027, 3, 9), -1, "29 Ramadan 1448"}, {d(2027, 3, 9), 0, "1 Sjawwal 1448"},
      {d(2027, 3, 10), -2, "29 Ramadan 1448"}, {d(2027, 3, 10), 2, "4 Sjawwal 1448"},
  };
  for (const auto& g : gevallen) {
    const auto h = hijri_datum(g.datum, g.correctie);
    ASSERT_TRUE(h) << datum_tekst(g.datum) << " " << g.correctie;
    EXPECT_EQ(hijri_tekst(*h), g.tekst) << datum_tekst(g.datum) << " " << g.correctie;
    EXPECT_EQ(h->maand == 9, std::string(g.tekst).find("Ramadan") != std::string::npos)
        << datum_tekst(g.datum) << " " << g.correctie;
  }
}

// The civil date as a whole: the computer's zone changes nothing.
TEST(Hijri, TheComputersZonePlaysNoPart) {
  for (const char* tz : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "Europe/Amsterdam"}) {
    setenv("TZ", tz, 1);
    tzset();
    EXPECT_EQ(hijri_tekst(*hijri_datum(d(2026, 12, 18))), "9 Rajab 1448") << tz;
  }
  unsetenv("TZ");
  tzset();
}
