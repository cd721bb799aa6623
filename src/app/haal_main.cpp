// tervalo-haal: one HTTPS GET for the widget, in a process of its own so that
// libcurl and its TLS libraries never stay resident in the widget.
//
//   tervalo-haal TIMEOUT_S EXTRA_CA URL [HEADER...]
//
// Writes the body to standard output and exits with 0; 1 on any failure of
// the exchange, 2 on a wrong command line.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "prayer/http.h"

namespace {

bool schrijf_alles(const std::string& s) {
  size_t klaar = 0;
  while (klaar < s.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, s.data() + klaar, s.size() - klaar);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    klaar += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("gebruik: tervalo-haal TIMEOUT_S EXTRA_CA URL [HEADER...]\n", stderr);
    return 2;
  }
  // Nobody waits for the answer once the widget is gone.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);

  char* einde = nullptr;
  errno = 0;
  const long timeout_s = std::strtol(argv[1], &einde, 10);
  if (errno != 0 || einde == argv[1] || *einde != '\0') {
    std::fputs("tervalo-haal: TIMEOUT_S is geen geheel getal\n", stderr);
    return 2;
  }
  tervalo::HttpOpties opties;
  opties.timeout_s = timeout_s;
  opties.extra_ca = argv[2];
  for (int i = 4; i < argc; ++i) opties.headers.emplace_back(argv[i]);

  tervalo::http_init();
  const auto body = tervalo::http_get(argv[3], opties);
  if (!body || !schrijf_alles(*body)) return 1;
  return 0;
}
