// Logins on an injected clock: five failures within fifteen minutes per
// account or per client address, then "throttled" even with the right
// password until the window passes; unknown names alike; the hash gate.
#include <gtest/gtest.h>

#include "beheer/aanmelden.h"
#include "beheer/herkomst.h"

using namespace tervalo::beheer;

namespace {

struct Fixture {
  std::int64_t nu = 1'800'000'000;
  std::shared_ptr<const Gebruikers> gebruikers;
  Aanmelding aanmelding;
  Fixture()
      : gebruikers(std::make_shared<const Gebruikers>(lees_gebruikers(
            "fatima:noor:" + maak_hash("goed-wachtwoord", minimaal()) + "\n" +
            "omar:noor:" + maak_hash("omar-wachtwoord", minimaal()) + "\n"))),
        aanmelding([this] { return gebruikers; }, [this] { return nu; }, instellingen()) {}
  static AanmeldInstellingen instellingen() {
    AanmeldInstellingen i;
    i.kosten = minimaal();
    i.max_wacht = std::chrono::milliseconds(0);
    return i;
  }
  Uitkomst probeer(const std::string& naam, const std::string& ww, const std::string& adres = "192.0.2.1") {
    return aanmelding.probeer(naam, ww, adres).uitkomst;
  }
};

}  // namespace

TEST(Remming, GlijdendVenster) {
  std::int64_t nu = 1000;
  Remming r([&] { return nu; });
  std::int64_t m = 0;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.poging({"k"}, m), 0);
    nu += 60;  // failures at 1000, 1060, …, 1240
  }
  // The first failure leaves the window at 1000 + 900.
  EXPECT_EQ(r.poging({"k"}, m), 1900 - nu);
  nu = 1899;
  EXPECT_EQ(r.poging({"k"}, m), 1);
  nu = 1900;
  EXPECT_EQ(r.poging({"k"}, m), 0);  // one slot free again…
  EXPECT_EQ(r.poging({"k"}, m), 1960 - nu);  // …and taken: the next leaves at 1060 + 900
}

TEST(Remming, TabelBlijftBegrensd) {
  std::int64_t nu = 0;
  RemInstellingen inst;
  inst.max_sleutels = 100;
  Remming r([&] { return nu; }, inst);
  std::int64_t m = 0;
  for (int i = 0; i < 5; ++i) r.poging({"doelwit"}, m);
  for (int i = 0; i < 1000; ++i) {
    ++nu;
    r.poging({"ruis" + std::to_string(i)}, m);
    EXPECT_LE(r.aantal_sleutels(), 100u);
  }
  // Old keys fall out first; what left the window goes before anything else.
  nu = 10'000;
  r.poging({"nieuw"}, m);
  EXPECT_EQ(r.aantal_sleutels(), 1u);
}

TEST(Aanmelden, VijfFoutenDanGeremdOokMetHetGoedeWachtwoord) {
  Fixture f;
  EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord"), Uitkomst::gelukt);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.probeer("fatima", "fout-" + std::to_string(i), "192.0.2." + std::to_string(10 + i)), Uitkomst::fout);
    f.nu += 10;
  }
  // From another address, with the right password: still throttled, for the account.
  const auto r = f.aanmelding.probeer("fatima", "goed-wachtwoord", "198.51.100.7");
  EXPECT_EQ(r.uitkomst, Uitkomst::geremd);
  EXPECT_EQ(r.opnieuw_na, 900 - 50);
  // Another account from those addresses is not held up.
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord", "192.0.2.10"), Uitkomst::gelukt);
  f.nu += r.opnieuw_na;
  EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord", "198.51.100.7"), Uitkomst::gelukt);
}

TEST(Aanmelden, PerAdresOverAccountsHeen) {
  Fixture f;
  const std::string namen[] = {"fatima", "omar", "bestaat-niet", "ook-niet", "fatima"};
  for (const auto& n : namen) EXPECT_EQ(f.probeer(n, "fout-wachtwoord", "203.0.113.5"), Uitkomst::fout);
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord", "203.0.113.5"), Uitkomst::geremd);
  // The same network of IPv6 counts as one address.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(f.probeer("naam" + std::to_string(i), "fout-wachtwoord", "2001:db8:1:2::" + std::to_string(i + 1)),
              Uitkomst::fout);
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord", "2001:db8:1:2:ffff::9"), Uitkomst::geremd);
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord", "2001:db8:1:3::1"), Uitkomst::gelukt);
  // A success does not clear the address's failures.
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord", "203.0.113.5"), Uitkomst::geremd);
}

TEST(Aanmelden, OnbekendeNaamGaatAlsEenBekende) {
  Fixture f;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(f.probeer("niemand", "goed-wachtwoord", "192.0.2." + std::to_string(i)), Uitkomst::fout);
    EXPECT_EQ(f.probeer("fatima", "verkeerd-" + std::to_string(i), "198.51.100." + std::to_string(i)), Uitkomst::fout);
  }
  // Both throttled alike: a 429 tells nothing about whether the account exists.
  EXPECT_EQ(f.probeer("niemand", "x", "192.0.2.99"), Uitkomst::geremd);
  EXPECT_EQ(f.probeer("fatima", "x", "192.0.2.99"), Uitkomst::geremd);
}

TEST(Aanmelden, NaamZoalsGetyptOpEenTelefoon) {
  Fixture f;
  EXPECT_EQ(f.probeer(" Fatima ", "goed-wachtwoord"), Uitkomst::gelukt);
  // The capital name's failures count on the account.
  for (int i = 0; i < 5; ++i) f.probeer("FATIMA", "fout", "192.0.2." + std::to_string(i));
  EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord", "198.51.100.1"), Uitkomst::geremd);
}

TEST(Aanmelden, GeslaagdeAanmeldingWistDeFoutenVanHetAccount) {
  Fixture f;
  for (int i = 0; i < 4; ++i) f.probeer("fatima", "fout", "192.0.2." + std::to_string(i));
  EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord", "198.51.100.1"), Uitkomst::gelukt);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.probeer("fatima", "fout", "198.51.100." + std::to_string(10 + i)), Uitkomst::fout);
  EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord", "198.51.100.2"), Uitkomst::gelukt);
}

TEST(Aanmelden, VolleHashPoortAntwoordtBezigEnTeltNietAlsFout) {
  Fixture f;
  HashPoort::Plaats een(f.aanmelding.poort()), twee(f.aanmelding.poort());
  ASSERT_TRUE(een);
  ASSERT_TRUE(twee);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.probeer("fatima", "goed-wachtwoord"), Uitkomst::bezig);
  EXPECT_EQ(f.aanmelding.remming().wachttijd(account_sleutel("fatima")), 0);
  EXPECT_EQ(f.aanmelding.remming().wachttijd(klant_sleutel("192.0.2.1")), 0);
}

TEST(Aanmelden, AccountDatVerdwijntKanNietMeerAanmelden) {
  Fixture f;
  const auto r = f.aanmelding.probeer("omar", "omar-wachtwoord", "192.0.2.1");
  EXPECT_EQ(r.uitkomst, Uitkomst::gelukt);
  EXPECT_EQ(r.wachtwoordhash, f.gebruikers->vind("omar")->hash);
  f.gebruikers = std::make_shared<const Gebruikers>();
  EXPECT_EQ(f.probeer("omar", "omar-wachtwoord"), Uitkomst::fout);
}

TEST(Wachtwoord, HashEnControle) {
  const std::string h = maak_hash("een-wachtwoord", minimaal());
  EXPECT_TRUE(geldige_hash(h));
  EXPECT_TRUE(wachtwoord_klopt(h, "een-wachtwoord"));
  EXPECT_FALSE(wachtwoord_klopt(h, "een-wachtwoord "));
  EXPECT_FALSE(wachtwoord_klopt("geen hash", "een-wachtwoord"));
  EXPECT_NE(wachtwoord_fout("kort"), "");
  EXPECT_NE(wachtwoord_fout(std::string("lang genoeg\0x", 13)), "");
  EXPECT_EQ(wachtwoord_fout("lang genoeg"), "");
}
