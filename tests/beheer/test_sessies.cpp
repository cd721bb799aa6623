// Sessions on an injected clock: idle end, hard end, logout, a new id at each
// login, the form token; the cookie's text.
#include <gtest/gtest.h>

#include <set>

#include "beheer/sessies.h"
#include "beheer/wachtwoord.h"

using namespace tervalo::beheer;

// Both limits are pinned to the second. The session store reads the captured nu, so moving nu
// between calls is all the waiting there is.
TEST(Sessies, StilEnHardEinde) {
  std::int64_t nu = 1'800'000'000;
  Sessies s([&] { return nu; });
  const std::string id = s.begin("fatima");
  // Used every 29 minutes: lives until 12 hours after the start.
  for (int i = 0; i < 24; ++i) {
    nu += 29 * 60;
    if (nu - 1'800'000'000 >= 12 * 3600) break;
    ASSERT_TRUE(s.gebruik(id)) << i;
  }
  // The 24 steps of 29 minutes reached 41,760 s, so this jump to the last second before the hard
  // end is a gap of 1,439 s, within the idle limit.
  nu = 1'800'000'000 + 12 * 3600 - 1;
  EXPECT_TRUE(s.gebruik(id));
  // At exactly 12 hours the session ends although it was used a second ago: use moves the idle
  // end, not the hard one.
  nu += 1;
  EXPECT_FALSE(s.gebruik(id));
  EXPECT_EQ(s.aantal(), 0u);

  const std::string stil = s.begin("fatima");
  nu += 30 * 60 - 1;
  EXPECT_TRUE(s.gebruik(stil));
  // The use after 1,799 s of silence passed and restarted the count; a silence of exactly 1,800 s
  // ends the session.
  nu += 30 * 60;
  EXPECT_FALSE(s.gebruik(stil));
  EXPECT_FALSE(s.gebruik(stil));  // stays ended when asked again
}

TEST(Sessies, UitloggenEnNieuweIdBijElkeAanmelding) {
  std::int64_t nu = 1000;
  Sessies s([&] { return nu; });
  const std::string a = s.begin("fatima");
  // Handing begin() the old id ends that session, so an id from before the login is worth nothing
  // after it.
  const std::string b = s.begin("fatima", a);  // logging in again from the same browser
  EXPECT_NE(a, b);
  EXPECT_FALSE(s.gebruik(a));
  const auto sessie = s.gebruik(b);
  ASSERT_TRUE(sessie);
  EXPECT_EQ(sessie->account, "fatima");
  const std::string c = s.begin("omar");
  s.beeindig(b);
  EXPECT_FALSE(s.gebruik(b));
  EXPECT_TRUE(s.gebruik(c));
  s.beeindig_account("omar");
  EXPECT_FALSE(s.gebruik(c));
}

TEST(Sessies, IdsEnFormtokensZijnVersEnVanDeJuisteVorm) {
  std::int64_t nu = 1000;
  Sessies s([&] { return nu; });
  // Ids and form tokens share one set, so a token equal to its own session's id would fail too.
  std::set<std::string> gezien;
  for (int i = 0; i < 50; ++i) {
    const std::string id = s.begin("fatima");
    ASSERT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_TRUE(gezien.insert(id).second);
    const auto sessie = s.gebruik(id);
    ASSERT_TRUE(sessie);
    EXPECT_EQ(sessie->formtoken.size(), 64u);
    EXPECT_TRUE(gezien.insert(sessie->formtoken).second);
  }
  // Ids of another form are never looked up.
  for (std::string fout : {std::string(), std::string("abc"), std::string(64, 'G'), std::string(64, 'A'), std::string(65, 'a')})
    EXPECT_FALSE(s.gebruik(fout)) << fout;
}

TEST(Sessies, FormtokenMoetDatVanDeSessieZijn) {
  std::int64_t nu = 1000;
  Sessies s([&] { return nu; });
  const auto a = *s.gebruik(s.begin("fatima"));
  const auto b = *s.gebruik(s.begin("fatima"));
  EXPECT_TRUE(formtoken_klopt(a, a.formtoken));
  EXPECT_FALSE(formtoken_klopt(a, b.formtoken));
  EXPECT_FALSE(formtoken_klopt(a, ""));
  EXPECT_FALSE(formtoken_klopt(a, a.formtoken.substr(0, 63)));
  EXPECT_FALSE(formtoken_klopt(a, a.formtoken + "0"));
  // Two empty strings are equal, so a plain comparison would accept this; a session without a
  // token must match nothing.
  EXPECT_FALSE(formtoken_klopt(Sessie{}, ""));
}

TEST(Sessies, AccountVerwijderdOfNieuwWachtwoordBeeindigtDeSessie) {
  std::int64_t nu = 1000;
  Sessies s([&] { return nu; });
  const std::string h1 = maak_hash("wachtwoord-1", minimaal()), h2 = maak_hash("wachtwoord-2", minimaal());
  const auto sessie = *s.gebruik(s.begin("fatima", {}, h1));
  EXPECT_NE(account_van(sessie, lees_gebruikers("fatima:noor:" + h1)), nullptr);
  // Other mosques: the same session, the new mosques.
  const auto gs = lees_gebruikers("fatima:al-fath:" + h1);
  ASSERT_NE(account_van(sessie, gs), nullptr);
  EXPECT_TRUE(account_van(sessie, gs)->mag("al-fath"));
  EXPECT_FALSE(account_van(sessie, gs)->mag("noor"));
  // Name and hash must both still match: here the name has another hash, on the next line the hash
  // is under another name.
  EXPECT_EQ(account_van(sessie, lees_gebruikers("fatima:noor:" + h2)), nullptr);
  EXPECT_EQ(account_van(sessie, lees_gebruikers("omar:noor:" + h1)), nullptr);
  EXPECT_EQ(account_van(sessie, Gebruikers{}), nullptr);
}

TEST(Sessies, BegrensdAantal) {
  std::int64_t nu = 1000;
  SessieInstellingen inst;
  inst.max_sessies = 10;
  Sessies s([&] { return nu; }, inst);
  std::vector<std::string> ids;
  for (int i = 0; i < 25; ++i) {
    // A second apart, so that "longest idle" has one answer. The whole run spans 25 s, far below
    // the idle limit, so only the cap can end the first.
    ++nu;
    ids.push_back(s.begin("a" + std::to_string(i)));
    EXPECT_LE(s.aantal(), 10u);
  }
  // The longest idle ones went; the newest stay.
  EXPECT_FALSE(s.gebruik(ids.front()));
  EXPECT_TRUE(s.gebruik(ids.back()));
}

TEST(Koekje, Eigenschappen) {
  const std::string id(64, 'a');
  EXPECT_EQ(sessie_koekje(id, false), "tervalo_beheer=" + id + "; Path=/beheer; HttpOnly; SameSite=Strict");
  EXPECT_EQ(sessie_koekje(id, true), "tervalo_beheer=" + id + "; Path=/beheer; HttpOnly; SameSite=Strict; Secure");
  // Max-Age=0 makes the browser drop the cookie; name and Path must equal those of sessie_koekje,
  // or the original would stay.
  EXPECT_EQ(weg_koekje(true), "tervalo_beheer=; Path=/beheer; Max-Age=0; HttpOnly; SameSite=Strict; Secure");
}

TEST(Koekje, IdUitDeCookieKop) {
  const std::string id(64, 'b');
  // The name must match whole and the value must be 64 characters; a malformed cookie is passed
  // over for a later good one.
  struct Geval {
    std::string kop, verwacht;
  } gevallen[] = {
      {"tervalo_beheer=" + id, id},
      {"taal=nl; tervalo_beheer=" + id + "; x=y", id},
      {"tervalo_beheer=kapot; tervalo_beheer=" + id, id},
      {"xtervalo_beheer=" + id, ""},
      {"tervalo_beheer=" + id + "0", ""},
      {"tervalo_beheer=", ""},
      {"", ""},
      {";;;=;", ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(id_uit_koekjes(g.kop), g.verwacht) << g.kop;
}
