// The login autostart entry: its place under HOME, the seven lines,
// switching on and off, and the Exec= quoting of the Desktop Entry format.
#include "toestand/autostart.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "toestand/state.h"
#include "tempdir.h"

using namespace tervalo;
namespace fs = std::filesystem;

namespace {

std::string inhoud_voor(const std::string& exec) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tervalo Widget\n"
         "Exec=" + exec + "\n"
         "Hidden=false\n"
         "NoDisplay=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

// HOME points at a fresh directory during each test and is restored after.
class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* h = std::getenv("HOME")) oud_home_ = h;
    setenv("HOME", home_.pad().c_str(), 1);
  }
  void TearDown() override {
    if (oud_home_)
      setenv("HOME", oud_home_->c_str(), 1);
    else
      unsetenv("HOME");
  }
  fs::path map() const { return home_ / ".config" / "autostart"; }
  fs::path bestand() const { return map() / "tervalo-widget.desktop"; }

  testhulp::TempDir home_;
  std::optional<std::string> oud_home_;
};

TEST_F(Autostart, PathComesFromHomeAtCallTime) {
  EXPECT_EQ(autostart_pad(), bestand());
  testhulp::TempDir ander;
  setenv("HOME", ander.pad().c_str(), 1);
  EXPECT_EQ(autostart_pad(), ander / ".config/autostart/tervalo-widget.desktop");
  EXPECT_FALSE(fs::exists(ander / ".config"));  // creates nothing
}

TEST_F(Autostart, WithoutHomeTheAccountsHomeDirectory) {
  unsetenv("HOME");
  const fs::path p = autostart_pad();
  EXPECT_EQ(p.filename(), "tervalo-widget.desktop");
  EXPECT_EQ(p.parent_path().filename(), "autostart");
  EXPECT_TRUE(p.is_absolute()) << p;
}

TEST_F(Autostart, OnCreatesTheDirectoriesAndWritesSevenLines) {
  ASSERT_FALSE(fs::exists(home_ / ".config"));
  EXPECT_FALSE(is_autostart_actief());
  zet_autostart(true);
  EXPECT_TRUE(fs::is_directory(map()));
  EXPECT_TRUE(is_autostart_actief());
  const std::string exe = fs::canonical("/proc/self/exe").string();
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(desktop_exec_waarde(exe)));
  EXPECT_EQ(std::count(exe.begin(), exe.end(), ' '), 0) << "the build path of this test has no space";
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(exe));
}

TEST_F(Autostart, OnTwiceLeavesOneFileWithTheLastContent) {
  zet_autostart(true);
  testhulp::schrijf(bestand(), "oud\n");
  zet_autostart(true);
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(fs::canonical("/proc/self/exe").string()));
  EXPECT_EQ(testhulp::namen(map()), std::vector<std::string>{"tervalo-widget.desktop"});
}

TEST_F(Autostart, OnWithAnExistingDirectoryIsNoError) {
  fs::create_directories(map());
  zet_autostart(true);
  EXPECT_TRUE(is_autostart_actief());
}

TEST_F(Autostart, OffRemovesOnlyTheFile) {
  zet_autostart(true);
  testhulp::schrijf(map() / "ander.desktop", "x");
  zet_autostart(false);
  EXPECT_FALSE(fs::exists(bestand()));
  EXPECT_FALSE(is_autostart_actief());
  EXPECT_EQ(testhulp::namen(map()), std::vector<std::string>{"ander.desktop"});
  fs::remove(map() / "ander.desktop");
  zet_autostart(true);
  zet_autostart(false);
  EXPECT_TRUE(fs::is_directory(map())) << "the directory stays, even when empty";
  EXPECT_TRUE(testhulp::namen(map()).empty());
}

TEST_F(Autostart, OffWithoutFileIsNoError) {
  EXPECT_NO_THROW(zet_autostart(false));
  EXPECT_FALSE(fs::exists(home_ / ".config")) << "switching off creates nothing";
  fs::create_directories(map());
  EXPECT_NO_THROW(zet_autostart(false));
}

TEST_F(Autostart, FileDeletedByHandIsWrittenAgain) {
  zet_autostart(true);
  fs::remove(bestand());
  EXPECT_FALSE(is_autostart_actief());
  zet_autostart(true);
  EXPECT_TRUE(is_autostart_actief());
}

TEST_F(Autostart, SymlinksCountOnlyWithAnExistingTarget) {
  fs::create_directories(map());
  fs::create_symlink(home_ / "weg.desktop", bestand());
  EXPECT_FALSE(is_autostart_actief());
  testhulp::schrijf(home_ / "weg.desktop", "x");
  EXPECT_TRUE(is_autostart_actief());
  fs::remove(home_ / "weg.desktop");
  EXPECT_FALSE(is_autostart_actief());
  // Switching on over a dangling link writes a real entry.
  zet_autostart(true);
  EXPECT_TRUE(is_autostart_actief());
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(fs::canonical("/proc/self/exe").string()));
}

TEST_F(Autostart, AnythingAtThePathCountsAsActive) {
  fs::create_directories(bestand());
  EXPECT_TRUE(is_autostart_actief());
}

TEST_F(Autostart, FileSystemFailuresGoToTheCaller) {
  // .config is a file: the directory cannot be created.
  testhulp::schrijf(home_ / ".config", "x");
  EXPECT_THROW(zet_autostart(true), std::runtime_error);
  fs::remove(home_ / ".config");
  // A non-empty directory where the file should be: it can be neither written nor removed.
  fs::create_directories(bestand() / "binnen");
  EXPECT_THROW(zet_autostart(true), std::runtime_error);
  EXPECT_THROW(zet_autostart(false), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(bestand() / "binnen"));
  EXPECT_EQ(testhulp::namen(map()), std::vector<std::string>{"tervalo-widget.desktop"});
}

TEST_F(Autostart, ReadOnlyAutostartDirectoryThrows) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  zet_autostart(true);
  fs::permissions(map(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(zet_autostart(true), std::runtime_error);
  EXPECT_THROW(zet_autostart(false), std::runtime_error);
  fs::permissions(map(), fs::perms::owner_all);
  EXPECT_TRUE(is_autostart_actief());
}

// ---- Exec= quoting ---------------------------------------------------------------

struct ExecGeval {
  std::string pad;
  std::string waarde;
};

TEST(DesktopExecWaarde, QuotingTable) {
  const std::vector<ExecGeval> tabel = {
      // plain paths stay exactly as they are
      {"/usr/local/bin/tervalo-widget", "/usr/local/bin/tervalo-widget"},
      {"/opt/Tervalo/build/release/tervalo-widget", "/opt/Tervalo/build/release/tervalo-widget"},
      {"/home/\xC3\xA9\xC3\xA9n/tervalo-widget", "/home/\xC3\xA9\xC3\xA9n/tervalo-widget"},
      {"/opt/a=b/x,y+z@w:v/t", "/opt/a=b/x,y+z@w:v/t"},
      // reserved characters: the whole path in double quotes
      {"/opt/my app/tervalo-widget", "\"/opt/my app/tervalo-widget\""},
      {"/opt/it's/t", "\"/opt/it's/t\""},
      {"/opt/a>b", "\"/opt/a>b\""},
      {"/opt/a<b", "\"/opt/a<b\""},
      {"/opt/~x", "\"/opt/~x\""},
      {"/opt/a|b", "\"/opt/a|b\""},
      {"/opt/a&b", "\"/opt/a&b\""},
      {"/opt/a;b", "\"/opt/a;b\""},
      {"/opt/a*b", "\"/opt/a*b\""},
      {"/opt/a?b", "\"/opt/a?b\""},
      {"/opt/a#b", "\"/opt/a#b\""},
      {"/opt/(a)", "\"/opt/(a)\""},
      // ", `, $ and \ escaped inside the quotes ...
      {"/opt/\"q\"/t", "\"/opt/\\\\\"q\\\\\"/t\""},
      {"/opt/`x`/t", "\"/opt/\\\\`x\\\\`/t\""},
      {"/opt/$HOME/t", "\"/opt/\\\\$HOME/t\""},
      // ... and then every backslash doubled again: a literal one takes four
      {"/opt/a\\b/t", "\"/opt/a\\\\\\\\b/t\""},
      // tab and line feed: quoted, then written as \t and \n
      {"/opt/a\tb", "\"/opt/a\\tb\""},
      {"/opt/a\nb", "\"/opt/a\\nb\""},
      // carriage return is not reserved by the Exec rules, only escaped as a string
      {"/opt/a\rb", "/opt/a\\rb"},
      // % is the field-code character: %% for a literal one, quoted or not
      {"/opt/50%/t", "/opt/50%%/t"},
      {"/opt/50% off/t", "\"/opt/50%% off/t\""},
      {"/opt/%f", "/opt/%%f"},
      // all together
      {"/o pt/\"$`\\%'", "\"/o pt/\\\\\"\\\\$\\\\`\\\\\\\\%%'\""},
  };
  for (const auto& g : tabel) EXPECT_EQ(desktop_exec_waarde(g.pad), g.waarde) << g.pad;
}

// A reader following the Desktop Entry rules: undo the string escapes, then split the
// command line into arguments, undoing the quoting, then %% -> %.
std::vector<std::string> lees_exec(const std::string& waarde) {
  std::string s;
  for (std::size_t i = 0; i < waarde.size(); ++i) {
    if (waarde[i] == '\\' && i + 1 < waarde.size()) {
      const char e = waarde[++i];
      s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 's' ? ' ' : e;
    } else {
      s += waarde[i];
    }
  }
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') { ++i; continue; }
    std::string a;
    if (s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        a += s[i++];
      }
      if (i >= s.size()) throw std::runtime_error("unterminated quote");
      ++i;
    } else {
      while (i < s.size() && s[i] != ' ') {
        if (std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(s[i]) != std::string_view::npos)
          throw std::runtime_error("reserved character outside quotes");
        a += s[i++];
      }
    }
    std::string b;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] == '%') {
        if (k + 1 < a.size() && a[k + 1] == '%') { b += '%'; ++k; }
        else throw std::runtime_error("field code");
      } else {
        b += a[k];
      }
    }
    args.push_back(b);
  }
  return args;
}

TEST(DesktopExecWaarde, ReadsBackAsTheOnePath) {
  std::string alle;
  for (int c = 1; c < 128; ++c) alle += static_cast<char>(c);
  const std::vector<std::string> paden = {
      "/usr/bin/t", "/a b/c", "/a\\b", "/a\\\\b\\", "/\"'`$%/x", "/a\tb\nc\rd", "/%%%", "/" + alle,
      "/h\xC3\xA9/\xF0\x9F\x95\x8C t",
  };
  for (const auto& p : paden) {
    const std::string w = desktop_exec_waarde(p);
    EXPECT_EQ(w.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(lees_exec(w), std::vector<std::string>{p}) << w;
  }
}

// The entry of a program whose path needs quoting: a copy of this test
// program in a directory with a space and a dollar sign writes its own path.
TEST_F(Autostart, ExecOfAProgramInAPathWithReservedCharacters) {
  if (const char* ouder_home = std::getenv("TERVALO_TEST_AUTOSTART_KIND")) {
    // The copy: its fixture made a HOME of its own; write into the parent's.
    setenv("HOME", ouder_home, 1);
    zet_autostart(true);
    return;
  }
  const fs::path map_kopie = home_ / "mijn $programma (1)";
  fs::create_directories(map_kopie);
  const fs::path kopie = map_kopie / "tervalo-widget";
  fs::copy_file(fs::canonical("/proc/self/exe"), kopie);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERVALO_TEST_AUTOSTART_KIND", home_.pad().c_str(), 1);
    execl(kopie.c_str(), kopie.c_str(), "--gtest_filter=Autostart.ExecOfAProgramInAPathWithReservedCharacters",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string verwacht_exec = "\"" + map_kopie.string().substr(0, map_kopie.string().find('$')) +
                                    "\\\\$programma (1)/tervalo-widget\"";
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(verwacht_exec));
  EXPECT_EQ(lees_exec(verwacht_exec), std::vector<std::string>{kopie.string()});
}

// ---- the program's own path ----------------------------------------------------

// An installed program started through its link in a bin directory, and its
// file replaced by a new install while it runs: the entry names the program's
// real place (not the link), and the replacement is no error. The program
// directory is the real one too.
TEST_F(Autostart, ExecOfAnInstalledProgramStartedThroughItsLinkAndReplacedWhileRunning) {
  if (const char* ouder_home = std::getenv("TERVALO_TEST_AUTOSTART_VERVANGEN")) {
    // The copy: report the start, wait until the parent has replaced the file.
    const int gestart = std::atoi(std::getenv("TERVALO_TEST_GESTART_FD"));
    const int verder = std::atoi(std::getenv("TERVALO_TEST_VERDER_FD"));
    testhulp::schrijf(fs::path(ouder_home) / "base_dir", BASE_DIR().string());
    char c = 'k';
    ASSERT_EQ(write(gestart, &c, 1), 1);
    ASSERT_EQ(read(verder, &c, 1), 1);
    setenv("HOME", ouder_home, 1);
    zet_autostart(true);
    return;
  }
  const fs::path lib = home_ / "prefix" / "lib" / "tervalo";
  const fs::path bin = home_ / "prefix" / "bin";
  fs::create_directories(lib);
  fs::create_directories(bin);
  const fs::path programma = lib / "tervalo-widget";
  const fs::path link = bin / "tervalo-widget";
  fs::copy_file(fs::canonical("/proc/self/exe"), programma);
  fs::create_symlink("../lib/tervalo/tervalo-widget", link);

  int gestart[2], verder[2];
  ASSERT_EQ(pipe(gestart), 0);
  ASSERT_EQ(pipe(verder), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERVALO_TEST_AUTOSTART_VERVANGEN", home_.pad().c_str(), 1);
    setenv("TERVALO_TEST_GESTART_FD", std::to_string(gestart[1]).c_str(), 1);
    setenv("TERVALO_TEST_VERDER_FD", std::to_string(verder[0]).c_str(), 1);
    execl(link.c_str(), link.c_str(),
          "--gtest_filter=Autostart.ExecOfAnInstalledProgramStartedThroughItsLinkAndReplacedWhileRunning",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(gestart[1]);
  close(verder[0]);
  char c = 0;
  const bool kind_loopt = read(gestart[0], &c, 1) == 1;
  if (kind_loopt) {
    // A new install: the old file goes, a new one takes its place.
    fs::remove(programma);
    fs::copy_file(fs::canonical("/proc/self/exe"), programma);
    const std::string gezien = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").string();
    EXPECT_EQ(gezien, programma.string() + " (deleted)") << "the running copy's file was not replaced";
  }
  EXPECT_EQ(write(verder[1], "v", 1), 1);
  close(gestart[0]);
  close(verder[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(kind_loopt);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(testhulp::lees(bestand()), inhoud_voor(fs::canonical(programma).string()));
  EXPECT_EQ(testhulp::lees(home_ / "base_dir"), fs::canonical(lib).string());
}

TEST(ProgrammaPad, FromTheExecutableLink) {
  testhulp::TempDir t;
  fs::create_directories(t / "echt");
  testhulp::schrijf(t / "echt" / "prog", "x");
  testhulp::schrijf(t / "echt" / "naam (deleted)", "x");
  fs::create_directory_symlink(t / "echt", t / "via");
  const fs::path echt = fs::canonical(t / "echt");
  struct Geval {
    std::string doel;            // what the link points at
    std::optional<fs::path> uit;  // nothing: an error
  };
  const std::vector<Geval> tabel = {
      {(t / "via" / "prog").string(), echt / "prog"},
      // replaced while running: the program now at the old place
      {(t / "via" / "prog (deleted)").string(), echt / "prog"},
      // a file that really has that name
      {(t / "via" / "naam (deleted)").string(), echt / "naam (deleted)"},
      // removed and nothing in its place
      {(t / "echt" / "weg (deleted)").string(), std::nullopt},
      {(t / "echt" / "weg").string(), std::nullopt},
  };
  int n = 0;
  for (const auto& g : tabel) {
    const fs::path link = t / ("exe" + std::to_string(n++));
    fs::create_symlink(g.doel, link);
    if (g.uit) {
      EXPECT_EQ(programma_pad_van(link), *g.uit) << g.doel;
    } else {
      EXPECT_THROW(programma_pad_van(link), fs::filesystem_error) << g.doel;
    }
  }
}

}  // namespace
