// Fetching over Qt Network against the local stand-in: the body and the
// request text byte for byte, headers, redirects, certificates, the body cap,
// time-outs per wait for data, threads, the schedule's own connections,
// ending an exchange, and one line on standard error for every kind of
// failure that changes a service's state.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "netwerk/draad.h"
#include "netwerk/fetch.h"
#include "standin.h"
#include "tempdir.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

// Prints how long a call took (no assertion: ctest's TIMEOUT bounds the run).
class Stopwatch {
 public:
  explicit Stopwatch(std::string wat) : wat_(std::move(wat)) {}
  ~Stopwatch() {
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("[ duration ] %s: %.2f s\n", wat_.c_str(), s);
  }

 private:
  std::string wat_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

DienstAdres adres_van(const Standin& s, long timeout_s = 5) {
  return DienstAdres{s.base_url(), s.ca_path().string(), timeout_s};
}

// A loopback listener that never accepts: the kernel completes the TCP
// handshake into the backlog, and the TLS handshake never starts.
class StilleLuisteraar {
 public:
  StilleLuisteraar() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("listener failed");
    port_ = ntohs(a.sin_port);
  }
  ~StilleLuisteraar() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class Fetch : public ::testing::Test {
 protected:
  Standin s;
};

}  // namespace

// ---- what goes out and what comes back -----------------------------------------------

TEST_F(Fetch, BodyOfAnyStatusComesBackByteForByte) {
  const std::string lichaam("{\"a\": \"\xc3\xa9\"}\r\n\0 \x7f~", 19);
  for (int status : {200, 201, 302, 404, 500, 503}) {
    s.set_rule("salaat", {{"status", status}, {"body", lichaam}});
    const auto a = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s));
    ASSERT_TRUE(a.gelukt()) << status;
    EXPECT_EQ(a.body, lichaam) << status;
  }
  s.set_rule("salaat", {{"body", ""}});
  const auto leeg = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s));
  EXPECT_TRUE(leeg.gelukt());
  EXPECT_EQ(leeg.body, "");
}

TEST_F(Fetch, PathAndQueryGoOutAsWritten) {
  const std::string q = form_encode({{"q", "é moskee"}, {"x", "1e+16"}, {"y", "~a.b_c-d"}});
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"/api/v1/masaajid?" + q, "/api/v1/masaajid"},
      {"/api/v1/masaajid/" + pad_segment("a b/é"), "/api/v1/masaajid/a%20b%2F%C3%A9"},
      {"/api/v1/masaajid/" + pad_segment("..."), "/api/v1/masaajid/..."},
      {"/api/v1/masaajid/", "/api/v1/masaajid/"},
  };
  for (const auto& [achter, pad] : gevallen) {
    s.clear_requests();
    fetch_body(s.base_url() + achter, adres_van(s));
    const auto r = s.requests();
    ASSERT_EQ(r.size(), 1u) << achter;
    EXPECT_EQ(r[0].method, "GET");
    EXPECT_EQ(r[0].path, pad);
    EXPECT_EQ(r[0].query, achter.find('?') == std::string::npos ? "" : q);
  }
  EXPECT_EQ(q, "q=%C3%A9+moskee&x=1e%2B16&y=~a.b_c-d");

  // Qt would send these changed ("/api/v1" for the first): they are not sent at all.
  s.clear_requests();
  for (const char* achter : {"/api/v1/masaajid/..", "/api/v1/masaajid/.", "/a/%2E%2E/b", "/%7E"})
    EXPECT_EQ(fetch_body(s.base_url() + achter, adres_van(s)).fout, FetchFout::ongeldig_adres)
        << achter;
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(Fetch, OnlyQtsOwnHeadersBesidesTheCallers) {
  ASSERT_TRUE(fetch_body(s.base_url() + "/search?q=x", adres_van(s)).gelukt());
  ASSERT_TRUE(
      fetch_body(s.base_url() + "/search?q=x", adres_van(s), {"User-Agent: tervalo-widget/1.0"})
          .gelukt());
  const auto r = s.requests();
  ASSERT_EQ(r.size(), 2u);
  // What Qt sends of its own accord; no cookie, no header of this program.
  const std::set<std::string> van_qt = {"Host", "Connection", "Accept-Encoding",
                                        "Accept-Language", "User-Agent"};
  for (const auto& verzoek : r)
    for (const auto& [naam, waarde] : verzoek.headers)
      EXPECT_TRUE(van_qt.count(naam)) << naam << ": " << waarde;
  EXPECT_EQ(r[0].header("Host"), "127.0.0.1:" + std::to_string(s.port()));
  EXPECT_EQ(r[0].header_count("User-Agent"), 1u);
  EXPECT_EQ(r[0].header("User-Agent")->find("tervalo"), std::string::npos);
  EXPECT_EQ(r[1].header_count("User-Agent"), 1u);
  EXPECT_EQ(r[1].header("User-Agent"), "tervalo-widget/1.0");
}

TEST_F(Fetch, JsonIsReadFromTheBody) {
  s.set_rule("salaat", {{"body", "{\"a\": [1, NaN]}"}});
  const auto j = fetch_json(s.base_url() + "/api/v1/salaat", adres_van(s));
  ASSERT_TRUE(j);
  EXPECT_EQ((*j)["a"][0], 1);
  s.set_rule("salaat", {{"body", "niet json"}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fetch_json(s.base_url() + "/api/v1/salaat?lat=51.5", adres_van(s)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tervalo-widget: ophalen van " + s.base_url() +
                "/api/v1/salaat mislukt: antwoord is geen JSON\n");
}

// ---- redirects ----------------------------------------------------------------------------

TEST_F(Fetch, RedirectsToHttpsAreFollowedWithTheHeaders) {
  s.set_rules({{"masaajid", {{"redirect", "/direct/api/v1/masaajid/as-salaam-breda"}}},
               {"search", {{"status", 301},
                           {"redirect", s.base_url() + "/direct/search?q=Tilburg&format=json"}}}});
  const auto relatief = fetch_body(s.base_url() + "/api/v1/masaajid?q=x", adres_van(s));
  ASSERT_TRUE(relatief.gelukt());
  EXPECT_NE(relatief.body.find("\"jumua\": \"13:15\""), std::string::npos) << relatief.body;

  const auto absoluut =
      fetch_body(s.base_url() + "/search?q=x", adres_van(s), {"User-Agent: tervalo-widget/1.0"});
  ASSERT_TRUE(absoluut.gelukt());
  EXPECT_NE(absoluut.body.find("51.5555"), std::string::npos) << absoluut.body;
  const auto r = s.requests("/direct/search");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].query, "q=Tilburg&format=json");
  EXPECT_EQ(r[0].header("User-Agent"), "tervalo-widget/1.0");
}

TEST_F(Fetch, RedirectsThatAreRefused) {
  struct Geval {
    const char* wat;
    std::string naar;
    FetchFout fout;
  };
  const std::string poort = std::to_string(s.port());
  const Geval gevallen[] = {
      {"to plain http", "http://127.0.0.1:" + poort + "/direct/api/v1/salaat",
       FetchFout::onveilige_omleiding},
      {"to a file", "file:///etc/hostname", FetchFout::onveilige_omleiding},
      {"to another scheme", "ftp://127.0.0.1:" + poort + "/", FetchFout::onveilige_omleiding},
      {"endless", "/api/v1/salaat", FetchFout::te_veel_omleidingen},
  };
  for (const auto& g : gevallen) {
    s.clear_requests();
    s.set_rule("salaat", {{"redirect", g.naar}});
    const auto a = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s));
    EXPECT_EQ(a.fout, g.fout) << g.wat;
    EXPECT_EQ(a.body, "") << g.wat;
    // the first request, and for the endless one the redirects allowed
    EXPECT_EQ(s.requests().size(), g.fout == FetchFout::te_veel_omleidingen
                                        ? static_cast<size_t>(MAX_OMLEIDINGEN) + 1
                                        : 1u)
        << g.wat;
  }
}

// ---- the body cap -----------------------------------------------------------------------------

TEST_F(Fetch, BodyUpToTheCap) {
  s.set_rule("salaat", {{"body", std::string(MAX_BODY, 'x')}});
  const auto precies = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s, 10));
  ASSERT_TRUE(precies.gelukt());
  EXPECT_EQ(precies.body.size(), MAX_BODY);
  s.set_rule("salaat", {{"body", std::string(MAX_BODY + 1, 'x')}});
  const auto te_groot = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s, 10));
  EXPECT_EQ(te_groot.fout, FetchFout::te_groot);
  EXPECT_EQ(te_groot.body, "");
}

// ---- certificates ---------------------------------------------------------------------------

TEST_F(Fetch, CertificateTrustedOnlyThroughTheExtraCa) {
  Standin ander;
  const std::string url = s.base_url() + "/api/v1/salaat";
  DienstAdres a = adres_van(s);
  a.extra_ca = ander.ca_path().string();  // another stand-in's CA
  EXPECT_EQ(fetch_body(url, a).fout, FetchFout::tls_niet_vertrouwd);
  a.extra_ca.clear();  // the system store alone
  EXPECT_EQ(fetch_body(url, a).fout, FetchFout::tls_niet_vertrouwd);
  a.extra_ca = (s.state_dir() / "does-not-exist.pem").string();  // unreadable: system store only
  EXPECT_EQ(fetch_body(url, a).fout, FetchFout::tls_niet_vertrouwd);
  EXPECT_TRUE(s.requests().empty());  // no request got through the handshake
  // Its own CA, also right after the refusals with the same host and port.
  EXPECT_TRUE(fetch_body(url, adres_van(s)).gelukt());
  a.extra_ca = ander.ca_path().string();
  EXPECT_EQ(fetch_body(url, a).fout, FetchFout::tls_niet_vertrouwd);
}

TEST_F(Fetch, HostNameIsVerified) {
  // Listening on every address, with a certificate for 127.0.0.1 and localhost only:
  // 127.0.0.2 reaches the same server under a name the certificate does not hold.
  Standin overal(Standin::Opties{0, "", "0.0.0.0", {}});
  const std::string poort = std::to_string(overal.port());
  EXPECT_TRUE(fetch_body("https://127.0.0.1:" + poort + "/search?q=x", adres_van(overal)).gelukt());
  EXPECT_TRUE(fetch_body("https://localhost:" + poort + "/search?q=x", adres_van(overal)).gelukt());
  EXPECT_EQ(fetch_body("https://127.0.0.2:" + poort + "/search?q=x", adres_van(overal)).fout,
            FetchFout::tls_verkeerde_naam);
  EXPECT_EQ(overal.requests().size(), 2u);
}

// The extra CA is trusted besides the system store, not instead of it. Checked in a
// mount namespace of this process's own, where a directory holding one stand-in's CA
// stands in for /etc/ssl/certs. Needs root, and a process without other threads yet;
// skipped otherwise.
TEST(SysteemOpslag, StaysTrustedBesideTheExtraCa) {
  // A mount namespace is a thread's own: with the network thread running already, it
  // would go on seeing the real store.
  const auto draden = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                    std::filesystem::directory_iterator());
  if (draden != 1) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
  // private first, so that nothing mounted here reaches the rest of the machine
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "mounts not private: " << std::strerror(errno);
  Standin systeem, extra;
  testhulp::TempDir opslag;
  std::filesystem::copy_file(systeem.ca_path(), opslag / "systeem.pem");
  {
    // the hashed names under which OpenSSL looks a CA up
    std::vector<std::string> args = {"openssl", "rehash", opslag.pad().string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "openssl", nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(::mount(opslag.pad().c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);

  const std::string url = systeem.base_url() + "/search?q=x";
  EXPECT_TRUE(fetch_body(url, DienstAdres{"", "", 5}).gelukt());  // the system store alone
  const DienstAdres met_extra{"", extra.ca_path().string(), 5};
  EXPECT_TRUE(fetch_body(url, met_extra).gelukt());
  EXPECT_TRUE(fetch_body(extra.base_url() + "/search?q=x", met_extra).gelukt());
}

// OpenSSL as the exchanges set it up: the system's OpenSSL configuration is read (here
// one that allows only a signature the stand-in's EC key cannot make, so no handshake can
// succeed), and OpenSSL's own error texts, which nothing here shows, are never loaded.
// Needs a process whose OpenSSL has not started yet (ctest runs it so); skipped otherwise.
TEST(OpenSsl, ReadsTheSystemConfigurationButNotItsErrorTexts) {
  const auto draden = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                    std::filesystem::directory_iterator());
  if (draden != 1) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  Standin s;
  const std::string url = s.base_url() + "/search?q=x";
  testhulp::TempDir map;
  const auto conf = map / "openssl.cnf";
  std::ofstream(conf) << "openssl_conf = begin\n[begin]\nssl_conf = ssl\n"
                         "[ssl]\nsystem_default = standaard\n"
                         "[standaard]\nSignatureAlgorithms = ed25519\n";
  // Read once, at OpenSSL's initialisation: set for this test process alone.
  ASSERT_EQ(::setenv("OPENSSL_CONF", conf.c_str(), 1), 0);
  const FetchAntwoord antwoord = fetch_body(url, adres_van(s));
  ::unsetenv("OPENSSL_CONF");
  EXPECT_EQ(antwoord.fout, FetchFout::tls);
  EXPECT_TRUE(s.requests().empty());

  void* crypto = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(crypto, nullptr) << "the exchange loaded no OpenSSL";
  using Tekst = const char* (*)(unsigned long);
  const auto tekst = reinterpret_cast<Tekst>(::dlsym(crypto, "ERR_reason_error_string"));
  ASSERT_NE(tekst, nullptr);
  // The reason of a failed certificate check (library 20, SSL; reason 134).
  EXPECT_EQ(tekst((20ul << 23) | 134ul), nullptr);
  ::dlclose(crypto);
}

// ---- time-outs: each wait for data, not the whole exchange ----------------------------------

TEST_F(Fetch, SlowServerThatKeepsSendingIsWaitedFor) {
  // Four bytes a second apart: four seconds in all, never two without a byte.
  s.set_rule("salaat", {{"body", "[42]"}, {"drip", 1.0}});
  Stopwatch w("4 bytes 1 s apart, 2 s time-out");
  const auto a = fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s, 2));
  ASSERT_TRUE(a.gelukt());
  EXPECT_EQ(a.body, "[42]");
}

TEST_F(Fetch, SilenceLongerThanTheTimeoutEndsTheExchange) {
  struct Geval {
    const char* wat;
    nlohmann::ordered_json regel;
  };
  const Geval gevallen[] = {
      {"silent before the answer", {{"delay", 30}}},
      {"silent within the body", {{"body", "[1]"}, {"drip", 4.0}}},
      {"never answers", {{"hang", true}}},
  };
  for (const auto& g : gevallen) {
    s.clear_requests();
    s.set_rule("salaat", g.regel);
    Stopwatch w(std::string(g.wat) + ", 2 s time-out");
    EXPECT_EQ(fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s, 2)).fout, FetchFout::time_out)
        << g.wat;
    EXPECT_EQ(s.requests().size(), 1u) << g.wat;  // the request was made and read
  }
  StilleLuisteraar stil;
  Stopwatch w("listener that never accepts, 1 s time-out");
  EXPECT_EQ(fetch_body("https://127.0.0.1:" + std::to_string(stil.port()) + "/search", adres_van(s, 1))
                .fout,
            FetchFout::time_out);
}

// ---- every failure: its kind, and one line on standard error ---------------------------------

TEST_F(Fetch, EveryFailureHasItsKindAndOneLine) {
  Standin ander;
  StilleLuisteraar stil;
  const std::string gesloten = "https://127.0.0.1:" + std::to_string(test::closed_port());
  s.set_rules({{"salaat", {{"hang", true}}},
               {"masaajid", {{"redirect", "http://127.0.0.1:1/direct/api/v1/masaajid"}}},
               {"masaajid_detail", {{"body", std::string(MAX_BODY + 1, 'x')}}}});
  struct Geval {
    std::string url;
    DienstAdres adres;
    FetchFout fout;
    std::string adres_tekst;  // as the line shows it
    std::string soort_tekst;
    bool herhaling = false;   // the same failure as before for the same origin: no line
  };
  DienstAdres vreemde_ca = adres_van(s);
  vreemde_ca.extra_ca = ander.ca_path().string();
  const std::string b = s.base_url();
  const std::vector<Geval> gevallen = {
      {gesloten + "/api/v1/salaat?lat=51.5", adres_van(s, 2), FetchFout::geweigerd,
       gesloten + "/api/v1/salaat", "verbinding geweigerd"},
      {"https://nergens.invalid/search?q=Thuis", adres_van(s, 5), FetchFout::naam_onbekend,
       "https://nergens.invalid/search", "naam niet gevonden"},
      {b + "/search?q=Thuis", vreemde_ca, FetchFout::tls_niet_vertrouwd, b + "/search",
       "TLS: certificaat niet vertrouwd"},
      {b + "/api/v1/salaat?lat=51.5", adres_van(s, 1), FetchFout::time_out, b + "/api/v1/salaat",
       "time-out: 1 s niets ontvangen"},
      {"https://127.0.0.1:" + std::to_string(stil.port()) + "/search?q=Thuis", adres_van(s, 1),
       FetchFout::time_out, "https://127.0.0.1:" + std::to_string(stil.port()) + "/search",
       "time-out: 1 s niets ontvangen"},
      {b + "/api/v1/masaajid/x", adres_van(s), FetchFout::te_groot, b + "/api/v1/masaajid/x",
       "antwoord groter dan 8 MiB"},
      {b + "/api/v1/masaajid?q=Thuis", adres_van(s), FetchFout::onveilige_omleiding,
       b + "/api/v1/masaajid", "omleiding naar een adres zonder https geweigerd"},
      {"https://geheim:wachtwoord@127.0.0.1:1/a b?q=Thuis", adres_van(s), FetchFout::ongeldig_adres,
       "https://127.0.0.1:1/a%20b", "ongeldig adres"},
      {"file:///etc/hostname", adres_van(s), FetchFout::ongeldig_adres, "(ongeldig adres)",
       "ongeldig adres"},
      {"ftp://127.0.0.1/", adres_van(s), FetchFout::ongeldig_adres, "ftp://127.0.0.1/",
       "ongeldig adres"},
      {"", adres_van(s), FetchFout::ongeldig_adres, "(ongeldig adres)", "ongeldig adres", true},
  };
  for (const auto& g : gevallen) {
    testing::internal::CaptureStderr();
    const auto a = fetch_body(g.url, g.adres);
    const std::string regel = testing::internal::GetCapturedStderr();
    EXPECT_EQ(a.fout, g.fout) << g.url;
    EXPECT_EQ(a.body, "") << g.url;
    EXPECT_EQ(regel, g.herhaling ? std::string()
                                 : "tervalo-widget: ophalen van " + g.adres_tekst + " mislukt: " +
                                       g.soort_tekst + "\n");
    EXPECT_EQ(regel.find("Thuis"), std::string::npos);  // never the query
    EXPECT_EQ(regel.find("wachtwoord"), std::string::npos);
  }
  // A success says nothing.
  testing::internal::CaptureStderr();
  EXPECT_TRUE(fetch_body(b + "/search?q=Tilburg", adres_van(s)).gelukt());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- threads ------------------------------------------------------------------------------

TEST_F(Fetch, CallBlocksWithoutRunningTheCallersEventLoop) {
  s.set_rule("salaat", {{"delay", 0.5}, {"body", "[]"}});
  bool afgehandeld = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { afgehandeld = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(fetch_body(s.base_url() + "/api/v1/salaat", adres_van(s)).gelukt());
  EXPECT_FALSE(afgehandeld);  // the event posted before the call waited through it
  QCoreApplication::processEvents();
  EXPECT_TRUE(afgehandeld);
}

TEST_F(Fetch, CallsFromOtherThreadsAtOnce) {
  s.set_rule("search", {{"delay", 0.5}});
  const std::vector<std::string> plaatsen = {"Tilburg", "Breda", "Utrecht", "Amsterdam",
                                             "Rotterdam", "Mekka"};
  std::vector<FetchAntwoord> antwoorden(plaatsen.size());
  std::vector<std::thread> draden;
  for (size_t i = 0; i < plaatsen.size(); ++i)
    draden.emplace_back([&, i] {
      antwoorden[i] = fetch_body(s.base_url() + "/search?q=" + plaatsen[i], adres_van(s));
    });
  for (auto& t : draden) t.join();
  for (size_t i = 0; i < plaatsen.size(); ++i) {
    ASSERT_TRUE(antwoorden[i].gelukt()) << plaatsen[i];
    // each thread got its own answer
    EXPECT_NE(antwoorden[i].body.find("\"display_name\": \"" + plaatsen[i]), std::string::npos)
        << plaatsen[i] << ": " << antwoorden[i].body;
  }
  EXPECT_EQ(s.requests("/search").size(), plaatsen.size());
}

TEST_F(Fetch, NetworkThreadEndsAndTheNextExchangeStartsANewOne) {
  s.set_rule("salaat", {{"body", "[]"}});
  const std::string url = s.base_url() + "/api/v1/salaat";
  ASSERT_TRUE(fetch_body(url, adres_van(s)).gelukt());
  stop_netwerk();
  stop_netwerk();  // no thread: nothing to do
  const auto na = fetch_body(url, adres_van(s));
  ASSERT_TRUE(na.gelukt());
  EXPECT_EQ(na.body, "[]");

  // An exchange still waiting for its answer when the thread ends fails at
  // once instead of waiting for ever.
  s.set_rule("salaat", {{"delay", 3.0}, {"body", "[]"}});
  s.clear_requests();
  FetchAntwoord onderweg;
  std::thread vrager([&] { onderweg = fetch_body(url, adres_van(s, 10)); });
  ASSERT_TRUE(s.wait_for_requests(1, "/api/v1/salaat"));
  {
    Stopwatch tijd("ending the thread during an exchange");
    stop_netwerk();
    vrager.join();
  }
  EXPECT_FALSE(onderweg.gelukt());
  EXPECT_TRUE(fetch_body(s.base_url() + "/search?q=Tilburg", adres_van(s)).gelukt());
}

// A task on the network thread may take the mutex that guards the thread:
// an exchange that was ended while the thread set it up posts its abort at
// once. Ending the thread must not wait for it while holding that mutex.
TEST_F(Fetch, EndingTheNetworkThreadNeverWaitsForItWhileHoldingItsMutex) {
  std::promise<void> gestart, los, gestopt;
  std::shared_future<void> los_f = los.get_future().share();
  ASSERT_TRUE(netwerk::op_netwerkdraad([&gestart, los_f] {
    gestart.set_value();
    los_f.wait();
    netwerk::op_netwerkdraad([] {});  // takes the mutex, as posting an abort does
  }));
  gestart.get_future().wait();
  std::thread stopper([&] {
    stop_netwerk();
    gestopt.set_value();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // stop_netwerk now waits for the thread
  los.set_value();
  if (gestopt.get_future().wait_for(std::chrono::seconds(15)) != std::future_status::ready) {
    ADD_FAILURE() << "stop_netwerk hangs";
    std::fflush(nullptr);
    std::_Exit(1);  // the threads cannot be joined
  }
  stopper.join();
  stop_netwerk();  // the thread the task started
  EXPECT_TRUE(fetch_body(s.base_url() + "/search?q=Tilburg", adres_van(s)).gelukt());
}

// ---- the schedule's own connections, ending an exchange, the failure lines' state ----------

TEST_F(Fetch, ScheduleArrivesWhileSixSlowSearchesHoldTheSharedConnections) {
  // Six searches hold every connection Qt opens to one host; a schedule
  // request on the shared pool would wait in Qt's queue while its time-out ran.
  s.set_rule("masaajid", {{"delay", 4.0}, {"json", {{"success", true}, {"data", nlohmann::json::array()}}}});
  std::vector<std::thread> zoekers;
  for (int i = 0; i < 6; ++i)
    zoekers.emplace_back([&, i] {
      fetch_body(s.base_url() + "/api/v1/masaajid?q=" + std::to_string(i), adres_van(s, 10));
    });
  ASSERT_TRUE(s.wait_for_requests(6, "/api/v1/masaajid"));
  const auto schema =
      fetch_body(s.base_url() + "/api/v1/salaat?lat=51.5", adres_van(s, 2), {}, Kanaal::rooster);
  EXPECT_TRUE(schema.gelukt()) << static_cast<int>(schema.fout);
  for (auto& t : zoekers) t.join();
}

TEST_F(Fetch, AnAfbrekerEndsTheExchangeUnderWayAndTheNextOnes) {
  s.set_rule("masaajid", {{"hang", true}});
  auto afbreker = std::make_shared<Afbreker>();
  FetchAntwoord onderweg, daarna;
  testing::internal::CaptureStderr();
  std::thread vrager([&] {
    AfbreekBereik bereik(afbreker);
    onderweg = fetch_body(s.base_url() + "/api/v1/masaajid?q=a", adres_van(s, 10));
    daarna = fetch_body(s.base_url() + "/api/v1/masaajid?q=b", adres_van(s, 10));
  });
  ASSERT_TRUE(s.wait_for_requests(1, "/api/v1/masaajid"));
  {
    Stopwatch tijd("ending an exchange that waits for an answer");
    afbreker->breek_af();
    vrager.join();
  }
  EXPECT_EQ(onderweg.fout, FetchFout::afgebroken);
  EXPECT_EQ(daarna.fout, FetchFout::afgebroken);
  EXPECT_EQ(s.requests("/api/v1/masaajid").size(), 1u);  // the second never went out
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // asked for: no failure line
  // Outside the scope this thread's exchanges are its own again.
  EXPECT_TRUE(fetch_body(s.base_url() + "/search?q=Tilburg", adres_van(s)).gelukt());
}

TEST_F(Fetch, AFailingServiceLogsOncePerChangeOfState) {
  const std::string b = s.base_url();
  const auto keer = [&](const std::string& pad, int n) {
    testing::internal::CaptureStderr();
    for (int i = 0; i < n; ++i) fetch_body(b + pad, adres_van(s, 1));
    return testing::internal::GetCapturedStderr();
  };
  const std::string tijdout = "tervalo-widget: ophalen van " + b + "/api/v1/salaat mislukt: time-out: 1 s niets ontvangen\n";
  s.set_rule("salaat", {{"hang", true}});
  EXPECT_EQ(keer("/api/v1/salaat", 3), tijdout);  // the retries say nothing
  // Another endpoint of the same service failing the same way: no news.
  s.set_rule("masaajid", {{"hang", true}});
  EXPECT_EQ(keer("/api/v1/masaajid?q=x", 1), "");
  // Another kind of failure is a change.
  s.set_rule("salaat", {{"body", "geen json"}});
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fetch_json(b + "/api/v1/salaat", adres_van(s, 1)).has_value());
  EXPECT_FALSE(fetch_json(b + "/api/v1/salaat", adres_van(s, 1)).has_value());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tervalo-widget: ophalen van " + b + "/api/v1/salaat mislukt: antwoord is geen JSON\n");
  // A success says nothing and ends the state: the next failure is news again.
  s.clear_rules();
  EXPECT_EQ(keer("/api/v1/salaat", 2), "");
  s.set_rule("salaat", {{"hang", true}});
  EXPECT_EQ(keer("/api/v1/salaat", 2), tijdout);
}
