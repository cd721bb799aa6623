// The lock that keeps one widget per display and program directory: held
// against other processes, released when its holder is killed (SIGKILL too,
// and not kept alive by the holder's children), separate per display and per
// program directory, and safe in a shared /tmp where others can plant files.
#include "programma/enkele_instantie.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tempdir.h"

extern char** environ;

namespace tervalo {
inline void PrintTo(Instantie i, std::ostream* os) {
  *os << (i == Instantie::enige ? "enige" : i == Instantie::draait_al ? "draait_al" : "onbewaakt");
}
}  // namespace tervalo

using namespace tervalo;
namespace fs = std::filesystem;

namespace {

struct Claim {
  std::string display;
  fs::path programma_map, runtime_map, tmp_map;
};

InstantieSlot neem(const Claim& c) {
  return neem_instantie_slot(c.display, c.programma_map, c.runtime_map, c.tmp_map);
}

bool leeft(pid_t pid) { return ::kill(pid, 0) == 0; }

// Another process that claims the lock and keeps whatever it got until it is
// killed. With `met_kind` it first starts a long-lived program of its own.
class Houder {
 public:
  Houder(const Claim& c, bool met_kind = false) {
    int p[2];
    if (::pipe(p) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(p[0]);
      InstantieSlot slot = neem(c);
      pid_t kind = 0;
      if (met_kind) {
        char prog[] = "/bin/sleep";
        char tijd[] = "600";
        char* argv[] = {prog, tijd, nullptr};
        if (::posix_spawn(&kind, prog, nullptr, nullptr, argv, environ) != 0) kind = 0;
      }
      const int bericht[2] = {static_cast<int>(slot.uitslag()), static_cast<int>(kind)};
      (void)!::write(p[1], bericht, sizeof bericht);
      for (;;) ::pause();
    }
    ::close(p[1]);
    int bericht[2] = {-1, 0};
    const bool gelezen = ::read(p[0], bericht, sizeof bericht) == sizeof bericht;
    ::close(p[0]);
    if (!gelezen) throw std::runtime_error("no answer from the holder");
    uitslag_ = static_cast<Instantie>(bericht[0]);
    kind_ = bericht[1];
  }
  ~Houder() {
    sterf();
    if (kind_ > 0) {
      ::kill(kind_, SIGKILL);
      ::waitpid(kind_, nullptr, 0);  // reparented to init, or to this test as subreaper: try both
    }
  }
  // SIGKILL, and wait until the process is gone.
  void sterf() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  Instantie uitslag() const { return uitslag_; }
  pid_t kind() const { return kind_; }

 private:
  pid_t pid_ = -1;
  pid_t kind_ = 0;
  Instantie uitslag_ = Instantie::onbewaakt;
};

class EnkeleInstantie : public ::testing::Test {
 protected:
  Claim claim(std::string display = ":0") const {
    return {std::move(display), prog_.pad(), runtime_.pad(), tmp_.pad()};
  }
  testhulp::TempDir runtime_, tmp_, prog_, ander_prog_;
};

TEST_F(EnkeleInstantie, HeldAgainstASecondStartUntilTheHolderIsKilled) {
  Houder eerste(claim());
  ASSERT_EQ(eerste.uitslag(), Instantie::enige);

  EXPECT_EQ(neem(claim()).uitslag(), Instantie::draait_al);
  Houder tweede(claim());
  EXPECT_EQ(tweede.uitslag(), Instantie::draait_al);

  // The lock file is the user's own, in the runtime directory.
  const fs::path pad = runtime_ / slot_naam(":0", prog_.pad(), false);
  struct stat st{};
  ASSERT_EQ(::stat(pad.c_str(), &st), 0) << pad;
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_TRUE(testhulp::namen(tmp_.pad()).empty());

  eerste.sterf();
  InstantieSlot derde = neem(claim());
  EXPECT_EQ(derde.uitslag(), Instantie::enige);
  EXPECT_EQ(derde.pad(), pad);
  // ... and holds it in turn, until it is given up.
  EXPECT_EQ(Houder(claim()).uitslag(), Instantie::draait_al);
  derde = InstantieSlot();
  EXPECT_EQ(Houder(claim()).uitslag(), Instantie::enige);
}

TEST_F(EnkeleInstantie, ProgramsStartedByTheHolderDoNotKeepTheLock) {
  Houder eerste(claim(), /*met_kind=*/true);
  ASSERT_EQ(eerste.uitslag(), Instantie::enige);
  ASSERT_GT(eerste.kind(), 0);
  eerste.sterf();
  ASSERT_TRUE(leeft(eerste.kind()));
  // The kernel lets the starter go on before the started program has closed
  // its close-on-exec descriptors: give it that moment. A descriptor that
  // stays open keeps the lock for the program's whole life, and fails here.
  const auto einde = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  InstantieSlot slot = neem(claim());
  while (slot.uitslag() != Instantie::enige && std::chrono::steady_clock::now() < einde) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    slot = neem(claim());
  }
  EXPECT_EQ(slot.uitslag(), Instantie::enige);
  EXPECT_TRUE(leeft(eerste.kind()));
}

TEST_F(EnkeleInstantie, OnePerDisplayAndProgramDirectory) {
  Houder eerste(claim(":0"));
  ASSERT_EQ(eerste.uitslag(), Instantie::enige);
  struct Geval {
    const char* naam;
    Claim c;
    Instantie verwacht;
  };
  const std::vector<Geval> gevallen = {
      {"same display and directory", claim(":0"), Instantie::draait_al},
      {"same display, screen number given", claim(":0.0"), Instantie::draait_al},
      {"another display", claim(":1"), Instantie::enige},
      {"a display whose name starts alike", claim(":01"), Instantie::enige},
      {"another program directory", {":0", ander_prog_.pad(), runtime_.pad(), tmp_.pad()},
       Instantie::enige},
      {"a subdirectory of the program directory", {":0", prog_ / "sub", runtime_.pad(), tmp_.pad()},
       Instantie::enige},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    EXPECT_EQ(neem(g.c).uitslag(), g.verwacht);  // each claim is given up at once
  }
}

TEST_F(EnkeleInstantie, WithoutARuntimeDirectoryTheSharedOneWithTheUserIdInTheName) {
  const std::string naam = slot_naam(":0", prog_.pad(), true);
  EXPECT_EQ(naam.rfind("tervalo-" + std::to_string(::geteuid()) + "-", 0), 0u) << naam;

  Claim zonder = claim();
  zonder.runtime_map.clear();
  Claim weg = claim();
  weg.runtime_map = runtime_ / "bestaat-niet";

  Houder eerste(zonder);
  ASSERT_EQ(eerste.uitslag(), Instantie::enige);
  EXPECT_EQ(testhulp::namen(tmp_.pad()), std::vector<std::string>{naam});
  EXPECT_TRUE(testhulp::namen(runtime_.pad()).empty());
  // A runtime directory that cannot be used falls back to the same file.
  EXPECT_EQ(neem(weg).uitslag(), Instantie::draait_al);
  EXPECT_EQ(neem(zonder).uitslag(), Instantie::draait_al);
  eerste.sterf();
  EXPECT_EQ(neem(weg).uitslag(), Instantie::enige);
}

// Others can make files in /tmp before the widget does. Whatever they plant at
// the lock's name is neither followed, written, nor waited on: the widget runs
// without the lock and says why.
TEST_F(EnkeleInstantie, WhatOthersPlantAtTheNameIsNotUsed) {
  Claim gedeeld = claim();
  gedeeld.runtime_map.clear();
  const fs::path pad = tmp_ / slot_naam(":0", prog_.pad(), true);
  const fs::path doel = tmp_ / "doel-van-de-link";

  struct Geval {
    const char* naam;
    std::function<void()> plant;
    bool alleen_als_root;
  };
  const std::vector<Geval> gevallen = {
      {"a link to a file that does not exist yet", [&] { fs::create_symlink(doel, pad); }, false},
      {"a link to an existing file", [&] {
         testhulp::schrijf(doel, "inhoud");
         fs::create_symlink(doel, pad);
       }, false},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(pad.c_str(), 0666), 0); }, false},
      {"a directory", [&] { fs::create_directory(pad); }, false},
      {"a file of another user", [&] {
         testhulp::schrijf(pad, "");
         ::chmod(pad.c_str(), 0666);
         ASSERT_EQ(::chown(pad.c_str(), 65534, 65534), 0);
       }, true},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    if (g.alleen_als_root && ::geteuid() != 0) continue;  // only root can give a file away
    std::error_code ec;
    fs::remove_all(pad, ec);
    fs::remove(doel, ec);
    g.plant();
    const auto voor = fs::symlink_status(pad).type();
    const bool doel_bestond = fs::exists(doel);

    const InstantieSlot slot = neem(gedeeld);
    EXPECT_EQ(slot.uitslag(), Instantie::onbewaakt);
    EXPECT_NE(slot.fout().find(pad.string()), std::string::npos) << slot.fout();
    EXPECT_EQ(fs::symlink_status(pad).type(), voor);
    EXPECT_EQ(fs::exists(doel), doel_bestond);
    if (doel_bestond) {
      EXPECT_EQ(testhulp::lees(doel), "inhoud");
    }
  }
}

TEST(EnkeleInstantieNaam, DisplayWithoutScreenNumberAndNoPathInTheName) {
  const std::vector<std::pair<std::string, std::string>> sleutels = {
      {":0", ":0"},
      {":0.0", ":0"},
      {":12.1", ":12"},
      {"host.example.org:10.2", "host.example.org:10"},
      {"/tmp/launch.x/org.xquartz:0", "/tmp/launch.x/org.xquartz:0"},
      {":0.", ":0."},
      {":0.a", ":0.a"},
      {"", ""},
  };
  for (const auto& [display, sleutel] : sleutels) EXPECT_EQ(display_sleutel(display), sleutel) << display;

  // A display name from the environment never leads out of the directory.
  for (const char* display : {"../../etc/x:0", "/a/b:0", "", ":0\n"}) {
    const std::string naam = slot_naam(display, "/opt/tervalo", false);
    EXPECT_EQ(naam.find('/'), std::string::npos) << naam;
    EXPECT_EQ(naam.find('\n'), std::string::npos) << naam;
    EXPECT_NE(naam, "..");
  }
  // Names that read alike stay apart through the hash.
  EXPECT_NE(slot_naam("a/b:0", "/opt/tervalo", false), slot_naam("a_b:0", "/opt/tervalo", false));
}

}  // namespace
