// Proxies from the environment, through a real CONNECT proxy on loopback
// (tools/proxy/connect_proxy.py). Qt never proxies a loopback address, so the
// service is addressed by a name that only the proxy resolves: an exchange
// that goes around the proxy cannot succeed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "netwerk/fetch.h"
#include "netwerk/proxy.h"
#include "standin.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

constexpr const char* NAAM = "dienst.proxytest";

// The proxy script as a child process, mapping NAAM to 127.0.0.1.
class Proxy {
 public:
  explicit Proxy(const std::filesystem::path& log) : log_(log) {
    const std::string script = std::string(TERVALO_SOURCE_DIR) + "/tools/proxy/connect_proxy.py";
    std::vector<std::string> args = {Standin::python(), script, "--map", std::string(NAAM) + "=127.0.0.1",
                                     "--log", log.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int uit[2];
    if (::pipe2(uit, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t ouder = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != ouder) ::_exit(127);
      ::dup2(uit[1], STDOUT_FILENO);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(uit[1]);
    std::string regel;
    char c;
    pollfd p{uit[0], POLLIN, 0};
    while (regel.find('\n') == std::string::npos && ::poll(&p, 1, 30000) > 0 && ::read(uit[0], &c, 1) == 1)
      regel += c;
    ::close(uit[0]);
    std::istringstream in(regel);
    std::string woord;
    if (!(in >> woord >> poort_) || woord != "READY") throw std::runtime_error("proxy did not start: " + regel);
  }
  ~Proxy() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  int poort() const { return poort_; }
  // The CONNECT lines so far.
  std::vector<std::string> verbindingen() const {
    std::vector<std::string> uit;
    std::ifstream f(log_);
    for (std::string r; std::getline(f, r);) uit.push_back(r);
    return uit;
  }
  void wis() const { std::ofstream f(log_, std::ios::trunc); }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int poort_ = 0;
};

const std::vector<const char*> VARIABELEN = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                             "http_proxy",  "no_proxy",    "NO_PROXY"};

void wis_omgeving() {
  for (const char* v : VARIABELEN) ::unsetenv(v);
}

}  // namespace

TEST(Proxy, EachVariableLeadsThroughTheProxyAndNoProxyGoesAround) {
  Standin s(Standin::Opties{0, "", "127.0.0.1", {NAAM}});
  Proxy proxy(s.state_dir() / "proxy.log");
  const std::string via = "http://127.0.0.1:" + std::to_string(proxy.poort());
  const std::string doel = std::string(NAAM) + ":" + std::to_string(s.port());
  const std::string url = "https://" + doel + "/search?q=Tilburg";
  const DienstAdres adres{"https://" + doel, s.ca_path().string(), 5};

  struct Geval {
    std::vector<std::pair<const char*, std::string>> omgeving;
    bool via_proxy;
  };
  const std::vector<Geval> gevallen = {
      {{{"https_proxy", via}}, true},
      {{{"HTTPS_PROXY", via}}, true},
      {{{"all_proxy", via}}, true},
      {{{"ALL_PROXY", via}}, true},
      {{{"all_proxy", "127.0.0.1:" + std::to_string(proxy.poort())}}, true},  // no scheme: http
      {{{"http_proxy", via}}, false},  // for http only
      {{{"https_proxy", via}, {"no_proxy", std::string("localhost,.") + "proxytest"}}, false},
      {{{"all_proxy", via}, {"NO_PROXY", NAAM}}, false},
      {{{"HTTPS_PROXY", via}, {"no_proxy", "*"}}, false},
      {{{"https_proxy", via}, {"no_proxy", "proxytest"}}, false},
      {{{"https_proxy", via}, {"no_proxy", "ander.proxytest,xproxytest"}}, true},
      {{}, false},
  };
  for (const auto& g : gevallen) {
    wis_omgeving();
    std::string wat;
    for (const auto& [naam, waarde] : g.omgeving) {
      ::setenv(naam, waarde.c_str(), 1);
      wat += std::string(naam) + "=" + waarde + " ";
    }
    proxy.wis();
    const FetchAntwoord a = fetch_body(url, adres);
    if (g.via_proxy) {
      EXPECT_TRUE(a.gelukt()) << wat << static_cast<int>(a.fout);
      EXPECT_NE(a.body.find("Tilburg"), std::string::npos) << wat;
      EXPECT_EQ(proxy.verbindingen(), std::vector<std::string>{"CONNECT " + doel}) << wat;
    } else {
      // Around the proxy the name does not resolve (or its lookup times out).
      EXPECT_FALSE(a.gelukt()) << wat;
      EXPECT_TRUE(proxy.verbindingen().empty()) << wat;
    }
  }
  wis_omgeving();
}

TEST(Proxy, TheVariablesAreReadAsCurlReadsThem) {
  const auto met = [](std::map<std::string, std::string> omgeving) {
    return [omgeving = std::move(omgeving)](const char* naam) -> const char* {
      auto it = omgeving.find(naam);
      return it == omgeving.end() ? nullptr : it->second.c_str();
    };
  };
  // The first variable set wins, in curl's order.
  auto p = kies_proxy("https", "a.nl", met({{"HTTPS_PROXY", "http://een:1"}, {"all_proxy", "http://twee:2"}}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->host, "een");
  EXPECT_EQ(p->poort, 1);
  p = kies_proxy("https", "a.nl", met({{"all_proxy", "socks5h://gebruiker:geheim@sok"}}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->schema, "socks5");
  EXPECT_EQ(p->poort, 1080);
  EXPECT_EQ(p->gebruiker, "gebruiker");
  EXPECT_EQ(p->wachtwoord, "geheim");
  // HTTP_PROXY in capitals is not read (a CGI program's environment can set it).
  EXPECT_FALSE(kies_proxy("http", "a.nl", met({{"HTTP_PROXY", "http://een:1"}})));
  // A kind of proxy Qt cannot speak: direct.
  EXPECT_FALSE(kies_proxy("https", "a.nl", met({{"https_proxy", "socks4://een:1"}})));
  // no_proxy: blanks, capitals, a leading "*." and a whole name only.
  EXPECT_FALSE(kies_proxy("https", "Api.Voorbeeld.NL",
                          met({{"https_proxy", "http://een:1"}, {"no_proxy", " x.nl , *.voorbeeld.nl "}})));
  EXPECT_TRUE(kies_proxy("https", "nietvoorbeeld.nl",
                         met({{"https_proxy", "http://een:1"}, {"no_proxy", "voorbeeld.nl"}})));
}
