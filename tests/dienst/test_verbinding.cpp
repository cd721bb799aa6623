// The service's connections, in process over loopback (plain HTTP, short
// deadlines): malformed and oversized requests each get their 4xx, pipelined
// requests are all answered, a slow client and an idle one are closed on
// time without holding up anyone else, 2,000 connections at once leave the
// service answering, and stopping closes idle connections while a request
// in flight still gets its answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/executor_work_guard.hpp>

#include "dienst/meting.h"
#include "dienst/voorraad_draad.h"
#include "dienst/server.h"
#include "moskee_hulp.h"
#include "tempdir.h"

using namespace tervalo;
using namespace tervalo::dienst;
using namespace std::chrono;
namespace net = boost::asio;

namespace {

// A blocking loopback client speaking raw bytes.
class Klant {
 public:
  explicit Klant(unsigned short poort) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(poort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    verbonden_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Klant() {
    if (fd_ >= 0) ::close(fd_);
  }
  Klant(const Klant&) = delete;
  bool verbonden() const { return verbonden_; }
  bool stuur(const std::string& s) {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Everything that arrives until the peer closes or `stil` passes without a byte.
  std::string lees(milliseconds stil = milliseconds(2000)) {
    std::string uit;
    gesloten_ = false;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(stil.count())) <= 0) return uit;
      char b[4096];
      const ssize_t n = ::recv(fd_, b, sizeof b, 0);
      if (n <= 0) {
        gesloten_ = true;
        return uit;
      }
      uit.append(b, static_cast<size_t>(n));
    }
  }
  // Reads until `n` answers' status lines are in (or `stil` passes).
  std::string lees_tot(const std::string& eind, milliseconds stil = milliseconds(2000)) {
    std::string uit;
    while (uit.find(eind) == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(stil.count())) <= 0) break;
      char b[4096];
      const ssize_t n = ::recv(fd_, b, sizeof b, 0);
      if (n <= 0) {
        gesloten_ = true;
        break;
      }
      uit.append(b, static_cast<size_t>(n));
    }
    return uit;
  }
  bool gesloten() const { return gesloten_; }
  void sluit_schrijven() { ::shutdown(fd_, SHUT_WR); }

 private:
  int fd_ = -1;
  bool verbonden_ = false;
  bool gesloten_ = false;
};

const std::string GOED = "GET /api/v1/masaajid/al-noor HTTP/1.1\r\nHost: x\r\n\r\n";

class Verbindingen : public ::testing::Test {
 protected:
  void SetUp() override {
    tervalo::test::schrijf_moskee(map.pad(), "al-noor", "Moskee Al-Noor", "Tilburg", "13:30", 3);
    bron.herlaad();
  }
  void start(Grenzen g) {
    ServerInstellingen inst;
    inst.adres = {net::ip::make_address("127.0.0.1"), 0};
    inst.grenzen = g;
    Omgeving o;
    o.moskeeen = &bron;
    o.nu = nu;
    server.emplace(ioc, inst, o, &meting);
    server->start();
    for (int i = 0; i < 2; ++i) draden.emplace_back([this] { ioc.run(); });
  }
  void TearDown() override {
    werk.reset();
    if (server) server->stop();
    ioc.stop();
    for (auto& t : draden) t.join();
  }
  unsigned short poort() const { return server->adres().port(); }
  static Grenzen kort() {
    Grenzen g;
    g.kop = milliseconds(600);
    g.stilte = milliseconds(600);
    return g;
  }

  testhulp::TempDir map;
  VoorraadDraad bron{{map.pad()}};
  Meting meting{false};
  std::function<std::int64_t()> nu;  // the real clock when empty
  net::io_context ioc;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> werk{ioc.get_executor()};
  std::optional<Server> server;
  std::vector<std::thread> draden;
};

std::string status_regel(const std::string& antwoord) { return antwoord.substr(0, antwoord.find("\r\n")); }

TEST_F(Verbindingen, EachBadRequestGetsItsStatusAndTheServiceGoesOn) {
  start(Grenzen{});
  struct Geval {
    const char* wat;
    std::string verzoek;
    std::string status;  // "" : closed without an answer
  };
  const std::string lange_url = "GET /api/v1/masaajid?q=" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n";
  std::string lange_kop = "GET / HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 200; ++i) lange_kop += "X-Kop-" + std::to_string(i) + ": " + std::string(40, 'k') + "\r\n";
  lange_kop += "\r\n";
  std::string honderdduizend = "GET /api/v1/salaat?";
  for (int i = 0; i < 100000; ++i) honderdduizend += "a=1&";
  honderdduizend += " HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::vector<Geval> gevallen = {
      {"good", GOED, "HTTP/1.1 200 OK"},
      {"not HTTP", "HELLO THERE\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"NUL in the path", std::string("GET /api/v1/masaajid/al\0noor HTTP/1.1\r\nHost: x\r\n\r\n", 49), "HTTP/1.1 400 Bad Request"},
      {"escaped NUL", "GET /api/v1/masaajid/al%00noor HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"bad escape", "GET /api/v1/salaat?lat=%g1 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"dot-dot slug", "GET /api/v1/masaajid/%2e%2e%2f HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"URL over 8 KiB", lange_url, "HTTP/1.1 431 Request Header Fields Too Large"},
      {"header over 8 KiB", lange_kop, "HTTP/1.1 431 Request Header Fields Too Large"},
      {"100,000 parameters", honderdduizend, "HTTP/1.1 431 Request Header Fields Too Large"},
      {"body over 8 KiB", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n", "HTTP/1.1 413 Payload Too Large"},
      {"bad length", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"bad version", "GET / HTTP/x.y\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"space in header name", "GET / HTTP/1.1\r\nHo st: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"closed half-way", "GET /api/v1/sal", ""},
  };
  for (const auto& g : gevallen) {
    Klant k(poort());
    ASSERT_TRUE(k.verbonden());
    k.stuur(g.verzoek);
    if (g.status.empty()) k.sluit_schrijven();
    const std::string a = k.lees_tot("}");
    EXPECT_EQ(status_regel(a), g.status) << g.wat;
    if (g.status.rfind("HTTP/1.1 4", 0) == 0) {
      EXPECT_NE(a.find("\"success\":false"), std::string::npos) << g.wat;
    }
  }
  Klant k(poort());
  k.stuur(GOED);
  EXPECT_EQ(status_regel(k.lees_tot("}")), "HTTP/1.1 200 OK");
}

TEST_F(Verbindingen, PipelinedRequestsAreAllAnswered) {
  start(Grenzen{});
  Klant k(poort());
  k.stuur(GOED + GOED + "GET /api/v1/masaajid?q=noor HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string a = k.lees();
  size_t n = 0;
  for (size_t p = a.find("HTTP/1.1 200 OK"); p != std::string::npos; p = a.find("HTTP/1.1 200 OK", p + 1)) ++n;
  EXPECT_EQ(n, 3u);
  EXPECT_TRUE(k.gesloten());
}

// A rejected request counts in the latency histogram with the time it took
// from its first byte: a header that grows past its limit over 300 ms is no
// request of 0 s. (Both kinds of rejection: too large, and bad syntax.)
TEST_F(Verbindingen, RejectedRequestsCountTheirRealDuration) {
  start(Grenzen{});
  std::string lange_kop;
  for (int i = 0; i < 200; ++i) lange_kop += "X-Kop-" + std::to_string(i) + ": " + std::string(40, 'k') + "\r\n";
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {lange_kop + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"Ho st: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
  };
  for (const auto& [rest, status] : gevallen) {
    Klant k(poort());
    ASSERT_TRUE(k.verbonden());
    k.stuur("GET / HTTP/1.1\r\nHost: x\r\n");
    std::this_thread::sleep_for(milliseconds(300));
    k.stuur(rest);
    EXPECT_EQ(status_regel(k.lees_tot("}")), status);
  }
  const std::string t = meting.prometheus_tekst(nullptr);
  auto waarde = [&](const std::string& reeks) {
    const auto p = t.find(reeks + " ");
    EXPECT_NE(p, std::string::npos) << reeks;
    return p == std::string::npos ? -1.0 : std::stod(t.substr(p + reeks.size() + 1));
  };
  EXPECT_EQ(waarde("tervalo_request_duration_seconds_count"), 2);
  EXPECT_EQ(waarde("tervalo_request_duration_seconds_bucket{le=\"0.1\"}"), 0);
  // Each one from its first byte read, a little after the client sent it.
  EXPECT_GE(waarde("tervalo_request_duration_seconds_sum"), 0.5);
}

// One byte every 100 ms: the header is not complete within the limit after
// its first byte, so the connection is closed; a client arriving meanwhile
// is answered at once. An idle keep-alive connection is closed after its limit.
TEST_F(Verbindingen, SlowAndIdleClientsAreClosedOnTime) {
  start(kort());
  Klant traag(poort());
  const auto begin = steady_clock::now();
  std::thread druppel([&] {
    for (char c : GOED) {
      if (!traag.stuur(std::string(1, c))) break;
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  std::this_thread::sleep_for(milliseconds(200));
  {
    Klant snel(poort());
    const auto t = steady_clock::now();
    snel.stuur(GOED);
    EXPECT_EQ(status_regel(snel.lees_tot("}")), "HTTP/1.1 200 OK");
    EXPECT_LT(steady_clock::now() - t, milliseconds(300));
  }
  const std::string a = traag.lees(milliseconds(3000));
  const auto duur = steady_clock::now() - begin;
  EXPECT_TRUE(traag.gesloten());
  EXPECT_EQ(a, "");
  EXPECT_GE(duur, milliseconds(550));
  EXPECT_LT(duur, milliseconds(2500));
  druppel.join();

  Klant stil(poort());
  stil.stuur(GOED);
  EXPECT_EQ(status_regel(stil.lees_tot("}")), "HTTP/1.1 200 OK");
  const auto t = steady_clock::now();
  stil.lees(milliseconds(3000));
  EXPECT_TRUE(stil.gesloten());
  EXPECT_LT(steady_clock::now() - t, milliseconds(2000));
}

TEST_F(Verbindingen, TwoThousandConnectionsAtOnce) {
  rlimit r{};
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_max < 4400) GTEST_SKIP() << "needs 4400 descriptors, the hard limit is " << r.rlim_max;
  const rlim_t oud = r.rlim_cur;
  r.rlim_cur = std::max<rlim_t>(r.rlim_cur, 4400);
  setrlimit(RLIMIT_NOFILE, &r);
  start(Grenzen{});
  {
    std::vector<std::unique_ptr<Klant>> veel;
    for (int i = 0; i < 2000; ++i) veel.push_back(std::make_unique<Klant>(poort()));
    for (auto& k : veel) EXPECT_TRUE(k->verbonden());
    Klant k(poort());
    k.stuur(GOED);
    EXPECT_EQ(status_regel(k.lees_tot("}", milliseconds(5000))), "HTTP/1.1 200 OK");
    // Half of them ask something too.
    for (size_t i = 0; i < veel.size(); i += 2) veel[i]->stuur(GOED);
    for (size_t i = 0; i < veel.size(); i += 2)
      EXPECT_EQ(status_regel(veel[i]->lees_tot("}", milliseconds(5000))), "HTTP/1.1 200 OK");
  }
  const auto tot = steady_clock::now() + seconds(5);
  while (server->open_verbindingen() > 0 && steady_clock::now() < tot) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(server->open_verbindingen(), 0u);
  r.rlim_cur = oud;
  setrlimit(RLIMIT_NOFILE, &r);
}

// Stopping: no new connections, idle ones closed at once, and a request
// whose header is still arriving is answered, with Connection: close.
TEST_F(Verbindingen, StopFinishesWhatIsInFlight) {
  start(Grenzen{});
  Klant stil(poort());
  Klant bezig(poort());
  bezig.stuur("GET /api/v1/masaajid/al-noor HTTP/1.1\r\n");
  std::this_thread::sleep_for(milliseconds(100));
  server->stop();
  stil.lees(milliseconds(2000));
  EXPECT_TRUE(stil.gesloten());
  bezig.stuur("Host: x\r\n\r\n");
  const std::string a = bezig.lees(milliseconds(2000));
  EXPECT_EQ(status_regel(a), "HTTP/1.1 200 OK");
  EXPECT_NE(a.find("Connection: close"), std::string::npos);
  EXPECT_TRUE(bezig.gesloten());
  Klant later(poort());
  EXPECT_FALSE(later.verbonden());
}

// HEAD: the GET's status and headers, its Content-Length included, and no
// body, so that the next answer on the connection is read right. A 304 has
// neither body nor Content-Length. A request of HTTP/1.1 without Host is a 400.
TEST_F(Verbindingen, HeadNotModifiedAndHost) {
  start(Grenzen{});
  Klant k(poort());
  k.stuur("GET /api/v1/masaajid/al-noor HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string get = k.lees_tot("}");
  const auto lengte = get.find("Content-Length: ");
  ASSERT_NE(lengte, std::string::npos) << get;
  const std::string lengte_regel = get.substr(lengte, get.find("\r\n", lengte) - lengte);
  k.stuur("HEAD /api/v1/masaajid/al-noor HTTP/1.1\r\nHost: x\r\n\r\n"
          "GET /api/v1/masaajid/al-noor HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string beide = k.lees();
  const auto tweede = beide.find("HTTP/1.1 ", 1);
  ASSERT_NE(tweede, std::string::npos) << beide;
  const std::string head = beide.substr(0, tweede);
  EXPECT_EQ(status_regel(head), "HTTP/1.1 200 OK");
  EXPECT_NE(head.find(lengte_regel + "\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n") << "no body after the header: " << head;
  EXPECT_EQ(status_regel(beide.substr(tweede)), "HTTP/1.1 200 OK");
  EXPECT_EQ(beide.substr(beide.size() - (get.size() - get.find("\r\n\r\n"))), get.substr(get.find("\r\n\r\n")))
      << "the GET after it has the first GET's body";

  // A page with an ETag asked again with it: 304 without Content-Length.
  Klant p(poort());
  p.stuur("GET /static/tervalo.css HTTP/1.1\r\nHost: x\r\n\r\n");
  const std::string css = p.lees_tot("[hidden]");
  const auto e = css.find("ETag: ");
  ASSERT_NE(e, std::string::npos);
  const std::string etag = css.substr(e + 6, css.find("\r\n", e) - e - 6);
  p.stuur("GET /static/tervalo.css HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + etag +
          "\r\n\r\nGET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string twee = p.lees();
  EXPECT_EQ(status_regel(twee), "HTTP/1.1 304 Not Modified");
  const std::string niet_gewijzigd = twee.substr(0, twee.find("\r\n\r\n") + 4);
  EXPECT_EQ(niet_gewijzigd.find("Content-Length"), std::string::npos) << niet_gewijzigd;
  EXPECT_EQ(status_regel(twee.substr(niet_gewijzigd.size())), "HTTP/1.1 200 OK") << twee;

  Klant zonder(poort());
  zonder.stuur("GET /healthz HTTP/1.1\r\n\r\n");
  EXPECT_EQ(status_regel(zonder.lees_tot("}")), "HTTP/1.1 400 Bad Request");
  Klant oud(poort());
  oud.stuur("GET /healthz HTTP/1.0\r\n\r\n");
  EXPECT_EQ(status_regel(oud.lees_tot("}")), "HTTP/1.0 200 OK");
}

// An exception that leaves the request's handling (here one that is no
// std::exception, from the clock) stops at the connection's edge: counted,
// that connection closed, and the service answers the next request.
TEST_F(Verbindingen, AnExceptionInAHandlerIsCaughtAndCounted) {
  std::atomic<int> keer{0};
  nu = [&keer]() -> std::int64_t {
    if (keer++ == 0) throw 42;
    return 1797000000;
  };
  start(Grenzen{});
  {
    Klant k(poort());
    k.stuur("GET /api/v1/masaajid/al-noor HTTP/1.1\r\nHost: x\r\n\r\n");
    k.lees(milliseconds(1000));
    EXPECT_TRUE(k.gesloten());
  }
  Klant k(poort());
  k.stuur("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(status_regel(k.lees_tot("}")), "HTTP/1.1 200 OK");
  EXPECT_EQ(meting.uitzonderingen(), 1u);
  EXPECT_NE(meting.prometheus_tekst(nullptr).find("tervalo_exceptions_total 1\n"), std::string::npos);
}

}  // namespace
