// The adhan at the at-time reminders, with stand-ins on PATH for pw-play,
// paplay and notify-send that write their arguments to a log and then play
// (sleep) until ended: which prayers start it and with which file, once per
// prayer, one at a time, the stop action, quitting, the player's lifetime
// (the program's, not the starting thread's), and the faults that leave one
// line on standard error while the notification still goes.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "herinneringen/adhan.h"
#include "herinneringen/herinnering.h"
#include "herinneringen/herinnering_lus.h"
#include "kern/instellingen.h"
#include "klok_hulp.h"
#include "tempdir.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;

namespace {

Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

// A player or notify-send stand-in: one log line "name|arg|arg..." and then,
// for a player, `sleep` in its place until ended; notify-send with an action
// answers what the file "antwoord" holds once it appears (the action chosen),
// else waits.
std::string stand_in(const std::string& naam, const std::filesystem::path& log, bool speler) {
  std::string s = "#!/bin/sh\n"
                  "regel=\"" + naam + "\"\n"
                  "for a in \"$@\"; do regel=\"$regel|$a\"; done\n"
                  "echo \"$regel\" >> '" + log.string() + "'\n";
  if (speler) return s + "exec /bin/sleep 30\n";
  const std::string antwoord = (log.parent_path() / "antwoord").string();
  return s + "case \"$*\" in *--action=*) ;; *) exit 0 ;; esac\n"
             "i=0\n"
             "while [ $i -lt 300 ]; do\n"
             "  if [ -f '" + antwoord + "' ]; then /bin/cat '" + antwoord + "'; exit 0; fi\n"
             "  /bin/sleep 0.02; i=$((i+1))\n"
             "done\n"
             "exec /bin/sleep 30\n";
}

bool leeft(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

template <class F>
bool wacht_tot(F f, int ms = 5000) {
  for (int i = 0; i < ms / 10; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return f();
}

class AdhanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* p = std::getenv("PATH")) oud_path_ = p;
    if (const char* h = std::getenv("HOME")) oud_home_ = h;
    std::filesystem::create_directories(bin());
    zet_stand_in("pw-play", true);
    zet_stand_in("paplay", true);
    zet_stand_in("notify-send", false);
    setenv("PATH", bin().c_str(), 1);
    setenv("HOME", dir_.pad().c_str(), 1);
    testhulp::schrijf(dir_ / "adhan.ogg", "ogg");
    testhulp::schrijf(dir_ / "fajr.ogg", "ogg");
    notif_verstuurd_leeg();
  }
  void TearDown() override {
    adhan_.stop();
    setenv("PATH", oud_path_.c_str(), 1);
    if (oud_home_) setenv("HOME", oud_home_->c_str(), 1);
    notif_verstuurd_leeg();
  }
  std::filesystem::path bin() const { return dir_ / "bin"; }
  std::filesystem::path log() const { return dir_ / "log"; }
  void zet_stand_in(const std::string& naam, bool speler) {
    testhulp::schrijf(bin() / naam, stand_in(naam, log(), speler));
    std::filesystem::permissions(bin() / naam, std::filesystem::perms::owner_all);
  }
  std::vector<std::string> regels(const std::string& begin) const {
    std::ifstream f(log());
    std::vector<std::string> uit;
    for (std::string r; std::getline(f, r);)
      if (r.rfind(begin, 0) == 0) uit.push_back(r);
    return uit;
  }
  // One reminder pass at `nu` with the program's adhan wiring on this test's Adhan.
  void pass(const Moment& nu, const Tijden& tijden, const Json& c, const std::string& jummah = "") {
    verstuur_herinneringen(
        nu, datum_van(nu), tijden, Json(0), [this](const std::string& t, const std::string&) { verstuurd_.push_back(t); },
        [](std::size_t) { return std::size_t{0}; },
        [this, c](const std::string& dag, const std::string& key, const std::string& titel, const std::string& bericht) {
          return adhan_.bij_gebed(dag, key, titel, bericht, c);
        },
        jummah);
  }

  testhulp::TempDir dir_;
  std::string oud_path_;
  std::optional<std::string> oud_home_;
  Adhan adhan_;
  std::vector<std::string> verstuurd_;  // titles sent plainly (without the adhan's notification)
};

const Tijden DAG = {{"fajr", "06:50"}, {"sunrise", "08:40"}, {"dhuhr", "12:35"},
                    {"asr", "14:05"},  {"maghrib", "16:30"}, {"isha", "18:20"}};

}  // namespace

// A Friday (18 December 2026): each of the five prayers and the Friday prayer
// starts the adhan once, Fajr with its own file, sunrise never; a save within
// the minute sends the notification again but never the adhan.
TEST_F(AdhanTest, OnceAtEachPrayerAndTheFridayPrayerWithTheRightFile) {
  const Datum vrijdag = d(2026, 12, 18);
  ASSERT_EQ(weekdag(vrijdag), 4);
  const Json c = {{"adhan", "~/adhan.ogg"}, {"adhan_fajr", (dir_ / "fajr.ogg").string()}};
  struct Stap {
    int u, m;
    const char* bestand;  // nullptr: no adhan
    const char* titel;
  };
  const Stap stappen[] = {
      {6, 50, "fajr.ogg", "Tijd voor Fajr! \u2014 06:50"},     {8, 40, nullptr, nullptr},
      {12, 35, "adhan.ogg", "Tijd voor Dhuhr! \u2014 12:35"},   {13, 15, "adhan.ogg", "Tijd voor Jumu'ah! \u2014 13:15"},
      {14, 5, "adhan.ogg", "Tijd voor Asr! \u2014 14:05"},      {16, 30, "adhan.ogg", "Tijd voor Maghrib! \u2014 16:30"},
      {18, 20, "adhan.ogg", "Tijd voor Isha! \u2014 18:20"},
  };
  std::size_t spelers = 0;
  pid_t vorige = -1;
  for (const auto& stap : stappen) {
    const Moment nu = om(vrijdag, stap.u, stap.m, 5);
    pass(nu, DAG, c, "13:15");
    if (!stap.bestand) {
      std::this_thread::sleep_for(milliseconds(300));
      EXPECT_EQ(regels("pw-play|").size(), spelers) << stap.u << ":" << stap.m;
      continue;
    }
    ++spelers;
    ASSERT_TRUE(wacht_tot([&] { return regels("pw-play|").size() == spelers; })) << stap.titel;
    const auto gespeeld = regels("pw-play|");
    EXPECT_EQ(gespeeld.back(), "pw-play|" + (dir_ / stap.bestand).string());
    const pid_t pid = adhan_.speler_pid();
    EXPECT_TRUE(leeft(pid)) << stap.titel;
    // one at a time: the one before was ended and reaped
    if (vorige > 0) EXPECT_FALSE(leeft(vorige)) << stap.titel;
    vorige = pid;
    EXPECT_TRUE(wacht_tot([&] { return regels("notify-send|").size() == spelers; })) << stap.titel;
    EXPECT_EQ(regels("notify-send|").back().rfind(std::string("notify-send|--urgency=normal|--expire-time=12000|"
                                                              "--action=stop=Stop adhan|") + stap.titel + "|", 0),
              0u)
        << regels("notify-send|").back();

    // a save within the minute: the notification again, plainly; the adhan plays on, once
    notif_verstuurd_leeg();
    pass(nu + seconds(20), DAG, c, "13:15");
    EXPECT_EQ(regels("pw-play|").size(), spelers) << stap.titel;
    ASSERT_FALSE(verstuurd_.empty());
    EXPECT_EQ(verstuurd_.back(), stap.titel);
    EXPECT_EQ(adhan_.speler_pid(), pid);
  }
  EXPECT_EQ(spelers, 6u);
}

// Without the adhan setting nothing changes: no player, no Friday notification.
TEST_F(AdhanTest, WithoutTheSettingNothingPlays) {
  const Datum vrijdag = d(2026, 12, 18);
  for (const auto& [u, m] : {std::pair{6, 50}, {12, 35}, {13, 15}}) pass(om(vrijdag, u, m, 5), DAG, Json::object(), "13:15");
  EXPECT_TRUE(regels("pw-play|").empty());
  EXPECT_EQ(verstuurd_, (std::vector<std::string>{"Tijd voor Fajr! \u2014 06:50", "Tijd voor Dhuhr! \u2014 12:35"}));
  // adhan_fajr alone plays at Fajr only
  notif_verstuurd_leeg();
  verstuurd_.clear();
  const Json alleen_fajr = {{"adhan_fajr", "~/fajr.ogg"}};
  const Datum dinsdag = d(2026, 12, 15);
  pass(om(dinsdag, 6, 50, 5), DAG, alleen_fajr);
  pass(om(dinsdag, 12, 35, 5), DAG, alleen_fajr);
  ASSERT_TRUE(wacht_tot([this] { return !regels("pw-play|").empty(); }));
  EXPECT_EQ(regels("pw-play|"), std::vector<std::string>{"pw-play|" + (dir_ / "fajr.ogg").string()});
  EXPECT_EQ(verstuurd_, std::vector<std::string>{"Tijd voor Dhuhr! \u2014 12:35"});
}

TEST_F(AdhanTest, PaplayWhenPwPlayIsMissing) {
  std::filesystem::remove(bin() / "pw-play");
  pass(om(d(2026, 12, 15), 12, 35, 5), DAG, Json{{"adhan", "~/adhan.ogg"}});
  ASSERT_TRUE(wacht_tot([this] { return !regels("paplay|").empty(); }));
  EXPECT_EQ(regels("paplay|"), std::vector<std::string>{"paplay|" + (dir_ / "adhan.ogg").string()});
  EXPECT_TRUE(leeft(adhan_.speler_pid()));
}

TEST_F(AdhanTest, TheStopActionEndsThePlayer) {
  pass(om(d(2026, 12, 15), 14, 5, 5), DAG, Json{{"adhan", "~/adhan.ogg"}});
  ASSERT_TRUE(wacht_tot([this] { return regels("pw-play|").size() == 1u && !regels("notify-send|").empty(); }));
  const pid_t pid = adhan_.speler_pid();
  ASSERT_TRUE(leeft(pid));
  testhulp::schrijf(dir_ / "antwoord", "stop\n");  // the user chooses "Stop adhan"
  EXPECT_TRUE(wacht_tot([this] { return adhan_.speler_pid() == -1; })) << "the player still plays";
  EXPECT_FALSE(leeft(pid)) << "ended and reaped";
  EXPECT_TRUE(verstuurd_.empty()) << "the adhan's notification was the only one";
}

// Another answer (the notification closed, another action) leaves it playing.
TEST_F(AdhanTest, ClosingTheNotificationLeavesItPlaying) {
  pass(om(d(2026, 12, 15), 14, 5, 5), DAG, Json{{"adhan", "~/adhan.ogg"}});
  ASSERT_TRUE(wacht_tot([this] { return !regels("notify-send|").empty(); }));
  const pid_t pid = adhan_.speler_pid();
  testhulp::schrijf(dir_ / "antwoord", "");
  std::this_thread::sleep_for(milliseconds(800));
  EXPECT_TRUE(leeft(pid));
  EXPECT_EQ(adhan_.speler_pid(), pid);
}

TEST_F(AdhanTest, QuittingEndsAPlayingAdhan) {
  EXPECT_EQ(adhan().bij_gebed("2026-12-15", "isha", "Tijd voor Isha! \u2014 18:20", "tekst",
                              Json{{"adhan", "~/adhan.ogg"}}),
            AdhanUitslag::gespeeld);
  const pid_t pid = adhan().speler_pid();
  ASSERT_TRUE(leeft(pid));
  stop_herinneringen();  // as quitting does
  EXPECT_FALSE(leeft(pid)) << "the player was not ended and reaped";
  EXPECT_EQ(adhan().speler_pid(), -1);
}

// The player ends with the program, not with the thread that asked for it:
// in a program whose adhan was started by a thread that has ended since, it
// plays on; once that program is killed, it ends.
TEST_F(AdhanTest, ThePlayerOutlivesItsThreadButNotItsProgram) {
  // A player that logs the signals that reach it: SIGWINCH (this test's
  // probe) and SIGTERM (the end the program asks for). A pending SIGTERM is
  // taken before a SIGWINCH (the lower number first, by the kernel and by the
  // shell's traps), so a line for the probe means no SIGTERM came before it.
  const std::string l = log().string();
  testhulp::schrijf(bin() / "pw-play",
                    "#!/bin/sh\n"
                    "trap 'kill $kind 2>/dev/null; echo \"pw-play TERM\" >> \"" + l + "\"; exit 143' TERM\n"
                    "trap 'echo \"pw-play WINCH\" >> \"" + l + "\"' WINCH\n"
                    "/bin/sleep 30 &\n"
                    "kind=$!\n"
                    "echo \"pw-play|$*\" >> \"" + l + "\"\n"
                    "while kill -0 $kind 2>/dev/null; do wait $kind; done\n");

  // The program (unit/adhan_eigenaar.cpp), its standard output on a pipe.
  int buis[2];
  ASSERT_EQ(::pipe2(buis, O_CLOEXEC), 0);
  posix_spawn_file_actions_t acties;
  posix_spawn_file_actions_init(&acties);
  posix_spawn_file_actions_adddup2(&acties, buis[1], 1);
  std::string programma = TERVALO_ADHAN_EIGENAAR;
  std::string bestand = (dir_ / "adhan.ogg").string();
  char* argv[] = {programma.data(), bestand.data(), nullptr};
  pid_t eigenaar = -1;
  const int gestart = ::posix_spawn(&eigenaar, programma.c_str(), &acties, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&acties);
  ::close(buis[1]);
  struct Opruimen {
    pid_t& pid;
    int fd;
    ~Opruimen() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      ::close(fd);
    }
  } opruimen{eigenaar, buis[0]};
  ASSERT_EQ(gestart, 0);

  // "{player}|{the children of the thread that asked for it}"
  std::string regel;
  char c = 0;
  while (::read(buis[0], &c, 1) == 1 && c != '\n') regel += c;
  const auto streep = regel.find('|');
  ASSERT_NE(streep, std::string::npos) << regel;
  const pid_t speler = std::stoi(regel.substr(0, streep));
  ASSERT_GT(speler, 0) << "the player ended with the thread that started it";
  // The kernel sends the parent-death signal when the thread that forked
  // ends (so the manual; some kernels wait for the whole program): the
  // player must not be that thread's child.
  std::istringstream kinderen(regel.substr(streep + 1));
  for (pid_t kind; kinderen >> kind;)
    EXPECT_NE(kind, speler) << "the player was forked by the short-lived thread that asked for it";
  ASSERT_TRUE(wacht_tot([this] { return regels("pw-play|").size() == 1u; }));
  ::kill(speler, SIGWINCH);
  ASSERT_TRUE(wacht_tot([this] { return !regels("pw-play ").empty(); }));
  EXPECT_EQ(regels("pw-play "), std::vector<std::string>{"pw-play WINCH"})
      << "the player was ended when the thread that started it ended";

  ::kill(eigenaar, SIGKILL);
  ::waitpid(eigenaar, nullptr, 0);
  eigenaar = -1;
  EXPECT_TRUE(wacht_tot([this] { return regels("pw-play TERM").size() == 1u; }))
      << "the player plays on after its program was killed";
}

TEST_F(AdhanTest, AMissingFileIsSaidOnceAndTheNotificationStillGoes) {
  const Json c = {{"adhan", (dir_ / "weg.mp3").string()}};
  testing::internal::CaptureStderr();
  pass(om(d(2026, 12, 15), 12, 35, 5), DAG, c);
  pass(om(d(2026, 12, 15), 14, 5, 5), DAG, c);
  const std::string fout = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fout, "tervalo-widget: adhan-bestand " + (dir_ / "weg.mp3").string() +
                      " kan niet worden gelezen (No such file or directory); de adhan wordt niet gespeeld\n");
  EXPECT_TRUE(regels("pw-play|").empty());
  EXPECT_EQ(verstuurd_, (std::vector<std::string>{"Tijd voor Dhuhr! \u2014 12:35", "Tijd voor Asr! \u2014 14:05"}));
}

TEST_F(AdhanTest, NoPlayerIsSaidOnceAndTheNotificationStillGoes) {
  std::filesystem::remove(bin() / "pw-play");
  std::filesystem::remove(bin() / "paplay");
  const Json c = {{"adhan", "~/adhan.ogg"}};
  testing::internal::CaptureStderr();
  pass(om(d(2026, 12, 18), 12, 35, 5), DAG, c, "13:15");
  pass(om(d(2026, 12, 18), 13, 15, 5), DAG, c, "13:15");
  pass(om(d(2026, 12, 18), 14, 5, 5), DAG, c, "13:15");
  const std::string fout = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fout, "tervalo-widget: pw-play en paplay niet gevonden (pakket pipewire-bin of pulseaudio-utils); "
                  "de adhan wordt niet gespeeld\n");
  EXPECT_EQ(verstuurd_, (std::vector<std::string>{"Tijd voor Dhuhr! \u2014 12:35", "Tijd voor Jumu'ah! \u2014 13:15",
                                                  "Tijd voor Asr! \u2014 14:05"}));
}

TEST(AdhanBestand, FileForEachPrayer) {
  const char* home = std::getenv("HOME");
  const std::string thuis = home ? home : "";
  const Json beide = {{"adhan", "~/a.mp3"}, {"adhan_fajr", "/b/fajr.mp3"}};
  EXPECT_EQ(adhan_bestand("fajr", beide), "/b/fajr.mp3");
  EXPECT_EQ(adhan_bestand("isha", beide), thuis + "/a.mp3");
  EXPECT_EQ(adhan_bestand("jummah", beide), thuis + "/a.mp3");
  EXPECT_EQ(adhan_bestand("sunrise", beide), "");
  EXPECT_EQ(adhan_bestand("fajr", Json{{"adhan", "/a.mp3"}, {"adhan_fajr", ""}}), "/a.mp3");
  EXPECT_EQ(adhan_bestand("dhuhr", Json{{"adhan", "~x/a.mp3"}}), "~x/a.mp3");  // another user's home: as written
  EXPECT_EQ(adhan_bestand("dhuhr", Json{{"adhan", 5}}), "");
  EXPECT_EQ(adhan_bestand("dhuhr", Json::object()), "");
}
