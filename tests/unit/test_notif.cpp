// notify-send as it is started: arguments one by one without a shell, output
// to /dev/null, every finished child reaped, and a missing command harmless.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "herinneringen/notif.h"

extern char** environ;

using namespace tervalo;
namespace fs = std::filesystem;

namespace {

// Children of this process by state ('Z' for a zombie), read from /proc.
std::vector<std::pair<pid_t, char>> kinderen() {
  std::vector<std::pair<pid_t, char>> uit;
  const pid_t ik = getpid();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string naam = e.path().filename();
    if (naam.empty() || naam.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream f(e.path() / "stat");
    std::string stat;
    if (!std::getline(f, stat)) continue;
    auto sluit = stat.rfind(')');  // the command name may hold spaces and parentheses
    if (sluit == std::string::npos) continue;
    std::istringstream rest(stat.substr(sluit + 1));
    char toestand = 0;
    pid_t ouder = 0;
    rest >> toestand >> ouder;
    if (ouder == ik) uit.emplace_back(static_cast<pid_t>(std::stol(naam)), toestand);
  }
  return uit;
}

// Polls until `klaar` holds, giving up after a generous bound (a slow machine
// only waits longer; nothing here measures speed).
template <class F>
bool wacht_tot(F klaar) {
  for (int i = 0; i < 600; ++i) {
    if (klaar()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return klaar();
}

// A temporary directory whose bin/ is the whole PATH during the test, so only
// a stand-in notify-send put there can be found; PATH is restored afterwards.
class NotifySend : public ::testing::Test {
 protected:
  void SetUp() override {
    char sjabloon[] = "/tmp/tervalo-notif-XXXXXX";
    ASSERT_NE(mkdtemp(sjabloon), nullptr);
    dir_ = sjabloon;
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "calls");
    if (const char* p = std::getenv("PATH")) oud_path_ = p;
    setenv("PATH", (dir_ / "bin").c_str(), 1);
  }
  void TearDown() override {
    if (oud_path_) {
      setenv("PATH", oud_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Records its arguments NUL-separated, and where its stdout and stderr go,
  // one file per call, moved into place whole.
  void installeer_opnemer() {
    const std::string calls = (dir_ / "calls").string();
    std::ofstream f(dir_ / "bin" / "notify-send");
    f << "#!/bin/sh\n"
      << "uit=" << calls << "/$$\n"
      << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$uit.tmp\"\n"
      << "printf '%s\\n%s\\n' \"$(/bin/readlink /proc/$$/fd/1)\" \"$(/bin/readlink /proc/$$/fd/2)\" > \"$uit.fd\"\n"
      << "echo 'uitvoer die niemand mag zien'\n"
      << "echo 'fout die niemand mag zien' >&2\n"
      << "/bin/mv \"$uit.tmp\" \"$uit.args\"\n";
    f.close();
    fs::permissions(dir_ / "bin" / "notify-send", fs::perms::owner_all);
  }

  std::vector<fs::path> oproepen() const {
    std::vector<fs::path> uit;
    for (const auto& e : fs::directory_iterator(dir_ / "calls")) {
      if (e.path().extension() == ".args") uit.push_back(e.path());
    }
    return uit;
  }

  static std::vector<std::string> argumenten(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::string alles((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::string> uit;
    std::size_t b = 0;
    for (std::size_t i = 0; i < alles.size(); ++i) {
      if (alles[i] == '\0') {
        uit.push_back(alles.substr(b, i - b));
        b = i + 1;
      }
    }
    return uit;
  }

  fs::path dir_;
  std::optional<std::string> oud_path_;
};

// Descriptor 2 goes to a file while this lives; tekst() gives what was written.
class VangStderr {
 public:
  explicit VangStderr(fs::path pad) : pad_(std::move(pad)) {
    std::fflush(stderr);
    oud_ = dup(STDERR_FILENO);
    const int fd = open(pad_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~VangStderr() {
    std::fflush(stderr);
    dup2(oud_, STDERR_FILENO);
    close(oud_);
  }
  std::string tekst() const {
    std::fflush(stderr);
    std::ifstream f(pad_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

 private:
  fs::path pad_;
  int oud_ = -1;
};

}  // namespace

TEST_F(NotifySend, TitleAndBodyArriveAsOneArgumentEachUnchanged) {
  installeer_opnemer();
  const std::string merk = (dir_ / "gehackt").string();
  const std::string titel =
      "Asr \"over\" 'x' $(touch " + merk + ") `touch " + merk + "`\n; touch " + merk + " && *";
  const std::string bericht = "Haast je — de engelen; $HOME | > " + merk + " \\ \t einde ";
  notif(titel, bericht);

  ASSERT_TRUE(wacht_tot([&] { return oproepen().size() == 1; }));
  const auto args = argumenten(oproepen()[0]);
  EXPECT_EQ(args, (std::vector<std::string>{"--urgency=normal", "--expire-time=12000", titel, bericht}));
  EXPECT_FALSE(fs::exists(merk));

  // output and errors of the command go to the null device
  auto fd = oproepen()[0];
  fd.replace_extension(".fd");
  std::ifstream f(fd);
  std::string uit, fout;
  std::getline(f, uit);
  std::getline(f, fout);
  EXPECT_EQ(uit, "/dev/null");
  EXPECT_EQ(fout, "/dev/null");
}

TEST_F(NotifySend, EmptyTitleAndBodyAreStillTwoArguments) {
  installeer_opnemer();
  notif("", "");
  ASSERT_TRUE(wacht_tot([&] { return oproepen().size() == 1; }));
  EXPECT_EQ(argumenten(oproepen()[0]),
            (std::vector<std::string>{"--urgency=normal", "--expire-time=12000", "", ""}));
}

TEST_F(NotifySend, ZombieCheckSeesAnUnreapedChild) {
  // the check below must be able to fail: an unreaped child shows as 'Z'
  pid_t pid;
  char arg0[] = "true";
  char* argv[] = {arg0, nullptr};
  setenv("PATH", "/bin:/usr/bin", 1);
  ASSERT_EQ(posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ), 0);
  EXPECT_TRUE(wacht_tot([&] {
    for (auto [p, t] : kinderen())
      if (p == pid && t == 'Z') return true;
    return false;
  }));
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(kinderen().empty());
}

TEST_F(NotifySend, ManyNotificationsLeaveNoZombie) {
  installeer_opnemer();
  const int aantal = 50;
  for (int i = 0; i < aantal; ++i) notif("Titel " + std::to_string(i), "Bericht");
  ASSERT_TRUE(wacht_tot([&] { return static_cast<int>(oproepen().size()) == aantal; }))
      << oproepen().size();
  // every one ran, and every one is reaped: no child of ours is left, dead or alive
  EXPECT_TRUE(wacht_tot([] { return kinderen().empty(); }));
  for (auto [p, t] : kinderen()) ADD_FAILURE() << "child " << p << " in state " << t;
}

TEST_F(NotifySend, NoThreadIsLeftPerNotification) {
  installeer_opnemer();
  const auto draden = [] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
  };
  notif("Eerste", "Bericht");  // whatever starting a process sets up once
  ASSERT_TRUE(wacht_tot([&] { return oproepen().size() == 1; }));
  const std::size_t voor = draden();
  for (int i = 0; i < 10; ++i) notif("Titel " + std::to_string(i), "Bericht");
  EXPECT_EQ(draden(), voor);  // at once, while the children may still run
  ASSERT_TRUE(wacht_tot([&] { return oproepen().size() == 11; }));
  EXPECT_EQ(draden(), voor);
}

TEST_F(NotifySend, MissingOrUnstartableCommandIsHarmless) {
  // nothing on PATH
  notif("Tijd voor Asr! — 15:42", "Allahu Akbar!");
  // a notify-send that may not be executed
  {
    std::ofstream f(dir_ / "bin" / "notify-send");
    f << "#!/bin/sh\ntouch " << (dir_ / "gestart").string() << "\n";
  }
  fs::permissions(dir_ / "bin" / "notify-send", fs::perms::owner_read | fs::perms::owner_write);
  notif("Tijd voor Asr! — 15:42", "Allahu Akbar!");
  // a notify-send that is not a program at all
  fs::remove(dir_ / "bin" / "notify-send");
  fs::create_directory(dir_ / "bin" / "notify-send");
  notif("Tijd voor Asr! — 15:42", "Allahu Akbar!");

  EXPECT_FALSE(fs::exists(dir_ / "gestart"));
  EXPECT_TRUE(wacht_tot([] { return kinderen().empty(); }));
}

TEST_F(NotifySend, ACommandThatCannotBeStartedIsReportedOnceOnStderr) {
  // ctest runs every case in a process of its own, so no message was given yet
  VangStderr err(dir_ / "stderr");
  // a command that starts is no news
  installeer_opnemer();
  notif("Asr over 15 min (15:42)", "Bericht");
  ASSERT_TRUE(wacht_tot([&] { return oproepen().size() == 1; }));
  EXPECT_EQ(err.tekst(), "");

  // none on PATH any more: two reminders, one line
  fs::remove(dir_ / "bin" / "notify-send");
  notif("Asr over 15 min (15:42)", "Bericht");
  notif("Tijd voor Asr! — 15:42", "Allahu Akbar!");
  const std::string melding =
      "tervalo-widget: notify-send kon niet worden gestart; meldingen worden niet getoond\n";
  EXPECT_EQ(err.tekst(), melding);

  // another kind of failure later says nothing more
  fs::create_directory(dir_ / "bin" / "notify-send");
  notif("Tijd voor Asr! — 15:42", "Allahu Akbar!");
  EXPECT_EQ(err.tekst(), melding);
  EXPECT_EQ(oproepen().size(), 1u);
}
