// Reading the status file a replica's follower leaves in its clone's .git folder.
#include <gtest/gtest.h>

#include "geschiedenis/volgstatus.h"
#include "tempdir.h"

namespace tervalo::geschiedenis {
namespace {

namespace fs = std::filesystem;
using T = VolgStatus::Toestand;

// Parentheses matter here: with braces the 40 would be taken as a character and the string would
// be two long. A and B differ so that a reader swapping versie and bron fails the checks.
const std::string A(40, 'a');
const std::string B = "0123456789abcdef0123456789abcdef01234567";

TEST(VolgStatus, GeenBestandIsGeenReplica) {
  testhulp::TempDir tmp;
  EXPECT_FALSE(lees_volgstatus(tmp.pad()));  // no .git at all
  fs::create_directory(tmp / ".git");
  EXPECT_FALSE(lees_volgstatus(tmp.pad()));
  // The other tests write through volgstatus_pad itself, so only this literal path would show that
  // the name or place had changed.
  EXPECT_EQ(volgstatus_pad(tmp.pad()), tmp.pad() / ".git" / "tervalo-volg.json");
}

TEST(VolgStatus, DeToestandenZoalsDeVolgerZeSchrijft) {
  struct Geval {
    std::string toestand;
    T verwacht;
    bool gezond;
  };
  // gezond() is not the same as having read the file: afgeweken and mislukt are read in full, ids
  // included, yet count as unhealthy.
  for (const auto& g : {Geval{"bijgewerkt", T::bijgewerkt, true}, Geval{"ongewijzigd", T::ongewijzigd, true},
                        Geval{"afgeweken", T::afgeweken, false}, Geval{"mislukt", T::mislukt, false}}) {
    SCOPED_TRACE(g.toestand);
    testhulp::TempDir tmp;
    fs::create_directory(tmp / ".git");
    testhulp::schrijf(volgstatus_pad(tmp.pad()),
                      "{\"toestand\":\"" + g.toestand + "\",\"tijd\":1766051400,\"versie\":\"" + A +
                          "\",\"bron\":\"" + B + "\"}\n");
    auto s = lees_volgstatus(tmp.pad());
    // ASSERT rather than EXPECT, since the lines below dereference the optional.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->toestand, g.verwacht);
    EXPECT_EQ(s->naam(), g.toestand);
    EXPECT_EQ(s->gezond(), g.gezond);
    EXPECT_EQ(s->tijd, 1766051400);
    EXPECT_EQ(s->versie, A);
    EXPECT_EQ(s->bron, B);
    EXPECT_FALSE(s->tekst().empty());
  }
  // A clone without an upstream, or without any commit yet: empty ids.
  testhulp::TempDir tmp;
  fs::create_directory(tmp / ".git");
  // An id may be empty but not absent or malformed: "" is accepted here, while "abc" or a missing
  // versie makes the file onleesbaar in the next test.
  testhulp::schrijf(volgstatus_pad(tmp.pad()), R"({"toestand":"mislukt","tijd":5,"versie":"","bron":""})");
  auto s = lees_volgstatus(tmp.pad());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->toestand, T::mislukt);
  EXPECT_EQ(s->versie, "");
}

TEST(VolgStatus, EenBestandDatNietKloptIsOnleesbaar) {
  // Valid ids, so that a case built with them is refused for its toestand, its tijd or its extra
  // key.
  const std::string goed = "\"versie\":\"" + A + "\",\"bron\":\"" + B + "\"";
  for (const std::string& inhoud : {
           // The word onleesbaar is itself refused as a toestand in the file, though naam()
           // returns it. The run of 'g' has the right length, 40, but is not hexadecimal.
           std::string(""),
           std::string("niet json"),
           std::string("[1,2]"),
           "{\"toestand\":\"prima\",\"tijd\":1," + goed + "}",
           "{\"toestand\":\"onleesbaar\",\"tijd\":1," + goed + "}",
           "{\"toestand\":\"bijgewerkt\",\"tijd\":\"nu\"," + goed + "}",
           "{\"tijd\":1," + goed + "}",
           "{\"toestand\":\"bijgewerkt\"," + goed + "}",
           std::string(R"({"toestand":"bijgewerkt","tijd":1,"versie":"abc","bron":""})"),
           std::string(R"({"toestand":"bijgewerkt","tijd":1,"bron":""})"),
           "{\"toestand\":\"bijgewerkt\",\"tijd\":1,\"versie\":\"" + std::string(40, 'g') + "\",\"bron\":\"\"}",
           "{\"toestand\":\"bijgewerkt\",\"tijd\":1," + goed + ",\"x\":\"" + std::string(5000, 'x') + "\"}",
       }) {
    SCOPED_TRACE(inhoud.substr(0, 80));
    testhulp::TempDir tmp;
    fs::create_directory(tmp / ".git");
    testhulp::schrijf(volgstatus_pad(tmp.pad()), inhoud);
    auto s = lees_volgstatus(tmp.pad());
    // A damaged file still gives a value; an empty optional is kept for a folder without the file.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->toestand, T::onleesbaar);
    EXPECT_FALSE(s->gezond());
    EXPECT_EQ(s->naam(), "onleesbaar");
  }
  // A folder in its place.
  testhulp::TempDir tmp;
  // Creates .git as well, with a directory where the file belongs: the path exists, so the answer
  // is onleesbaar and not "no replica".
  fs::create_directories(volgstatus_pad(tmp.pad()));
  auto s = lees_volgstatus(tmp.pad());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->toestand, T::onleesbaar);
}

}  // namespace
}  // namespace tervalo::geschiedenis
