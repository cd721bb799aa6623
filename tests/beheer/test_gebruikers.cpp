// The accounts file: its format and the hostile lines it must survive, the
// atomic write, the re-reading on change, and the account command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "beheer/atomisch.h"
#include "beheer/gebruikers.h"
#include "beheer/gebruikers_opdracht.h"
#include "beheer/wachtwoord.h"
#include "tempdir.h"

using namespace tervalo::beheer;
using testhulp::TempDir;

namespace {

// Made once, on first use, and then shared: hashing costs time even at the lowest setting, and
// tests that compare stored hashes need the same string back from each call.
const std::string& hash_a() {
  static const std::string h = maak_hash("wachtwoord-a", minimaal());
  return h;
}

// The permission bits with setuid, setgid and sticky, without the file type. If stat fails, the
// expectation is recorded and the zeroed struct gives 0, so the caller's comparison fails as well.
mode_t modus(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

}  // namespace

TEST(Gebruikers, GoedeRegelsEnVijandigeRegels) {
  const std::string& h = hash_a();
  // Each row is read as a file of its own, so one line's fault cannot hide another's. The real
  // hash ends the rows about names and mosques, so that those can be refused for nothing but the
  // field they test.
  struct Geval {
    std::string regel;
    bool geldig;
  } gevallen[] = {
      {"fatima:al-fath:" + h, true},
      {"beheer@moskee.nl:*:" + h, true},
      {"a.b-c_d:b,a,b:" + h, true},  // slugs ordered, doubles gone
      {"Fatima:al-fath:" + h, false},          // capital
      {"fa tima:al-fath:" + h, false},          // space
      {"fa\x01tima:al-fath:" + h, false},       // control character
      {":al-fath:" + h, false},                 // no name
      {".fatima:al-fath:" + h, false},          // starts with a dot
      {std::string(65, 'a') + ":x:" + h, false},  // too long
      {"fatima:*,al-fath:" + h, false},         // '*' with others
      {"fatima::" + h, false},                  // no mosque
      {"fatima:../etc:" + h, false},            // no slug
      {"fatima:al-fath", false},                // no hash
      {"fatima:al-fath:geheim", false},         // a plain password is no hash
      {"fatima:al-fath:" + h + ":x", false},    // a fourth field
      {"fatima:al-fath:$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", false},          // not argon2id
      {"fatima:al-fath:$argon2id$v=19$m=4194304,t=2,p=1$c2FsdA$aGFzaA", false},       // 4 GiB per login
      {"fatima:al-fath:$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFz\xff", false},        // not base64
      {"fatima:al-fath:$argon2id$v=19$m=99999999999,t=2,p=1$c2FsdA$aGFzaA", false},   // overflowing number
  };
  for (const auto& g : gevallen) {
    const Gebruikers gs = lees_gebruikers(g.regel + "\n");
    // A line gives either an account or a problem, never both and never neither: a refused line
    // may not vanish silently.
    EXPECT_EQ(gs.lijst.size(), g.geldig ? 1u : 0u) << g.regel;
    EXPECT_EQ(gs.problemen.size(), g.geldig ? 0u : 1u) << g.regel;
    if (!g.geldig && !gs.problemen.empty()) {
      // With position 0, rfind tests whether the text starts with this prefix. The check for an
      // empty list above keeps a failed expectation from indexing into nothing.
      EXPECT_EQ(gs.problemen[0].rfind("regel 1: ", 0), 0u) << gs.problemen[0];
    }
  }
  EXPECT_EQ(lees_gebruikers("a.b-c_d:b,a,b:" + h).lijst[0].moskeeen, (std::vector<std::string>{"a", "b"}));
}

TEST(Gebruikers, EenNaamTweeKeerGeldtOpGeenVanBeide) {
  const std::string& h = hash_a();
  const Gebruikers gs = lees_gebruikers("# kop\n\nfatima:a:" + h + "\r\nomar:b:" + h + "\nfatima:b:" + h + "\n");
  ASSERT_EQ(gs.lijst.size(), 1u);
  EXPECT_EQ(gs.lijst[0].naam, "omar");
  ASSERT_EQ(gs.problemen.size(), 1u);
  EXPECT_NE(gs.problemen[0].find("regel 5"), std::string::npos);
  // Neither line wins: taking the first or the last would leave it to chance which mosques and
  // password hold.
  EXPECT_EQ(gs.vind("fatima"), nullptr);
}

TEST(Gebruikers, RechtenOpMoskeeen) {
  const std::string& h = hash_a();
  const Gebruikers gs = lees_gebruikers("fatima:al-fath,noor:" + h + "\nbeheer:*:" + h + "\n");
  EXPECT_TRUE(gs.vind("fatima")->mag("noor"));
  // Slugs are compared whole: "al-fat" is a mere prefix of "al-fath" and gives no right. Asking
  // for "*" as if it were a mosque gives none either, unless the account itself has it.
  EXPECT_FALSE(gs.vind("fatima")->mag("al-fat"));
  EXPECT_FALSE(gs.vind("fatima")->mag("*"));
  EXPECT_TRUE(gs.vind("beheer")->mag("wat-dan-ook"));
}

TEST(Gebruikers, TekstLeestTerugAlsZichzelf) {
  // What the writer produces must pass the reader's own rules without a problem, the '*' account
  // included, because the account command rewrites the file from the parsed list.
  std::vector<Gebruiker> lijst = {{"fatima", {"al-fath", "noor"}, hash_a()}, {"beheer", {"*"}, hash_a()}};
  const Gebruikers gs = lees_gebruikers(gebruikers_tekst(lijst));
  EXPECT_TRUE(gs.problemen.empty());
  ASSERT_EQ(gs.lijst.size(), 2u);
  EXPECT_EQ(gs.lijst[0].moskeeen, lijst[0].moskeeen);
  EXPECT_EQ(gs.lijst[1].hash, hash_a());
}

TEST(Gebruikers, GetypteNaam) {
  EXPECT_EQ(gewone_naam("  Fatima\t"), "fatima");
  // Only A-Z is folded; anything else stays and fails the name rules.
  EXPECT_EQ(gewone_naam("\xc3\x96MER"), "\xc3\x96mer");
  // The name is refused, not quietly matched to some other account.
  EXPECT_NE(naam_fout(gewone_naam("\xc3\x96MER")), "");
}

TEST(Gebruikers, BestandDatGeenGewoonBestandIs) {
  TempDir t;
  // Starts as true, so that the false expected below can only have been set by the call.
  bool bestaat = true;
  Gebruikers g = lees_gebruikersbestand(t / "nergens", &bestaat);
  EXPECT_FALSE(bestaat);
  EXPECT_TRUE(g.lijst.empty());
  // A missing file is reported as a problem too, next to the flag; callers that pass no flag still
  // learn of it.
  EXPECT_EQ(g.problemen.size(), 1u);
  // A FIFO must not hold the reader; a folder is no file; a big file is not read.
  ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
  // open would hang the test instead of failing it.
  EXPECT_FALSE(lees_gebruikersbestand(t / "fifo").problemen.empty());
  EXPECT_FALSE(lees_gebruikersbestand(t.pad()).problemen.empty());
  // One byte over the limit, and nothing but '#': read in full it would be a single comment line
  // without fault, so the problem can come from nothing but the size.
  testhulp::schrijf(t / "groot", std::string(MAX_GEBRUIKERSBESTAND + 1, '#'));
  EXPECT_FALSE(lees_gebruikersbestand(t / "groot").problemen.empty());
}

TEST(Atomisch, SchrijftMetModusEnLaatNietsAchter) {
  TempDir t;
  const auto pad = t / "gebruikers";
  // An empty string means success; otherwise the result is the message.
  ASSERT_EQ(schrijf_atomisch(pad, "een\n", 0600), "");
  EXPECT_EQ(testhulp::lees(pad), "een\n");
  EXPECT_EQ(modus(pad), 0600u);
  // Replacing a file that was readable by all leaves it 0600 too, and never a mix.
  ::chmod(pad.c_str(), 0644);
  ASSERT_EQ(schrijf_atomisch(pad, "twee\n", 0600), "");
  EXPECT_EQ(testhulp::lees(pad), "twee\n");
  EXPECT_EQ(modus(pad), 0600u);
  // The folder holds the file alone, so no temporary file of either write was left behind.
  EXPECT_EQ(testhulp::namen(t.pad()), (std::vector<std::string>{"gebruikers"}));
  // Another mode as asked, whatever the umask.
  const mode_t oud = ::umask(077);
  // With umask 077 a file created with mode 0644 would end up as 0600, so the mode has to be set
  // apart from the creation.
  ASSERT_EQ(schrijf_atomisch(t / "rooster.csv", "datum\n", 0644), "");
  ::umask(oud);
  EXPECT_EQ(modus(t / "rooster.csv"), 0644u);
}

TEST(Atomisch, BehoudtDeEigenaar) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  TempDir t;
  const auto pad = t / "gebruikers";
  ASSERT_EQ(schrijf_atomisch(pad, "oud\n", 0600), "");
  // Plain numbers, for which no user or group needs to exist on the machine. Since the replacement
  // is a new file made by root, the owner must be carried over explicitly.
  ASSERT_EQ(::chown(pad.c_str(), 4321, 4322), 0);
  ASSERT_EQ(schrijf_atomisch(pad, "nieuw\n", 0600), "");
  struct stat st {};
  ASSERT_EQ(::stat(pad.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  // The last argument switches that off: the file then belongs to the user running the process,
  // here root.
  ASSERT_EQ(schrijf_atomisch(pad, "van mij\n", 0600, false), "");
  ASSERT_EQ(::stat(pad.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST(Atomisch, MisluktZonderHetBestandTeRaken) {
  TempDir t;
  // A folder in the file's place cannot be replaced (root included): the
  // rename fails and the temporary file goes.
  std::filesystem::create_directories(t / "gebruikers" / "iets");
  // The subfolder keeps the target from being empty, and its survival shows below that nothing was
  // cleared to make room.
  EXPECT_NE(schrijf_atomisch(t / "gebruikers", "nieuw\n", 0600), "");
  EXPECT_TRUE(std::filesystem::is_directory(t / "gebruikers" / "iets"));
  EXPECT_EQ(testhulp::namen(t.pad()), (std::vector<std::string>{"gebruikers"}));
  // A folder that does not exist: nothing is made.
  EXPECT_NE(schrijf_atomisch(t / "nergens" / "gebruikers", "nieuw\n", 0600), "");
  EXPECT_EQ(testhulp::namen(t.pad()), (std::vector<std::string>{"gebruikers"}));
}

TEST(GebruikersBron, LeestOpnieuwAlsHetBestandVerandert) {
  TempDir t;
  const auto pad = t / "gebruikers";
  // Built before the file exists: the source must then hand out an empty list, not a null pointer,
  // and pick up the file once it appears.
  GebruikersBron bron(pad);
  EXPECT_TRUE(bron.huidig()->lijst.empty());
  ASSERT_EQ(schrijf_atomisch(pad, "fatima:a:" + hash_a() + "\n", 0600), "");
  auto eerste = bron.huidig();
  ASSERT_NE(eerste->vind("fatima"), nullptr);
  // Compares the pointers, not the content: a list read again would be equal in content but a
  // different object.
  EXPECT_EQ(bron.huidig(), eerste);  // unchanged: not read again
  // Same size, other content (a new inode through the rename).
  ASSERT_EQ(schrijf_atomisch(pad, "fatima:b:" + hash_a() + "\n", 0600), "");
  // The two versions differ in one letter, so a check on the file's size alone would miss the
  // change and leave the old rights in force.
  EXPECT_TRUE(bron.huidig()->vind("fatima")->mag("b"));
  std::filesystem::remove(pad);
  // Removing the file withdraws the accounts; the last good list is not kept.
  EXPECT_TRUE(bron.huidig()->lijst.empty());
}

// ---- the account command ----------------------------------------------------

namespace {

// The code starts at -1, which is none of the exit codes the tests expect (0, 1 and 2).
struct Opdracht {
  int code = -1;
  std::string uit, fout;
};

// Runs the command inside the test process, with strings for its streams. `terminal` tells it
// whether to behave as if a person types the password, in which case it wants it twice; the lowest
// hash cost keeps the runs short.
Opdracht voer_uit(std::vector<std::string> args, const std::string& invoer, bool terminal = false) {
  std::istringstream in(invoer);
  std::ostringstream uit, fout;
  Opdracht o;
  o.code = gebruikers_opdracht(args, in, uit, fout, terminal, minimaal());
  o.uit = uit.str();
  o.fout = fout.str();
  return o;
}

}  // namespace

TEST(GebruikersOpdracht, ToevoegenWijzigenVerwijderen) {
  TempDir t;
  const std::string pad = (t / "gebruikers").string();
  // The steps of this test build on one another: each works on the file the previous one left.
  auto o = voer_uit({"--gebruikers", pad, "--gebruiker", "fatima", "--moskee", "noor,al-fath"}, "geheim-123\n");
  ASSERT_EQ(o.code, 0) << o.fout;
  EXPECT_EQ(modus(pad), 0600u);
  const std::string tekst = testhulp::lees(pad);
  // The password itself may not appear anywhere in the file, just its hash.
  EXPECT_EQ(tekst.find("geheim-123"), std::string::npos);
  auto g = lees_gebruikers(tekst);
  ASSERT_NE(g.vind("fatima"), nullptr);
  EXPECT_TRUE(wachtwoord_klopt(g.vind("fatima")->hash, "geheim-123"));
  // Stored in sorted order, not in the order given on the command line.
  EXPECT_EQ(g.vind("fatima")->moskeeen, (std::vector<std::string>{"al-fath", "noor"}));

  // Other mosques without a password line: the password stays.
  o = voer_uit({"--gebruikers", pad, "--gebruiker", "fatima", "--moskee", "*"}, "");
  ASSERT_EQ(o.code, 0) << o.fout;
  g = lees_gebruikersbestand(pad);
  EXPECT_TRUE(g.vind("fatima")->mag("elke"));
  EXPECT_TRUE(wachtwoord_klopt(g.vind("fatima")->hash, "geheim-123"));

  // A new password, mosques as they were.
  o = voer_uit({"--gebruikers", pad, "--gebruiker", "fatima"}, "ander-wachtwoord\r\n");
  ASSERT_EQ(o.code, 0) << o.fout;
  g = lees_gebruikersbestand(pad);
  // The input ended in \r\n. Had the \r stayed in the password, this check would fail, and so
  // would a login with what the user believes they typed.
  EXPECT_TRUE(wachtwoord_klopt(g.vind("fatima")->hash, "ander-wachtwoord"));
  EXPECT_TRUE(g.vind("fatima")->mag("elke"));

  // The last line of input needs no line end.
  ASSERT_EQ(voer_uit({"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "noor"}, "omar-wachtwoord").code, 0);
  o = voer_uit({"--gebruikers", pad, "--verwijder", "fatima"}, "");
  ASSERT_EQ(o.code, 0) << o.fout;
  g = lees_gebruikersbestand(pad);
  EXPECT_EQ(g.vind("fatima"), nullptr);
  EXPECT_NE(g.vind("omar"), nullptr);
  // Removing an account that is no longer there is an error, not a silent success.
  EXPECT_EQ(voer_uit({"--gebruikers", pad, "--verwijder", "fatima"}, "").code, 1);
  EXPECT_EQ(testhulp::namen(t.pad()), (std::vector<std::string>{"gebruikers"}));
}

TEST(GebruikersOpdracht, WeigertEnLaatHetBestandZoals) {
  TempDir t;
  const std::string pad = (t / "gebruikers").string();
  ASSERT_EQ(voer_uit({"--gebruikers", pad, "--gebruiker", "fatima", "--moskee", "noor"}, "geheim-123\n").code, 0);
  const std::string voor = testhulp::lees(pad);
  // The codes tell two kinds of refusal apart: 2 for a command line that cannot be carried out as
  // given, 1 for a password that is missing, too short or not repeated alike. A new account
  // without mosques falls under 2, whereas the same arguments for an existing one would just
  // change its password.
  struct Geval {
    std::vector<std::string> args;
    std::string invoer;
    bool terminal;
    int code;
  } gevallen[] = {
      {{"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "noor"}, "", false, 1},          // no password
      {{"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "noor"}, "kort\n", false, 1},    // too short
      {{"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "noor"}, "geheim-123\nanders-12\n", true, 1},
      {{"--gebruikers", pad, "--gebruiker", "omar"}, "geheim-123\n", false, 2},                  // new: no mosques
      {{"--gebruikers", pad, "--gebruiker", "Omar", "--moskee", "noor"}, "geheim-123\n", false, 2},
      {{"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "../x"}, "geheim-123\n", false, 2},
      {{"--gebruikers", pad, "--gebruiker", "omar", "--wachtwoord", "x"}, "", false, 2},        // never an argument
      {{"--gebruiker", "omar", "--moskee", "noor"}, "geheim-123\n", false, 2},
      {{"--gebruikers", pad, "--verwijder", "fatima", "--moskee", "noor"}, "", false, 2},
  };
  for (const auto& g : gevallen) {
    const auto o = voer_uit(g.args, g.invoer, g.terminal);
    EXPECT_EQ(o.code, g.code) << g.args[g.args.size() - 1] << ": " << o.fout;
    EXPECT_FALSE(o.fout.empty());
    // Compared in full after each row, so a refusal may not even reorder or reformat the file.
    EXPECT_EQ(testhulp::lees(pad), voor);
  }
  // The same password twice at the terminal is taken.
  EXPECT_EQ(voer_uit({"--gebruikers", pad, "--gebruiker", "omar", "--moskee", "noor"}, "geheim-456\ngeheim-456\n", true)
                .code,
            0);
}

TEST(GebruikersOpdracht, HerschrijftGeenBestandMetFouten) {
  TempDir t;
  const auto pad = t / "gebruikers";
  // The broken line would be lost in a rewrite, since just the parsed accounts are written back.
  // So the command stops, names the line and leaves the repair to the administrator, even though
  // the new account itself is in order.
  const std::string kapot = "fatima:noor:" + hash_a() + "\nkapotte regel\n";
  testhulp::schrijf(pad, kapot);
  const auto o = voer_uit({"--gebruikers", pad.string(), "--gebruiker", "omar", "--moskee", "noor"}, "geheim-123\n");
  EXPECT_EQ(o.code, 1);
  EXPECT_NE(o.fout.find("regel 2"), std::string::npos) << o.fout;
  EXPECT_EQ(testhulp::lees(pad), kapot);
}

TEST(GebruikersOpdracht, HerkentZijnOpdrachtregel) {
  EXPECT_TRUE(is_gebruikers_opdracht({"--gebruikers", "f", "--gebruiker", "a"}));
  // Recognised without a file name too, so that the command itself can report what is missing.
  EXPECT_TRUE(is_gebruikers_opdracht({"--verwijder", "a"}));
  // The back office itself names the file too, but is no account command.
  EXPECT_FALSE(is_gebruikers_opdracht({"--beheer", "--gebruikers", "f", "--moskeeen", "m"}));
}
