// The history store on real repositories in temporary folders, on an injected
// clock; what an operator does by hand is done with git's own command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "geschiedenis/archief.h"
#include "git_hulp.h"
#include "tempdir.h"

namespace tervalo::geschiedenis {
namespace {

namespace fs = std::filesystem;
using testhulp::git;
using testhulp::git_ok;
using testhulp::lees;
using testhulp::namen;
using testhulp::schrijf;
using Bestanden = std::map<std::string, std::optional<std::string>>;

const Auteur FATIMA{"fatima", ""};
const Auteur YUSUF{"yusuf", "yusuf@example.org"};

class ArchiefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(map() / "a");
    fs::create_directories(map() / "b");
    schrijf(map() / "a" / "moskee.json", "{\"name\": \"A\"}\n");
    schrijf(map() / "a" / "rooster.csv", "R1\n");
    schrijf(map() / "b" / "moskee.json", "{\"name\": \"B\"}\n");
  }
  fs::path map() const { return tmp.pad() / "moskeeen"; }
  Archief open() {
    return Archief::open(map(), [this] { return nu.load(); });
  }
  int versies() const { return std::stoi(git_ok(map(), {"rev-list", "--count", "HEAD"})); }
  std::string status() const { return git_ok(map(), {"status", "--porcelain"}); }

  testhulp::TempDir tmp;
  std::atomic<std::int64_t> nu{1'766'000'000};
};

TEST_F(ArchiefTest, EenMapZonderOpslagWordtErEenMetDeBestandenAlsEersteVersie) {
  Archief a = open();
  ASSERT_TRUE(fs::is_directory(map() / ".git"));
  auto v = a.laatste("a");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->auteur, "handmatig");
  EXPECT_EQ(v->tijd, 1'766'000'000);
  EXPECT_EQ(v->bestanden, (std::vector<std::string>{"moskee.json", "rooster.csv"}));
  EXPECT_EQ(a.inhoud("a", v->id),
            (std::map<std::string, std::string>{{"moskee.json", "{\"name\": \"A\"}\n"}, {"rooster.csv", "R1\n"}}));
  EXPECT_EQ(a.laatste("b")->id, v->id);
  EXPECT_FALSE(a.laatste("c"));
  // The index is written: git sees a clean folder, and nothing is left to commit.
  EXPECT_EQ(status(), "");
  EXPECT_FALSE(a.leg_handwerk_vast());
  EXPECT_EQ(git_ok(map(), {"log", "--format=%an <%ae>"}), "handmatig <handmatig@tervalo.invalid>");
  // Opening again makes no further version.
  nu += 60;
  Archief weer = open();
  EXPECT_EQ(weer.laatste("a")->id, v->id);
  EXPECT_EQ(versies(), 1);
}

TEST_F(ArchiefTest, EenLegeMapKrijgtEenEersteVersieZonderBestanden) {
  fs::remove_all(map());
  fs::create_directories(map());
  Archief a = open();
  EXPECT_EQ(versies(), 1);
  EXPECT_FALSE(a.laatste("a"));
  auto u = a.publiceer("a", {{"moskee.json", "{}"}}, FATIMA, "Nieuwe moskee", "");
  ASSERT_TRUE(u.gelukt);
  EXPECT_EQ(a.laatste("a")->id, u.versie.id);
}

TEST_F(ArchiefTest, DeMapWordtNooitInEenOpslagErbovenOpgenomen) {
  // The mosque folder lies in another repository; it gets one of its own.
  git_ok(tmp.pad(), {"init", "-q"});
  schrijf(tmp / "ander.txt", "x");
  git_ok(tmp.pad(), {"add", "ander.txt"});
  git_ok(tmp.pad(), {"commit", "-qm", "boven"});
  Archief a = open();
  EXPECT_TRUE(fs::is_directory(map() / ".git"));
  EXPECT_EQ(git_ok(tmp.pad(), {"rev-list", "--count", "HEAD"}), "1");
  EXPECT_EQ(a.laatste("a")->auteur, "handmatig");
}

TEST_F(ArchiefTest, EenPublicatieIsEenCommitVanHetAccount) {
  Archief a = open();
  const auto v1 = *a.laatste("a");
  nu += 3600;
  auto u = a.publiceer("a", {{"rooster.csv", "R2\n"}, {"extra.csv", "E\n"}, {"moskee.json", "{\"name\": \"A\"}\n"}},
                       FATIMA, "Rooster 2027 geplaatst", v1.id);
  ASSERT_TRUE(u.gelukt);
  EXPECT_NE(u.versie.id, v1.id);
  EXPECT_EQ(u.versie.auteur, "fatima");
  EXPECT_EQ(u.versie.tijd, 1'766'003'600);
  EXPECT_EQ(u.versie.bericht, "Rooster 2027 geplaatst");
  // Only what changed; moskee.json was written as it was.
  EXPECT_EQ(u.versie.bestanden, (std::vector<std::string>{"extra.csv", "rooster.csv"}));
  EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "R2\n");
  EXPECT_EQ(lees(map() / "a" / "extra.csv"), "E\n");
  EXPECT_EQ(namen(map() / "a"), (std::vector<std::string>{"extra.csv", "moskee.json", "rooster.csv"}));
  // As git itself sees it.
  EXPECT_EQ(git_ok(map(), {"log", "-1", "--format=%H|%an|%ae|%cn|%at|%s"}),
            u.versie.id + "|fatima|fatima@tervalo.invalid|fatima|1766003600|Rooster 2027 geplaatst");
  EXPECT_EQ(git_ok(map(), {"show", "--name-only", "--format=", "HEAD"}), "a/extra.csv\na/rooster.csv");
  EXPECT_EQ(status(), "");
  // The history of each mosque, newest first; b was not touched.
  auto g = a.geschiedenis("a", 10);
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].id, u.versie.id);
  EXPECT_EQ(g[1].id, v1.id);
  EXPECT_EQ(a.geschiedenis("a", 1).size(), 1u);
  ASSERT_EQ(a.geschiedenis("b", 10).size(), 1u);
  EXPECT_EQ(a.laatste("b")->id, v1.id);

  // A removal, with a given email.
  nu += 60;
  auto weg = a.publiceer("a", {{"extra.csv", std::nullopt}}, YUSUF, "Extra tabel weg", u.versie.id);
  ASSERT_TRUE(weg.gelukt);
  EXPECT_EQ(weg.versie.bestanden, std::vector<std::string>{"extra.csv"});
  EXPECT_FALSE(fs::exists(map() / "a" / "extra.csv"));
  EXPECT_EQ(git_ok(map(), {"log", "-1", "--format=%an <%ae>"}), "yusuf <yusuf@example.org>");
  EXPECT_EQ(a.inhoud("a", u.versie.id).at("extra.csv"), "E\n");

  // The same files again: no empty version.
  auto zelfde = a.publiceer("a", {{"rooster.csv", "R2\n"}}, FATIMA, "Nogmaals", weg.versie.id);
  EXPECT_TRUE(zelfde.gelukt);
  EXPECT_EQ(zelfde.versie.id, weg.versie.id);
  EXPECT_EQ(versies(), 3);

  // A new mosque starts from no version at all.
  auto c = a.publiceer("c", {{"moskee.json", "{}\n"}}, FATIMA, "Moskee C", "");
  ASSERT_TRUE(c.gelukt);
  EXPECT_EQ(c.versie.bestanden, std::vector<std::string>{"moskee.json"});
  EXPECT_EQ(a.laatste("c")->id, c.versie.id);
  // Nothing to write for a new mosque: no version, no folder.
  EXPECT_TRUE(a.publiceer("d", {{"moskee.json", std::nullopt}}, FATIMA, "niets", "").gelukt);
  EXPECT_FALSE(fs::exists(map() / "d"));
  EXPECT_EQ(versies(), 4);
}

TEST_F(ArchiefTest, EenVerouderdeBasisWordtGeweigerdEnNietsGeschreven) {
  Archief a = open();
  const auto v1 = *a.laatste("a");
  nu += 600;
  auto eerste = a.publiceer("a", {{"rooster.csv", "van fatima\n"}}, FATIMA, "Fatima's rooster", v1.id);
  ASSERT_TRUE(eerste.gelukt);
  nu += 60;
  struct Geval {
    const char* naam;
    std::string basis;
  };
  for (const auto& g : {Geval{"the version before", v1.id}, Geval{"none (a new mosque)", ""},
                        Geval{"an unknown id", std::string(40, 'f')}}) {
    SCOPED_TRACE(g.naam);
    auto tweede = a.publiceer("a", {{"rooster.csv", "van yusuf\n"}, {"nieuw.csv", "N\n"}}, YUSUF, "Yusuf's rooster",
                              g.basis);
    EXPECT_FALSE(tweede.gelukt);
    // The current version, for "Intussen gewijzigd door fatima om ...".
    EXPECT_EQ(tweede.versie.id, eerste.versie.id);
    EXPECT_EQ(tweede.versie.auteur, "fatima");
    EXPECT_EQ(tweede.versie.tijd, 1'766'000'600);
    EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "van fatima\n");
    EXPECT_FALSE(fs::exists(map() / "a" / "nieuw.csv"));
    EXPECT_EQ(versies(), 2);
  }
  auto t = a.terugzetten("a", v1.id, YUSUF, v1.id);
  EXPECT_FALSE(t.gelukt);
  EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "van fatima\n");
  EXPECT_EQ(versies(), 2);
  // Another mosque's version is no basis for this one.
  auto b = a.publiceer("b", {{"moskee.json", "{\"name\": \"B2\"}\n"}}, YUSUF, "B", v1.id);
  ASSERT_TRUE(b.gelukt);
  EXPECT_FALSE(a.publiceer("a", {{"rooster.csv", "x\n"}}, YUSUF, "x", b.versie.id).gelukt);
}

TEST_F(ArchiefTest, EenCommitMetDeHandStaatInDeGeschiedenis) {
  Archief a = open();
  schrijf(map() / "a" / "rooster.csv", "met de hand\n");
  git_ok(map(), {"add", "a/rooster.csv"});
  git_ok(map(), {"commit", "-qm", "Ramadanrooster met de hand\n\nVan de imam gekregen."});
  auto v = a.laatste("a");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->auteur, "Beheerder");
  EXPECT_EQ(v->bericht, "Ramadanrooster met de hand\n\nVan de imam gekregen.");
  EXPECT_EQ(v->bestanden, std::vector<std::string>{"rooster.csv"});
  EXPECT_EQ(a.geschiedenis("a", 10).size(), 2u);
  EXPECT_FALSE(a.leg_handwerk_vast());
  // It is the basis of the next publication like any other version.
  auto u = a.publiceer("a", {{"rooster.csv", "daarna\n"}}, FATIMA, "Bijgewerkt", v->id);
  EXPECT_TRUE(u.gelukt);
}

TEST_F(ArchiefTest, HandwerkDatNietIsVastgelegdWordtHandmatigEnNooitOverschreven) {
  Archief a = open();
  const auto v1 = *a.laatste("a");
  // Changed, new and removed by hand; a temporary file of the store left by a crash.
  schrijf(map() / "a" / "rooster.csv", "hand\n");
  schrijf(map() / "a" / "nieuw.csv", "N\n");
  fs::remove(map() / "b" / "moskee.json");
  schrijf(map() / "a" / ".tervalo-rooster.csv-0123456789ab", "half");
  nu += 120;
  // A volunteer who started from v1 does not overwrite it: the hand edit is a
  // version of its own first, so their basis is stale.
  auto u = a.publiceer("a", {{"rooster.csv", "vrijwilliger\n"}}, FATIMA, "Nieuw rooster", v1.id);
  EXPECT_FALSE(u.gelukt);
  EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "hand\n");
  EXPECT_EQ(u.versie.auteur, "handmatig");
  EXPECT_EQ(u.versie.tijd, 1'766'000'120);
  EXPECT_EQ(u.versie.bestanden, (std::vector<std::string>{"nieuw.csv", "rooster.csv"}));
  EXPECT_EQ(u.versie.bericht.substr(0, 9), "handmatig");
  EXPECT_EQ(a.laatste("b")->bestanden, std::vector<std::string>{"moskee.json"});
  EXPECT_EQ(a.laatste("b")->id, u.versie.id);
  EXPECT_EQ(a.inhoud("a", u.versie.id).count(".tervalo-rooster.csv-0123456789ab"), 0u);
  EXPECT_EQ(a.inhoud("a", v1.id).at("rooster.csv"), "R1\n");
  EXPECT_EQ(versies(), 2);
  // Now on the hand edit's version it goes through.
  EXPECT_TRUE(a.publiceer("a", {{"rooster.csv", "vrijwilliger\n"}}, FATIMA, "Nieuw rooster", u.versie.id).gelukt);

  // A hand edit of another mosque is kept as its own version before a publication here.
  schrijf(map() / "b" / "moskee.json", "{\"name\": \"B met de hand\"}\n");
  const auto a_nu = a.laatste("a")->id;
  auto c = a.publiceer("a", {{"rooster.csv", "R3\n"}}, FATIMA, "R3", a_nu);
  ASSERT_TRUE(c.gelukt);
  EXPECT_EQ(lees(map() / "b" / "moskee.json"), "{\"name\": \"B met de hand\"}\n");
  EXPECT_EQ(a.laatste("b")->auteur, "handmatig");
  EXPECT_EQ(status(), "?? a/.tervalo-rooster.csv-0123456789ab");

  // leg_handwerk_vast tells whether there was any.
  schrijf(map() / "a" / "moskee.json", "{\"name\": \"A2\"}\n");
  EXPECT_TRUE(a.leg_handwerk_vast());
  EXPECT_FALSE(a.leg_handwerk_vast());
  EXPECT_EQ(a.laatste("a")->bestanden, std::vector<std::string>{"moskee.json"});

  // An edit of the same size right after a publication (the same second as git's
  // index) is still seen.
  for (int i = 0; i < 5; ++i) {
    const std::string basis = a.laatste("a")->id;
    ASSERT_TRUE(a.publiceer("a", {{"rooster.csv", "P" + std::to_string(i) + "\n"}}, FATIMA, "P", basis).gelukt);
    schrijf(map() / "a" / "rooster.csv", "H" + std::to_string(i) + "\n");
    EXPECT_TRUE(a.leg_handwerk_vast()) << i;
    EXPECT_EQ(a.laatste("a")->auteur, "handmatig");
  }
}

TEST_F(ArchiefTest, TerugzettenMaaktDeOudeVersieNieuwEnHoudtDeVervangene) {
  Archief a = open();
  const auto v1 = *a.laatste("a");
  nu += 60;
  auto v2 = a.publiceer("a", {{"rooster.csv", "R2\n"}, {"extra.csv", "E\n"}}, FATIMA, "R2", v1.id).versie;
  nu += 60;
  auto t = a.terugzetten("a", v1.id, YUSUF, v2.id);
  ASSERT_TRUE(t.gelukt);
  EXPECT_EQ(t.versie.auteur, "yusuf");
  EXPECT_EQ(t.versie.bericht, "Teruggezet naar de versie van handmatig (" + v1.id.substr(0, 7) + ")");
  EXPECT_EQ(t.versie.bestanden, (std::vector<std::string>{"extra.csv", "rooster.csv"}));
  EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "R1\n");
  EXPECT_EQ(namen(map() / "a"), (std::vector<std::string>{"moskee.json", "rooster.csv"}));
  EXPECT_EQ(a.inhoud("a", t.versie.id), a.inhoud("a", v1.id));
  // Nothing is lost: the replaced version is still there, and can come back.
  auto g = a.geschiedenis("a", 10);
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[0].id, t.versie.id);
  EXPECT_EQ(g[1].id, v2.id);
  EXPECT_EQ(a.inhoud("a", v2.id),
            (std::map<std::string, std::string>{{"extra.csv", "E\n"}, {"moskee.json", "{\"name\": \"A\"}\n"},
                                                 {"rooster.csv", "R2\n"}}));
  ASSERT_TRUE(a.terugzetten("a", v2.id, FATIMA, t.versie.id).gelukt);
  EXPECT_EQ(lees(map() / "a" / "extra.csv"), "E\n");
  EXPECT_EQ(status(), "");
  // A mosque that did not exist yet at a version: back to no files.
  auto c = a.publiceer("c", {{"moskee.json", "{}\n"}}, FATIMA, "C", "");
  ASSERT_TRUE(a.terugzetten("c", v1.id, FATIMA, c.versie.id).gelukt);
  EXPECT_FALSE(fs::exists(map() / "c"));
}

TEST_F(ArchiefTest, OngeldigeNamenEnVersiesWordenGeweigerdVoordatErIetsGeschrevenIs) {
  Archief a = open();
  const auto v1 = *a.laatste("a");
  for (const std::string slug : {"", ".", "..", ".git", ".verborgen", "a/b", "../a", "A", "a b"}) {
    SCOPED_TRACE("slug '" + slug + "'");
    EXPECT_THROW(a.publiceer(slug, {{"x.csv", "x"}}, FATIMA, "x", ""), Fout);
    EXPECT_THROW(a.laatste(slug), Fout);
    EXPECT_THROW(a.geschiedenis(slug, 5), Fout);
    EXPECT_THROW(a.inhoud(slug, v1.id), Fout);
  }
  for (const std::string& naam : std::vector<std::string>{"", ".", "..", ".verborgen", ".tervalo-x", "a/b",
                                                         "../../etc/x", "regel\nbreuk", std::string(256, 'x')}) {
    SCOPED_TRACE("file '" + naam + "'");
    EXPECT_THROW(a.publiceer("a", {{"goed.csv", "g"}, {naam, "x"}}, FATIMA, "x", v1.id), Fout);
    EXPECT_THROW(a.publiceer("a", {{naam, std::nullopt}}, FATIMA, "x", v1.id), Fout);
  }
  for (const std::string& id : {std::string(), std::string("abc"), std::string(40, 'z'), std::string(40, '0'),
                               v1.id + "0"}) {
    SCOPED_TRACE("version '" + id + "'");
    EXPECT_THROW(a.inhoud("a", id), Fout);
    EXPECT_THROW(a.terugzetten("a", id, FATIMA, v1.id), Fout);
  }
  for (const Auteur& wie : {Auteur{"<slecht>", ""}, Auteur{"", ""}, Auteur{"twee\nregels", ""},
                            Auteur{"fatima", "f@x\nparent 0000"}}) {
    SCOPED_TRACE(wie.naam + " " + wie.email);
    EXPECT_THROW(a.publiceer("a", {{"x.csv", "x"}}, wie, "x", v1.id), Fout);
  }
  EXPECT_EQ(namen(map() / "a"), (std::vector<std::string>{"moskee.json", "rooster.csv"}));
  EXPECT_EQ(versies(), 1);
  EXPECT_TRUE(geldige_bestandsnaam("rooster 2027.csv"));
  EXPECT_TRUE(geldige_moskeenaam("al-noor_2.x"));
}

TEST_F(ArchiefTest, EenMapAlsLinkWordtNietBeschreven) {
  Archief a = open();
  fs::create_directories(tmp / "elders");
  fs::create_directory_symlink(tmp / "elders", map() / "l");
  EXPECT_THROW(a.publiceer("l", {{"moskee.json", "{}"}}, FATIMA, "x", a.laatste("l") ? a.laatste("l")->id : ""),
               Fout);
  EXPECT_TRUE(fs::is_empty(tmp / "elders"));
}

TEST_F(ArchiefTest, EenGitMapDieGeenOpslagIsWordtGemeldEnNietVervangen) {
  fs::create_directory(map() / ".git");
  schrijf(map() / ".git" / "rommel", "x");
  EXPECT_THROW(open(), Fout);
  EXPECT_EQ(namen(map() / ".git"), std::vector<std::string>{"rommel"});
}

TEST_F(ArchiefTest, EenOpslagVanEenAndereGebruikerIsGeenOntbrekendeOpslag) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  std::string eerste;
  {
    Archief a = open();
    eerste = a.laatste("a")->id;
  }
  schrijf(map() / "a" / "rooster.csv", "hand\n");
  // Another user's folder, as the service's user sees one the operator made as root.
  for (auto& e : fs::recursive_directory_iterator(map())) ASSERT_EQ(::lchown(e.path().c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(map().c_str(), 65534, 65534), 0);
  try {
    open();
    FAIL() << "opened another user's folder";
  } catch (const Fout& f) {
    EXPECT_NE(std::string(f.what()).find("andere gebruiker"), std::string::npos) << f.what();
  }
  // Nothing was made over it: the same single version, the hand edit not committed.
  EXPECT_EQ(git_ok(map(), {"rev-parse", "HEAD"}), eerste);
  EXPECT_EQ(versies(), 1);
  EXPECT_EQ(lees(map() / "a" / "rooster.csv"), "hand\n");
}

TEST_F(ArchiefTest, DradenDelenEenArchief) {
  Archief a = open();
  auto werk = [&](std::string slug) {
    for (int i = 0; i < 8; ++i) {
      auto basis = a.laatste(slug);
      auto u = a.publiceer(slug, {{"rooster.csv", slug + std::to_string(i) + "\n"}}, FATIMA, slug, basis->id);
      EXPECT_TRUE(u.gelukt);
    }
  };
  std::thread t1(werk, "a"), t2(werk, "b");
  t1.join();
  t2.join();
  EXPECT_EQ(versies(), 17);
  EXPECT_EQ(a.geschiedenis("a", 100).size(), 9u);
  EXPECT_EQ(lees(map() / "b" / "rooster.csv"), "b7\n");
  EXPECT_EQ(status(), "");
}

}  // namespace
}  // namespace tervalo::geschiedenis
