/*
 * Checks that vouw brings different spellings to one lower-case form with single spaces, and that
 * begint_woord finds a term only at the start of a word.
 */
#include <gtest/gtest.h>

#include "kern/vouwen.h"

using tervalo::begint_woord;
using tervalo::vouw;

TEST(Vouwen, FoldsCaseAccentsAndSeparators) {
  // The literal "a\xFF" "b" is split because the hex escape would otherwise take the b as a digit.
  const std::pair<const char*, const char*> gevallen[] = {
      {"Eindhoven", "eindhoven"},
      {"ULU CAMİİ", "ulu camii"},
      {"El-Fath", "el fath"},
      {"  Malmö ", "malmo"},
      {"Köln", "koln"},
      {"Straße", "strasse"},
      {"Şanlıurfa", "sanliurfa"},
      {"Cafe\xCC\x81", "cafe"},  // e followed by a combining acute accent
      {"Masjid al-Nur’s, Den  Haag", "masjid al nur s den haag"},
      {"مسجد", "مسجد"},
      {"a\xFF" "b", "a\xFF" "b"},  // not UTF-8: kept
  };
  for (const auto& [in, uit] : gevallen) EXPECT_EQ(vouw(in), uit) << in;
}

TEST(Vouwen, WordStarts) {
  EXPECT_TRUE(begint_woord("moskee ulu camii", "ulu"));
  EXPECT_TRUE(begint_woord("ulu camii", "ulu c"));
  EXPECT_FALSE(begint_woord("tulu camii", "ulu"));
  // The first hit, inside "tulu", must not end the search.
  EXPECT_TRUE(begint_woord("tulu ulu", "ulu"));
}
