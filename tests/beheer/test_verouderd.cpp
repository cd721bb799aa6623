// The stale-save rule: a save based on an older version is refused with who
// changed it and when, and gives back what was typed.
#include <gtest/gtest.h>

#include "beheer/verouderd.h"

using namespace tervalo::beheer;

TEST(Verouderd, ZelfdeVersieMagOpslaan) {
  const Versie huidig{"abc123", "fatima", 1'800'000'000, 60};
  const auto o = beoordeel_opslag("abc123", huidig, {{"name", "Noor"}});
  EXPECT_TRUE(o.toegestaan);
  EXPECT_TRUE(o.melding.empty());
}

TEST(Verouderd, AndereVersieWordtGeweigerdEnHoudtHetGetypte) {
  // 2027-01-15 08:20:00 UTC; in Amsterdam (+60) 09:20.
  const Versie huidig{"def456", "omar", 1'800'001'200, 60};
  const Getypt getypt = {{"name", "Moskee <Noor>"}, {"jumua", "13:30"}};
  struct Geval {
    std::string basis;
  } gevallen[] = {{"abc123"}, {""}, {"def45"}};
  for (const auto& g : gevallen) {
    const auto o = beoordeel_opslag(g.basis, huidig, getypt);
    EXPECT_FALSE(o.toegestaan) << g.basis;
    EXPECT_EQ(o.melding, "Intussen gewijzigd door omar om 09:20");
    EXPECT_EQ(o.getypt, getypt);
  }
}

TEST(Verouderd, TijdOpDeVerschuivingVanDeVersie) {
  struct Geval {
    std::int64_t tijd;
    int verschuiving;
    std::string verwacht;
  } gevallen[] = {
      {1'800'001'200, 0, "08:20"},  {1'800'001'200, 120, "10:20"}, {1'800'001'200, -480, "00:20"},
      {1'800'001'259, 0, "08:20"},  {0, 0, "00:00"},               {-1, 0, "23:59"},
      {86'399, 330, "05:29"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(uur_minuut(g.tijd, g.verschuiving), g.verwacht) << g.tijd;
}
