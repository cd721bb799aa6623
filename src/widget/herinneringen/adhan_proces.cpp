#include "herinneringen/adhan_proces.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "toestand/omgeving.h"

namespace tervalo {
namespace {

// What the child needs, made before fork: after it, only calls that are safe
// in a child of a threaded program.
struct Opdracht {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
  int uit = -1;
  bool met_programma_einde = false;
  pid_t ouder = -1;
  // filled in by the starting thread
  pid_t pid = -1;
  bool klaar = false;
};

// In the child: never returns.
[[noreturn]] void word_programma(const Opdracht& o) {
  if (o.met_programma_einde) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The program ended between fork and prctl: nobody would send it.
    if (::getppid() != o.ouder) ::_exit(127);
  }
  // The starting thread blocks every signal; the program gets none blocked.
  sigset_t leeg;
  ::sigemptyset(&leeg);
  ::sigprocmask(SIG_SETMASK, &leeg, nullptr);
  const int leeg_fd = ::open("/dev/null", O_RDWR);
  if (leeg_fd < 0) ::_exit(127);
  ::dup2(leeg_fd, 0);
  ::dup2(o.uit >= 0 ? o.uit : leeg_fd, 1);
  ::dup2(leeg_fd, 2);
  // Every other descriptor closes at exec (Qt and this program open theirs
  // with O_CLOEXEC); the pipe's end is closed here.
  if (o.uit > 2) ::close(o.uit);
  if (leeg_fd > 2) ::close(leeg_fd);
  ::execve(o.argv[0], o.argv.data(), o.envp.data());
  ::_exit(127);
}

// The thread that forks every program, and the queue of its work. Made at
// the first start and never destroyed (nor its thread ended), so that the
// parent-death signal of a child comes only when the program ends; static
// destructors at exit never meet it waiting.
class Starter {
 public:
  static Starter& een() {
    static Starter* s = new Starter;
    return *s;
  }

  pid_t start(Opdracht& o) {
    std::unique_lock<std::mutex> hold(mutex_);
    rij_.push_back(&o);
    wek_.notify_all();
    wek_.wait(hold, [&o] { return o.klaar; });
    return o.pid;
  }

 private:
  Starter() {
    // The thread takes no signal meant for the program, and its children
    // start from an empty mask (word_programma).
    sigset_t alle, oud;
    ::sigfillset(&alle);
    ::pthread_sigmask(SIG_SETMASK, &alle, &oud);
    try {
      std::thread draad([this] { lus(); });
      pthread_setname_np(draad.native_handle(), "tervalo-start");
      draad.detach();
    } catch (...) {
      ::pthread_sigmask(SIG_SETMASK, &oud, nullptr);
      throw;
    }
    ::pthread_sigmask(SIG_SETMASK, &oud, nullptr);
  }

  [[noreturn]] void lus() {
    for (;;) {
      Opdracht* o = nullptr;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        wek_.wait(hold, [this] { return !rij_.empty(); });
        o = rij_.front();
        rij_.pop_front();
      }
      const pid_t pid = ::fork();
      if (pid == 0) word_programma(*o);
      std::lock_guard<std::mutex> hold(mutex_);
      o->pid = pid;  // or -1
      o->klaar = true;
      wek_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wek_;
  std::deque<Opdracht*> rij_;
};

}  // namespace

pid_t start_adhan_programma(const std::string& pad, const std::vector<std::string>& argumenten, int uit,
                            bool met_programma_einde) {
  try {
    Opdracht o;
    o.args.push_back(pad);
    o.args.insert(o.args.end(), argumenten.begin(), argumenten.end());
    for (auto& a : o.args) o.argv.push_back(a.data());
    o.argv.push_back(nullptr);
    for (const QString& regel : kind_omgeving().toStringList()) o.env.push_back(regel.toStdString());
    for (auto& e : o.env) o.envp.push_back(e.data());
    o.envp.push_back(nullptr);
    o.uit = uit;
    o.met_programma_einde = met_programma_einde;
    o.ouder = ::getpid();
    return Starter::een().start(o);
  } catch (const std::exception&) {
    return -1;  // out of memory, or no thread to start it
  }
}

bool reap_binnen(pid_t pid, int ms) {
  for (int i = 0; i <= ms / 20; ++i) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    ::usleep(20000);
  }
  return false;
}

void beeindig(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  if (reap_binnen(pid, 2000)) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace tervalo
