/*
 * Fetches a URL by running a helper program and collecting what it writes to a pipe. haal_body
 * finds the helper, starts it, reads until the pipe closes, reaps it, and accepts the body only
 * after exit status 0. http_get_json puts a service's settings in front of that and a JSON parse
 * behind it. The calling thread blocks throughout, and the time-out is only passed on to the
 * helper, not enforced here.
 */
#include "prayer/ophalen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/state.h"
#include "build_config.h"
#include "core/kindproces.h"
#include "core/json_text.h"

extern char** environ;

namespace tervalo {
namespace {

constexpr const char* HULP_NAAM = "tervalo-haal";

std::mutex g_programma_mutex;
std::string g_programma;  // set by zet_haal_programma; empty: search

bool uitvoerbaar(const std::string& pad) { return !pad.empty() && ::access(pad.c_str(), X_OK) == 0; }

// Closes a descriptor once, on every path.
struct Fd {
  int fd = -1;
  ~Fd() { sluit(); }
  void sluit() {
    if (fd >= 0) ::close(fd);
    // The reset makes a second call harmless: after an early sluit() the destructor must not close
    // a number that another thread may have been given since.
    fd = -1;
  }
};

int wacht_op(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    // A signal handler can interrupt the wait, which is then simply repeated. Other errors give
    // -1, which haal_body tests before it decodes the status.
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

std::vector<std::string> haal_argumenten(const std::string& programma, const std::string& url,
                                         const HttpOpties& opties) {
  // The arguments go by position, so an empty extra_ca still takes its place. Time-out 8, no CA
  // and one header give: programma, "8", "", url, header.
  std::vector<std::string> argv{programma, std::to_string(opties.timeout_s), opties.extra_ca, url};
  argv.insert(argv.end(), opties.headers.begin(), opties.headers.end());
  return argv;
}

std::string haal_programma() {
  {
    std::lock_guard<std::mutex> hold(g_programma_mutex);
    if (!g_programma.empty()) return g_programma;
  }
  if (std::string naast = (BASE_DIR() / HULP_NAAM).string(); uitvoerbaar(naast)) return naast;
  if (uitvoerbaar(build::HAAL_PROGRAMMA)) return build::HAAL_PROGRAMMA;
  return {};
}

void zet_haal_programma(std::string pad) {
  std::lock_guard<std::mutex> hold(g_programma_mutex);
  g_programma = std::move(pad);
}

std::optional<std::string> haal_body(const std::string& url, const HttpOpties& opties) {
  const std::string programma = haal_programma();
  if (programma.empty()) {
    static std::once_flag gemeld;
    std::call_once(gemeld, [] {
      std::fprintf(stderr, "tervalo-widget: hulpprogramma %s niet gevonden naast het programma; "
                           "er worden geen tijden opgehaald\n", HULP_NAAM);
    });
    return std::nullopt;
  }

  // Close-on-exec, so no other child started meanwhile keeps the write end
  // open (the read below ends only when every write end is closed).
  int pijp[2];
  if (::pipe2(pijp, O_CLOEXEC) != 0) return std::nullopt;
  Fd lees{pijp[0]}, schrijf{pijp[1]};

  // The helper dies of SIGPIPE when nobody reads its answer any more.
  SpawnOpties o;
  if (!o.ok() || !o.naar_null(STDIN_FILENO, O_RDONLY) || !o.kopie(schrijf.fd, STDOUT_FILENO) ||
      !o.naar_null(STDERR_FILENO, O_WRONLY))
    return std::nullopt;

  std::vector<std::string> argumenten = haal_argumenten(programma, url, opties);
  std::vector<char*> argv;
  // These pointers refer to the strings in argumenten, which must stay alive and unchanged until
  // posix_spawn returns.
  for (auto& a : argumenten) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself rather than -1. Once it succeeds there is a child
  // to reap, so no return may come before wacht_op.
  if (posix_spawn(&pid, programma.c_str(), o.acties(), o.attr(), argv.data(), environ) != 0)
    return std::nullopt;
  // While this process holds its own write end, read never reports the end of the data and the
  // loop would hang.
  schrijf.sluit();

  std::string body;
  bool te_groot = false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(lees.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Tested before appending, so a body of exactly MAX_BODY (8388608 bytes) passes and one byte
    // more stops the helper.
    if (body.size() + static_cast<size_t>(n) > MAX_BODY) {
      te_groot = true;
      ::kill(pid, SIGKILL);
      break;
    }
    body.append(buf, static_cast<size_t>(n));
  }
  // Closed before the wait: a helper still writing then gets SIGPIPE instead of blocking on a full
  // pipe, which would leave both sides waiting.
  lees.sluit();
  const int status = wacht_op(pid);
  // A helper that failed or was killed may have written part of a body, so whatever was read is
  // dropped.
  if (te_groot || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return body;
}

std::optional<nlohmann::ordered_json> http_get_json(const std::string& url, const DienstAdres& adres,
                                                    std::vector<std::string> headers) {
  HttpOpties opties;
  opties.timeout_s = adres.timeout_s;
  opties.extra_ca = adres.extra_ca;
  opties.headers = std::move(headers);
  auto body = haal_body(url, opties);
  if (!body) return std::nullopt;
  return lees_json(*body);
}

}  // namespace tervalo
