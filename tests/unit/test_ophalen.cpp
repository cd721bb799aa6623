// Fetching through the helper program: its command line, the body passed on
// byte for byte, every failure of the helper as "nothing", and no child left
// behind. Stand-in helpers are small shell scripts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "prayer/ophalen.h"
#include "tempdir.h"

using namespace tervalo;
using testhulp::TempDir;

namespace {

// Each test gets a fresh directory and installs its helper there; the check for leftover children
// runs after every test of this fixture.
class Ophalen : public ::testing::Test {
 protected:
  void TearDown() override {
    zet_haal_programma("");
    // every helper was reaped: this process has no child left
    errno = 0;
    // With WNOHANG waitpid gives 0 while a child still runs and a pid for one that has ended
    // unreaped. Only -1 with ECHILD means that no child exists at all.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }
  // Installs a shell script as the helper program.
  void helper(const std::string& script) {
    // The path is the same on each call, so a later script replaces the earlier one.
    const auto pad = dir / "helper";
    testhulp::schrijf(pad, "#!/bin/sh\n" + script + "\n");
    ::chmod(pad.c_str(), 0700);
    zet_haal_programma(pad.string());
  }
  TempDir dir;
};

}  // namespace

TEST_F(Ophalen, ArgumentsGoOneByOneAndTheBodyComesBackByteForByte) {
  // Ends every argument with a bar, then sends a NUL and a byte that is not valid UTF-8, which
  // would show any handling of the body as text.
  helper(R"(for a in "$@"; do printf '%s|' "$a"; done; printf 'x\000\377y')");
  HttpOpties o;
  o.timeout_s = 7;
  o.extra_ca = "/a dir/ca $HOME.pem";
  o.headers = {"User-Agent: t/1.0", "X: `id`; $(id) | *"};
  const auto body = haal_body("https://h:1/p?q=a+b&r=%27", o);
  ASSERT_TRUE(body);
  // The helper receives timeout, CA file, URL and then the headers. The length 4 is needed because
  // the literal would otherwise end at its NUL.
  EXPECT_EQ(*body, "7|/a dir/ca $HOME.pem|https://h:1/p?q=a+b&r=%27|User-Agent: t/1.0|"
                   "X: `id`; $(id) | *|" + std::string("x\0\xffy", 4));

  o.extra_ca.clear();
  o.headers.clear();
  // A cleared CA path still takes its place as an empty argument, hence the two bars after 7; the
  // URL would otherwise move up one position.
  EXPECT_EQ(haal_body("u", o), "7||u|x" + std::string("\0\xffy", 3));
}

TEST_F(Ophalen, EveryFailureOfTheHelperIsNothing) {
  const std::string grens = std::to_string(MAX_BODY);
  struct Geval {
    const char* wat;
    std::string script;
    bool gelukt;
  };
  // Success depends on the exit status and the size, not on there being a body: an empty one
  // counts, while a complete one followed by exit 1 does not. MAX_BODY itself is still allowed.
  // The endless case can finish only if reading stops at the limit.
  const Geval gevallen[] = {
      {"exit 0, empty body", "exit 0", true},
      {"exit 1 after a body", "printf '{}'; exit 1", false},
      {"usage error", "exit 2", false},
      {"killed", "printf '{}'; kill -9 $$", false},
      {"body of exactly the limit", "head -c " + grens + " /dev/zero", true},
      {"body one byte over the limit", "head -c " + std::to_string(MAX_BODY + 1) + " /dev/zero",
       false},
      {"endless body", "exec cat /dev/zero", false},
  };
  for (const auto& g : gevallen) {
    helper(g.script);
    const auto body = haal_body("https://h/", {});
    EXPECT_EQ(body.has_value(), g.gelukt) << g.wat;
    if (body && g.script.rfind("head", 0) == 0) {
      EXPECT_EQ(body->size(), MAX_BODY) << g.wat;
    }
  }

  zet_haal_programma((dir / "no-such-helper").string());
  EXPECT_FALSE(haal_body("https://h/", {}));
  // Written without the chmod that helper() does, so the file exists but cannot be started.
  testhulp::schrijf(dir / "not-executable", "#!/bin/sh\nprintf '{}'\n");
  zet_haal_programma((dir / "not-executable").string());
  EXPECT_FALSE(haal_body("https://h/", {}));
}

TEST_F(Ophalen, JsonIsReadFromTheBody) {
  // NaN is not part of standard JSON, yet a body that holds it must still be read.
  helper(R"(printf '{"a": [1, NaN]}')");
  const auto j = http_get_json("https://h/", DienstAdres{"https://h", "", 3});
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["a"][0], 1);
  // Here the helper succeeds and the parsing fails, which also gives nothing.
  helper("printf 'not json'");
  EXPECT_FALSE(http_get_json("https://h/", DienstAdres{"https://h", "", 3}));
}

TEST(HaalProgramma, DefaultsToTheHelperOfThisBuild) {
  zet_haal_programma("");
  const std::string p = haal_programma();
  EXPECT_EQ(std::filesystem::path(p).filename(), "tervalo-haal");
  // The helper has to be built before this test runs.
  EXPECT_EQ(::access(p.c_str(), X_OK), 0);
}
