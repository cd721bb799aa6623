#pragma once
// Test fixture: the local stand-in service (tools/standin/standin.py) as a C++ object.
//
//   tervalo::test::Standin s;                         // free port, fresh temporary state dir
//   tervalo::DienstAdres a{s.base_url(), s.ca_path().string(), 2};
//   s.set_rule("salaat", {{"status", 500}, {"json", {{"success", true}}}});
//   ... call the client ...
//   auto reqs = s.requests("/api/v1/salaat");
//   EXPECT_EQ(reqs.at(0).query, "source=zarvo&lat=51.5555&lng=5.0913");
//
// The constructor starts the script with python3 (TERVALO_PYTHON / TERVALO_STANDIN from the test's
// compile definitions, or "python3" and the path under TERVALO_SOURCE_DIR), waits for its READY line
// and throws std::runtime_error when it does not come within 30 s. The destructor stops the process
// (SIGTERM, then SIGKILL) and removes the state dir. The child gets SIGTERM as well when the thread
// that constructed the fixture dies, so a crashed test leaves no server behind.
// Header-only; needs nlohmann/json (linked through tervalo_core). Qt tests include it as
// "../unit/standin.h".
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tervalo::test {

// One logged request.
struct StandinRequest {
  std::string method;
  std::string path;   // as received, before '?'
  std::string query;  // raw, as received; "" when none
  std::vector<std::pair<std::string, std::string>> headers;  // in received order

  // First value of header `name` (case-insensitive), or nothing.
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
      if (k.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < k.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(k[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      if (same) return v;
    }
    return std::nullopt;
  }
  // How many times header `name` (case-insensitive) was sent.
  size_t header_count(const std::string& name) const {
    size_t n = 0;
    for (const auto& h : headers) {
      if (h.first.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < name.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(h.first[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      if (same) ++n;
    }
    return n;
  }
};

// A loopback port on which nothing listens (bound, read, released): a refused connection.
inline int closed_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind() failed");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

class Standin {
 public:
  struct Opties {
    int port = 0;              // 0: a free port
    std::string ca_out;        // also write the CA here (--ca-out) when not empty
    std::string host = "127.0.0.1";
    std::vector<std::string> namen;  // more DNS names in the server certificate (--name)
  };

  Standin() : Standin(Opties{}) {}
  explicit Standin(Opties opties) : host_(opties.host) {
    std::string tmpl = (temp_root() / "tervalo-standin-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = buf.data();
    start(opties);
  }

  ~Standin() {
    stop();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  int port() const { return port_; }
  // https://127.0.0.1:PORT (no trailing slash; the listening address when --host was another one)
  std::string base_url() const {
    const bool overal = host_ == "0.0.0.0" || host_.empty();
    return "https://" + (overal ? std::string("127.0.0.1") : host_) + ":" + std::to_string(port_);
  }
  std::filesystem::path ca_path() const { return dir_ / "ca.pem"; }
  std::filesystem::path state_dir() const { return dir_; }
  bool running() const { return pid_ > 0; }

  // ---- rules.json (written atomically) -----------------------------------
  // Replaces all rules.
  void set_rules(const nlohmann::ordered_json& rules) const {
    auto tmp = dir_ / "rules.json.tmp";
    {
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      f << rules.dump();
      if (!f) throw std::runtime_error("cannot write rules");
    }
    std::filesystem::rename(tmp, dir_ / "rules.json");
  }
  // Sets (replaces) the rule of one endpoint: "salaat", "masaajid", "masaajid_detail", "search".
  void set_rule(const std::string& endpoint, const nlohmann::ordered_json& rule) const {
    auto r = rules();
    r[endpoint] = rule;
    set_rules(r);
  }
  void clear_rules() const { set_rules(nlohmann::ordered_json::object()); }
  nlohmann::ordered_json rules() const {
    std::ifstream f(dir_ / "rules.json", std::ios::binary);
    if (!f) return nlohmann::ordered_json::object();
    auto j = nlohmann::ordered_json::parse(f, nullptr, false);
    return j.is_object() ? j : nlohmann::ordered_json::object();
  }

  // ---- requests.jsonl --------------------------------------------------------
  // Every logged request in order; with a path, only those whose path equals it.
  std::vector<StandinRequest> requests(const std::string& path = "") const {
    std::vector<StandinRequest> out;
    std::ifstream f(dir_ / "requests.jsonl", std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object()) continue;  // a line still being written
      StandinRequest r;
      r.method = j.value("method", "");
      r.path = j.value("path", "");
      r.query = j.value("query", "");
      if (j.contains("headers") && j["headers"].is_array())
        for (const auto& h : j["headers"])
          if (h.is_array() && h.size() == 2 && h[0].is_string() && h[1].is_string())
            r.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
      if (path.empty() || r.path == path) out.push_back(std::move(r));
    }
    return out;
  }
  // Empties the log.
  void clear_requests() const {
    std::ofstream f(dir_ / "requests.jsonl", std::ios::binary | std::ios::trunc);
  }
  // Waits until at least n requests (with that path, when given) are logged; false after timeout.
  bool wait_for_requests(size_t n, const std::string& path = "",
                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (requests(path).size() < n) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // ---- process ----------------------------------------------------------------
  // Stops the server (idempotent). The state dir stays until destruction.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {  // up to 5 s
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  static std::filesystem::path script() {
#ifdef TERVALO_STANDIN
    return TERVALO_STANDIN;
#elif defined(TERVALO_SOURCE_DIR)
    return std::filesystem::path(TERVALO_SOURCE_DIR) / "tools/standin/standin.py";
#else
    return "tools/standin/standin.py";
#endif
  }
  static std::string python() {
#ifdef TERVALO_PYTHON
    return TERVALO_PYTHON;
#else
    return "python3";
#endif
  }

 private:
  static std::filesystem::path temp_root() {
    const char* t = ::getenv("TMPDIR");
    if (t && *t) return t;
    return "/tmp";
  }

  void start(const Opties& opties) {
    std::vector<std::string> args = {python(),        script().string(), "--port",
                                     std::to_string(opties.port), "--state-dir", dir_.string(),
                                     "--host",        host_};
    if (!opties.ca_out.empty()) {
      args.push_back("--ca-out");
      args.push_back(opties.ca_out);
    }
    for (const auto& naam : opties.namen) {
      args.push_back("--name");
      args.push_back(naam);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(out[0]);
      ::close(out[1]);
      throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
      // Child: only async-signal-safe calls until exec.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(out[1], STDOUT_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    pid_ = pid;

    std::string got;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      pollfd p{out[0], POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      char b[256];
      ssize_t n = ::read(out[0], b, sizeof b);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the child closed its output: it ended
      got.append(b, static_cast<size_t>(n));
    }
    ::close(out[0]);
    std::istringstream line(got);
    std::string word;
    int port = 0;
    if (!(line >> word >> port) || word != "READY" || port <= 0) {
      stop();
      throw std::runtime_error("stand-in service did not start (output: \"" + got + "\")");
    }
    port_ = port;
  }

  std::string host_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace tervalo::test
