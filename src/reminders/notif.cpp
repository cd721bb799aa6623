// Desktop notifications through notify-send: started directly (no shell),
// output to /dev/null, never waited for by the caller. Each child is reaped by
// a small detached thread blocked in waitpid on that one pid, so no zombie is
// left and no SIGCHLD disposition of the process is touched.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "reminders/reminders.h"

extern char** environ;

namespace tervalo {
namespace {

// Children whose waiter thread could not be started; reaped without blocking
// at the next notification.
std::mutex g_wees_mutex;
std::vector<pid_t> g_wezen;

void ruim_wezen_op() {
  std::lock_guard<std::mutex> hold(g_wees_mutex);
  std::vector<pid_t> nog;
  for (pid_t pid : g_wezen) {
    pid_t r;
    do {
      r = waitpid(pid, nullptr, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) nog.push_back(pid);  // still running
  }
  g_wezen.swap(nog);
}

void laat_oogsten(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    try {
      std::lock_guard<std::mutex> hold(g_wees_mutex);
      g_wezen.push_back(pid);
    } catch (...) {
    }
  }
}

// posix_spawn's two records, released on every way out.
struct SpawnOpties {
  posix_spawn_file_actions_t acties;
  posix_spawnattr_t attr;
  bool acties_ok = false;
  bool attr_ok = false;
  SpawnOpties() {
    acties_ok = posix_spawn_file_actions_init(&acties) == 0;
    attr_ok = posix_spawnattr_init(&attr) == 0;
  }
  ~SpawnOpties() {
    if (acties_ok) posix_spawn_file_actions_destroy(&acties);
    if (attr_ok) posix_spawnattr_destroy(&attr);
  }
  SpawnOpties(const SpawnOpties&) = delete;
  SpawnOpties& operator=(const SpawnOpties&) = delete;
};

}  // namespace

void notif(const std::string& titel, const std::string& bericht) {
  try {
    ruim_wezen_op();

    SpawnOpties o;
    if (!o.acties_ok || !o.attr_ok) return;
    if (posix_spawn_file_actions_addopen(&o.acties, STDOUT_FILENO, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(&o.acties, STDERR_FILENO, "/dev/null", O_WRONLY, 0) != 0) {
      return;
    }
    // The child starts with no signal blocked, and with the usual dispositions
    // for the signals a library of this process may have set to be ignored.
    sigset_t leeg, standaard;
    sigemptyset(&leeg);
    sigemptyset(&standaard);
    for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&standaard, s);
    posix_spawnattr_setsigmask(&o.attr, &leeg);
    posix_spawnattr_setsigdefault(&o.attr, &standaard);
    posix_spawnattr_setflags(&o.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string a0 = "notify-send", a1 = "--urgency=normal", a2 = "--expire-time=12000";
    std::string a3 = titel, a4 = bericht;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};

    pid_t pid = -1;
    if (posix_spawnp(&pid, "notify-send", &o.acties, &o.attr, argv, environ) != 0) {
      return;  // not found, not executable, no resources: no notification, no report
    }
    laat_oogsten(pid);
  } catch (...) {
    // a notification is never worth ending the caller for
  }
}

}  // namespace tervalo
