// Both programs are started by adhan_proces.h: without a shell, the
// arguments one by one, input and output on the null device (the
// notification's standard output on a pipe the adhan's thread reads). The
// player ends with the program, so that even a killed widget leaves no adhan
// playing, whichever thread started it.
#include "herinneringen/adhan.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "herinneringen/adhan_proces.h"
#include "kern/instellingen.h"

namespace tervalo {
namespace {

constexpr const char* STOP_ACTIE = "stop";

// Each fault said once in the run (the same file, the missing player).
void meld_eens(const std::string& regel) {
  static std::mutex mutex;
  static std::set<std::string> gemeld;
  {
    std::lock_guard<std::mutex> hold(mutex);
    if (!gemeld.insert(regel).second) return;
  }
  std::fputs(("tervalo-widget: " + regel + "\n").c_str(), stderr);
}

}  // namespace

// One adhan under way: the player, the notification program and the pipe of
// its answer, and the wake-up of the thread that watches them.
struct Adhan::Spel {
  pid_t speler = -1;
  pid_t melding = -1;
  int antwoord = -1;     // read end of the notification's standard output
  int wek[2] = {-1, -1}; // stop() writes a byte here
  std::atomic<bool> speelt{true};

  ~Spel() {
    for (int fd : {antwoord, wek[0], wek[1]})
      if (fd >= 0) ::close(fd);
  }

  // The thread's body: until the player has ended, reads the notification's
  // answer ("stop" ends the player) and listens for stop(); then ends the
  // notification program too, its action having nothing left to stop.
  void volg() {
    std::string gelezen;
    bool speler_weg = false;
    bool melding_weg = melding <= 0;
    while (!speler_weg) {
      pollfd fds[2] = {{wek[0], POLLIN, 0}, {antwoord, POLLIN, 0}};
      const int n = ::poll(fds, antwoord >= 0 ? 2 : 1, 200);
      if (n < 0 && errno != EINTR) break;
      if (fds[0].revents) break;  // stop()
      if (antwoord >= 0 && fds[1].revents) {
        char buf[256];
        const ssize_t r = ::read(antwoord, buf, sizeof buf);
        if (r > 0) {
          gelezen.append(buf, static_cast<std::size_t>(r));
          std::size_t eind;
          while ((eind = gelezen.find('\n')) != std::string::npos) {
            if (gelezen.substr(0, eind) == STOP_ACTIE) ::kill(speler, SIGTERM);
            gelezen.erase(0, eind + 1);
          }
        } else if (r == 0 || errno != EINTR) {
          // The notification is gone (closed, expired, or no daemon).
          ::close(antwoord);
          antwoord = -1;
          melding_weg = reap_binnen(melding, 2000) || melding_weg;
          if (!melding_weg) {
            beeindig(melding);
            melding_weg = true;
          }
        }
      }
      int status = 0;
      if (::waitpid(speler, &status, WNOHANG) == speler) speler_weg = true;
    }
    if (!speler_weg) beeindig(speler);
    if (!melding_weg) beeindig(melding);
    speelt = false;
  }
};

Adhan::~Adhan() { stop(); }

std::string adhan_bestand(const std::string& gebed, const Json& c) {
  if (gebed == "sunrise") return {};
  std::string pad;
  if (gebed == "fajr") pad = lees(c, instelling::ADHAN_FAJR, nullptr);
  if (pad.empty()) pad = lees(c, instelling::ADHAN, nullptr);
  if (pad == "~" || pad.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    pad = std::string(home ? home : "") + pad.substr(1);
  }
  return pad;
}

AdhanUitslag Adhan::bij_gebed(const std::string& dag, const std::string& gebed, const std::string& titel,
                              const std::string& bericht, const Json& c) {
  const std::string bestand = adhan_bestand(gebed, c);
  if (bestand.empty()) return AdhanUitslag::geen;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Once a prayer a day; a new day's first adhan clears the earlier days.
    const std::string sleutel = dag + "_" + gebed;
    if (gespeeld_.count(sleutel)) return AdhanUitslag::al_gespeeld;
    for (auto it = gespeeld_.begin(); it != gespeeld_.end();)
      it = it->rfind(dag + "_", 0) == 0 ? std::next(it) : gespeeld_.erase(it);
    gespeeld_.insert(sleutel);
  }

  // The file: there and readable (the player would fail in silence).
  const int fd = ::open(bestand.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    meld_eens("adhan-bestand " + bestand + " kan niet worden gelezen (" + std::strerror(errno) +
              "); de adhan wordt niet gespeeld");
    return AdhanUitslag::niet_gespeeld;
  }
  ::close(fd);
  QString speler = QStandardPaths::findExecutable(QStringLiteral("pw-play"));
  if (speler.isEmpty()) speler = QStandardPaths::findExecutable(QStringLiteral("paplay"));
  if (speler.isEmpty()) {
    meld_eens("pw-play en paplay niet gevonden (pakket pipewire-bin of pulseaudio-utils); "
              "de adhan wordt niet gespeeld");
    return AdhanUitslag::niet_gespeeld;
  }
  const QString melder = QStandardPaths::findExecutable(QStringLiteral("notify-send"));

  stop();  // one adhan at a time
  auto spel = std::make_shared<Spel>();
  if (::pipe2(spel->wek, O_CLOEXEC) != 0) return AdhanUitslag::niet_gespeeld;
  spel->speler = start_adhan_programma(speler.toStdString(), {bestand}, -1, true);
  if (spel->speler <= 0) {
    meld_eens(speler.toStdString() + " kon niet worden gestart; de adhan wordt niet gespeeld");
    return AdhanUitslag::niet_gespeeld;
  }
  if (!melder.isEmpty()) {
    int buis[2];
    if (::pipe2(buis, O_CLOEXEC) == 0) {
      spel->melding = start_adhan_programma(melder.toStdString(),
                                            {"--urgency=normal", "--expire-time=12000",
                                             std::string("--action=") + STOP_ACTIE + "=Stop adhan", titel, bericht},
                                            buis[1], false);
      ::close(buis[1]);
      if (spel->melding > 0) {
        spel->antwoord = buis[0];
      } else {
        ::close(buis[0]);
      }
    }
  }
  std::lock_guard<std::mutex> hold(mutex_);
  spel_ = spel;
  try {
    draad_ = std::thread([spel] {
      try {
        spel->volg();
      } catch (...) {
        // out of memory while reading the answer: end both, reaped
        beeindig(spel->speler);
        beeindig(spel->melding);
        spel->speelt = false;
      }
    });
    pthread_setname_np(draad_.native_handle(), "tervalo-adhan");
  } catch (...) {
    beeindig(spel->speler);
    beeindig(spel->melding);
    spel_.reset();
    return AdhanUitslag::niet_gespeeld;
  }
  // Without notify-send the caller's plain notification says so, once.
  return spel->melding > 0 ? AdhanUitslag::gespeeld : AdhanUitslag::niet_gespeeld;
}

void Adhan::stop() {
  std::shared_ptr<Spel> spel;
  std::thread draad;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    spel = std::move(spel_);
    draad = std::move(draad_);
  }
  if (spel && spel->wek[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] const ssize_t r = ::write(spel->wek[1], &b, 1);
  }
  if (draad.joinable()) draad.join();
}

pid_t Adhan::speler_pid() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return spel_ && spel_->speelt ? spel_->speler : -1;
}

Adhan& adhan() {
  static Adhan a;
  return a;
}

}  // namespace tervalo
