// Desktop notifications through notify-send: started directly (no shell),
// output to /dev/null, never waited for by the caller. Each child is reaped by
// a small detached thread blocked in waitpid on that one pid, so no zombie is
// left and no SIGCHLD disposition of the process is touched. When the command
// cannot be started at all (not installed, not executable) the program says so
// once on stderr and goes on without notifications.
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kindproces.h"
#include "reminders/notif.h"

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

std::atomic<bool> g_start_gemeld{false};

void meld_niet_gestart() {
  if (g_start_gemeld.exchange(true)) return;
  std::fputs("tervalo-widget: notify-send kon niet worden gestart; meldingen worden niet getoond\n", stderr);
}

}  // namespace

void notif(const std::string& titel, const std::string& bericht) {
  try {
    ruim_wezen_op();

    SpawnOpties o;
    if (!o.ok() || !o.naar_null(STDOUT_FILENO, O_WRONLY) || !o.naar_null(STDERR_FILENO, O_WRONLY))
      return;

    std::string a0 = "notify-send", a1 = "--urgency=normal", a2 = "--expire-time=12000";
    std::string a3 = titel, a4 = bericht;
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};

    pid_t pid = -1;
    if (posix_spawnp(&pid, "notify-send", o.acties(), o.attr(), argv, environ) != 0) {
      meld_niet_gestart();  // not found, not executable, no resources: no notification
      return;
    }
    laat_oogsten(pid);
  } catch (...) {
    // a notification is never worth ending the caller for
  }
}

}  // namespace tervalo
