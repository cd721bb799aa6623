/*
 * Checks lees_getal, which turns typed text into a double or a Dutch error text. White space at
 * both ends, Unicode spaces included, is dropped, and what remains must be one complete decimal
 * number. A result is read through gelukt(), after which either waarde or a non-empty fout
 * applies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kern/getal_lezer.h"

namespace tervalo {
namespace {

struct Goed {
  const char* tekst;
  double waarde;
};

TEST(GetalLezer, LeestEenDecimaalGetal) {
  const Goed gevallen[] = {
      {"51.5555", 51.5555}, {" -3 ", -3.0},   {"1e5", 1e5},     {"+.5", 0.5},
      {"5.", 5.0},          {"1E-3", 1e-3},   {"0", 0.0},       {"\t52\n", 52.0},
      {"-0.25e+2", -25.0},  {"007", 7.0},     {"5.0913", 5.0913},
      {"\xC2\xA0" "4.5\xE2\x80\x83", 4.5},  // no-break space before, em space after
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.tekst);
    const GelezenGetal r = lees_getal(g.tekst);
    EXPECT_TRUE(r.gelukt()) << r.fout;
    // Exact equality on purpose: the reader must round to the same double as the literal.
    EXPECT_EQ(r.waarde, g.waarde);
  }
}

TEST(GetalLezer, WeigertAllesBehalveEenGetal) {
  const char* gevallen[] = {"51,5", "nan", "inf",  "0x10", "",    "1 2",  "1e",   "--1",
                            ".",    "abc", "   ", "-inf", "NaN", "Infinity", "1_000", "1e5.5",
                            "+",    "e5",  "5e+", "1.2.3", "٣", "12abc", "+-1"};
  for (const char* t : gevallen) {
    SCOPED_TRACE(t);
    const GelezenGetal r = lees_getal(t);
    EXPECT_FALSE(r.gelukt());
    EXPECT_FALSE(r.fout.empty());
  }
}

TEST(GetalLezer, FoutTekstenZijnNederlandsEnNoemenHetVeld) {
  struct Geval {
    const char* tekst;
    const char* veld;
    const char* fout;
  };
  // The field name and colon appear only when a field is given. The quoted text is the trimmed
  // one, so "  nan " is reported as "nan".
  const Geval gevallen[] = {
      {"51,5", "Breedtegraad",
       "Breedtegraad: \"51,5\" is geen getal; gebruik een punt als decimaalteken, geen komma"},
      {"abc", "Lengtegraad", "Lengtegraad: \"abc\" is geen getal"},
      {"  nan ", "", "\"nan\" is geen getal"},
      {"", "Breedtegraad", "Breedtegraad: geen getal ingevuld"},
      {" \t ", "", "geen getal ingevuld"},
      {"1e400", "Lengtegraad", "Lengtegraad: \"1e400\" is te groot"},
      {"-1e400", "", "\"-1e400\" is te groot"},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.tekst);
    EXPECT_EQ(lees_getal(g.tekst, g.veld).fout, g.fout);
  }
}

// Too small is not an error as too large is: 1e-400 succeeds as 0.
TEST(GetalLezer, KleineWaardenEnNegatieveNul) {
  const GelezenGetal klein = lees_getal("1e-400");
  ASSERT_TRUE(klein.gelukt()) << klein.fout;
  EXPECT_EQ(klein.waarde, 0.0);
  const GelezenGetal nul = lees_getal("-0");
  ASSERT_TRUE(nul.gelukt());
  // -0.0 equals 0.0, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(nul.waarde));
}

}  // namespace
}  // namespace tervalo
