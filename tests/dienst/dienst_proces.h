/*
 * Constructing the fixture does all the work in a fixed order: make the certificates, fork the
 * service, then read its standard output until it announces its address. A constructed object
 * therefore has a port to connect to, and a failed start is an exception carrying the output so
 * far. Tests connect to basis() and trust ca(), whose file exists only as long as the object.
 */
#pragma once
// Test fixture: the real tervalo-dienst as a child process over TLS, with a
// throw-away CA and server certificate made by the openssl tool, on a free
// loopback port. The destructor stops it (SIGTERM) and removes its folder.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tempdir.h"

namespace tervalo::test {

class DienstProces {
 public:
  // Serves the mosque folder `moskeeen` (none when empty).
  explicit DienstProces(const std::filesystem::path& moskeeen) {
    maak_certificaten();
    // Port 0 lets the kernel choose a free port, which is why the address has to be read back from
    // the output.
    std::vector<std::string> args = {TERVALO_DIENST, "--listen", "127.0.0.1:0", "--cert",
                                      (dir_.pad() / "server.pem").string(), "--key",
                                      (dir_.pad() / "server.key").string(),
                                      "--zonder-toegangslog"};
    if (!moskeeen.empty()) {
      args.push_back("--moskeeen");
      args.push_back(moskeeen.string());
    }
    int uit[2];
    // Close-on-exec keeps stray copies of the pipe out of the service. With the parent's write end
    // closed too, a service that dies early shows up as end of file instead of a 30-second wait.
    if (::pipe2(uit, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = start(args, uit[1]);
    ::close(uit[1]);
    std::string regel;
    const auto eind = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (regel.find('\n') == std::string::npos && std::chrono::steady_clock::now() < eind) {
      // Waits at most a second at a time, so the deadline is checked again even when nothing
      // arrives.
      pollfd p{uit[0], POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      char b[256];
      const ssize_t n = ::read(uit[0], b, sizeof b);
      if (n <= 0) break;
      regel.append(b, static_cast<size_t>(n));
    }
    ::close(uit[0]);
    std::smatch m;
    if (!std::regex_search(regel, m, std::regex("luistert op (https://[0-9.]+:[0-9]+)"))) {
      // The destructor does not run when a constructor throws, so the child must be stopped here.
      stop();
      throw std::runtime_error("tervalo-dienst did not start: " + regel);
    }
    basis_ = m[1];
  }
  ~DienstProces() { stop(); }
  // A copy would hold the same pid and stop the service under the other object.
  DienstProces(const DienstProces&) = delete;

  std::string basis() const { return basis_; }
  std::filesystem::path ca() const { return dir_.pad() / "ca.pem"; }

  void stop() {
    // Makes a second call harmless, and keeps kill() from getting -1, which would signal every
    // process it may.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int st = 0;
    ::waitpid(pid_, &st, 0);
    pid_ = -1;
  }

 private:
  static pid_t start(const std::vector<std::string>& args, int stdout_fd) {
    std::vector<std::string> kopie = args;
    std::vector<char*> argv;
    // argv points into kopie, which must stay unchanged until exec; it is built before the fork to
    // keep the child's work small.
    for (auto& a : kopie) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t ouder = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      // If the parent died before prctl took effect, no signal will follow; a changed parent pid
      // reveals that.
      if (::getppid() != ouder) ::_exit(127);
      if (stdout_fd >= 0) ::dup2(stdout_fd, STDOUT_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  void openssl(const std::vector<std::string>& args) {
    std::vector<std::string> a = {"openssl"};
    a.insert(a.end(), args.begin(), args.end());
    const std::string map = dir_.pad().string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only the child changes folder, so the relative file names below work without moving the
      // test process.
      if (::chdir(map.c_str()) != 0) ::_exit(127);
      const int leeg = ::open("/dev/null", O_WRONLY);
      ::dup2(leeg, STDOUT_FILENO);
      ::dup2(leeg, STDERR_FILENO);
      std::vector<char*> argv;
      for (auto& s : a) argv.push_back(s.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // Also catches a missing openssl tool or a failed chdir, since both exit with 127.
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("openssl failed");
  }

  void maak_certificaten() {
    std::ofstream(dir_.pad() / "openssl.cnf")
        << "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = Tervalo test CA\n"
           "[v3_ca]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
           "subjectKeyIdentifier = hash\n[server]\nbasicConstraints = critical, CA:FALSE\n"
           "keyUsage = critical, digitalSignature, keyEncipherment\nextendedKeyUsage = serverAuth\n"
           "subjectAltName = IP:127.0.0.1, DNS:localhost\nsubjectKeyIdentifier = hash\n"
           "authorityKeyIdentifier = keyid\n";
    // -nodes leaves the keys without a passphrase, so nothing stops to ask for one.
    const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> a = {"req", "-x509", "-new"};
    a.insert(a.end(), ec.begin(), ec.end());
    a.insert(a.end(), {"-keyout", "ca.key", "-out", "ca.pem", "-days", "30", "-config", "openssl.cnf",
                       "-extensions", "v3_ca"});
    openssl(a);
    a = {"req", "-new"};
    a.insert(a.end(), ec.begin(), ec.end());
    a.insert(a.end(), {"-keyout", "server.key", "-out", "server.csr", "-config", "openssl.cnf", "-subj",
                       "/CN=localhost"});
    openssl(a);
    openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
             "4242", "-days", "30", "-extfile", "openssl.cnf", "-extensions", "server", "-out",
             "server.pem"});
  }

  // Members are destroyed after the destructor's body, so the folder outlives the service that
  // uses it.
  testhulp::TempDir dir_;
  pid_t pid_ = -1;
  std::string basis_;
};

}  // namespace tervalo::test
