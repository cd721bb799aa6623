// The HTTPS GET layer: verification, redirects, time-outs, headers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "prayer/http.h"
#include "standin.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

// Prints how long a call took (no assertion: ctest's TIMEOUT bounds the run).
class Stopwatch {
 public:
  // Takes the label by value and moves it into the member, so a temporary string is not copied
  // again.
  explicit Stopwatch(std::string wat) : wat_(std::move(wat)) {}
  ~Stopwatch() {
    // The time is read in the destructor, so the scope of the object decides what is measured:
    // everything from its declaration to the closing brace.
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::printf("[ duration ] %s: %.2f s\n", wat_.c_str(), s);
  }

 private:
  std::string wat_;
  // Set when the object is built, without help from the constructor. The steady clock keeps the
  // difference right even if the system's time is changed during a test.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

HttpOpties opties_voor(const Standin& s, long timeout_s = 5) {
  HttpOpties o;
  o.timeout_s = timeout_s;
  o.extra_ca = s.ca_path().string();
  return o;
}

}  // namespace

// ---- exchanges against the stand-in --------------------------------------------------

class HttpGet : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, not before each one.
  static void SetUpTestSuite() { http_init(); }
  // GoogleTest builds a new fixture for each test, so every test starts with its own server, no
  // rules set and an empty request list. The exact request counts below rely on that.
  Standin s;
};

TEST_F(HttpGet, BodyOfAnyStatusIsReturned) {
  // The 302 here has no redirect in its rule, so its body is expected back just like that of a 404
  // or a 500: the status alone is never a failure.
  for (int status : {200, 201, 302, 404, 500, 503}) {
    s.set_rule("salaat", {{"status", status}, {"body", "lichaam " + std::to_string(status)}});
    auto body = http_get(s.base_url() + "/api/v1/salaat", opties_voor(s));
    ASSERT_TRUE(body) << status;
    EXPECT_EQ(*body, "lichaam " + std::to_string(status));
  }
}

TEST_F(HttpGet, EmptyBodyIsABody) {
  s.set_rule("salaat", {{"body", ""}});
  auto body = http_get(s.base_url() + "/api/v1/salaat", opties_voor(s));
  // Tests whether there is a result at all, not whether the text is filled: an empty string must
  // stay distinct from a failed call.
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "");
}

TEST_F(HttpGet, RawQueryAndPathReachTheServerUnchanged) {
  // The two encoders differ on a space: form_encode writes "+" and so must turn a real plus into
  // %2B, while pad_segment writes %20. The slash in "a b/é" becomes %2F, which keeps it one path
  // segment.
  const std::string q = form_encode({{"q", "é moskee"}, {"x", "1e+16"}});
  ASSERT_TRUE(http_get(s.base_url() + "/api/v1/masaajid?" + q, opties_voor(s)));
  ASSERT_TRUE(http_get(s.base_url() + "/api/v1/masaajid/" + pad_segment("a b/é"), opties_voor(s)));
  auto r = s.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].method, "GET");
  EXPECT_EQ(r[0].path, "/api/v1/masaajid");
  EXPECT_EQ(r[0].query, "q=%C3%A9+moskee&x=1e%2B16");
  EXPECT_EQ(r[1].path, "/api/v1/masaajid/a%20b%2F%C3%A9");
  EXPECT_EQ(r[1].query, "");
}

TEST_F(HttpGet, OnlyTheCallersHeadersBesidesHostAndAccept) {
  ASSERT_TRUE(http_get(s.base_url() + "/search?q=x", opties_voor(s)));
  HttpOpties o = opties_voor(s);
  o.headers = {"User-Agent: tervalo-widget/1.0"};
  ASSERT_TRUE(http_get(s.base_url() + "/search?q=x", o));
  auto r = s.requests();
  ASSERT_EQ(r.size(), 2u);

  // libcurl's defaults: Host and "Accept: */*", no User-Agent.
  ASSERT_EQ(r[0].headers.size(), 2u);
  // The port is part of Host because it is not the default one for https.
  EXPECT_EQ(r[0].header("Host"), "127.0.0.1:" + std::to_string(s.port()));
  EXPECT_EQ(r[0].header("Accept"), "*/*");
  EXPECT_EQ(r[0].header_count("User-Agent"), 0u);

  // Host and Accept as before, plus the one header the caller gave.
  ASSERT_EQ(r[1].headers.size(), 3u);
  EXPECT_EQ(r[1].header_count("User-Agent"), 1u);
  EXPECT_EQ(r[1].header("User-Agent"), "tervalo-widget/1.0");
}

TEST_F(HttpGet, RedirectIsFollowed) {
  // A target without scheme or host, resolved against the address of the first request. The
  // original query is not carried over.
  s.set_rule("masaajid", {{"redirect", "/direct/api/v1/masaajid/as-salaam-breda"}});
  auto body = http_get(s.base_url() + "/api/v1/masaajid?q=x", opties_voor(s));
  ASSERT_TRUE(body);
  EXPECT_NE(body->find("\"jumua\": \"13:15\""), std::string::npos) << *body;
  auto r = s.requests();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].path, "/direct/api/v1/masaajid/as-salaam-breda");
}

TEST_F(HttpGet, AbsoluteRedirectIsFollowedAndKeepsTheHeaders) {
  s.set_rule("search", {{"status", 301},
                        {"redirect", s.base_url() + "/direct/search?q=Tilburg&format=json"}});
  HttpOpties o = opties_voor(s);
  o.headers = {"User-Agent: tervalo-widget/1.0"};
  auto body = http_get(s.base_url() + "/search?q=x", o);
  ASSERT_TRUE(body);
  EXPECT_NE(body->find("51.5555"), std::string::npos) << *body;
  auto r = s.requests("/direct/search");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].header("User-Agent"), "tervalo-widget/1.0");
}

TEST_F(HttpGet, EndlessRedirectsFail) {
  // The rule points back at its own path, so only a limit on the number of redirects ends the
  // call.
  s.set_rule("salaat", {{"redirect", "/api/v1/salaat"}});
  Stopwatch w("endless redirects");
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s)));
  // An upper bound rather than an exact count: the first request and a limited number of followed
  // redirects.
  EXPECT_LE(s.requests().size(), 12u);
}

TEST_F(HttpGet, RedirectToPlainHttpIsNotFollowed) {
  // Same host and port, with only the scheme changed to http. The call must then give nothing, not
  // the body of the redirect answer itself.
  s.set_rule("salaat", {{"redirect", "http://127.0.0.1:" + std::to_string(s.port()) +
                                         "/direct/api/v1/salaat"}});
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s)));
  EXPECT_EQ(s.requests().size(), 1u);
}

TEST_F(HttpGet, DelayWithinTheTimeoutIsWaitedFor) {
  s.set_rule("salaat", {{"delay", 1.0}, {"body", "laat"}});
  Stopwatch w("1 s delay, 3 s time-out");
  auto body = http_get(s.base_url() + "/api/v1/salaat", opties_voor(s, 3));
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, "laat");
}

TEST_F(HttpGet, OversizedBodyFails) {
  // 9 MiB, or 9437184 bytes, which is over the size http_get accepts. The time-out is raised to 10
  // s to leave room for the transfer, so that the size is what ends it.
  s.set_rule("salaat", {{"body", std::string(9u * 1024u * 1024u, 'x')}});
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s, 10)));
}

// ---- faults: each gives nothing ------------------------------------------------------

TEST_F(HttpGet, RefusedConnection) {
  const int poort = tervalo::test::closed_port();
  Stopwatch w("refused connection");
  EXPECT_FALSE(http_get("https://127.0.0.1:" + std::to_string(poort) + "/api/v1/salaat",
                        opties_voor(s, 2)));
}

TEST_F(HttpGet, CertificateOfAnotherCaIsRejected) {
  Standin ander;
  HttpOpties o = opties_voor(s);
  o.extra_ca = ander.ca_path().string();  // trusts the other stand-in's CA, not this one's
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", o));
  EXPECT_TRUE(s.requests().empty());  // no request got through the handshake
  // The same server is accepted with its own CA.
  EXPECT_TRUE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s)));
}

TEST_F(HttpGet, SystemStoreAloneDoesNotTrustTheStandin) {
  HttpOpties o = opties_voor(s);
  o.extra_ca.clear();
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", o));
  o.extra_ca = (s.state_dir() / "does-not-exist.pem").string();  // unreadable: system store only
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", o));
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(HttpGet, HostNameIsVerified) {
  // Listening on every address, with a certificate for 127.0.0.1 and localhost only:
  // 127.0.0.2 reaches the same server under a name the certificate does not hold.
  Standin overal(Standin::Opties{0, "", "0.0.0.0"});
  const std::string poort = std::to_string(overal.port());
  // The control: with the same server and CA this name works, so the failure of the next call
  // comes down to the name.
  EXPECT_TRUE(http_get("https://127.0.0.1:" + poort + "/search?q=x", opties_voor(overal)));
  EXPECT_FALSE(http_get("https://127.0.0.2:" + poort + "/search?q=x", opties_voor(overal)));
  EXPECT_EQ(overal.requests().size(), 1u);
}

TEST_F(HttpGet, ServerThatNeverAnswers) {
  s.set_rule("salaat", {{"hang", true}});
  {
    // The inner block ends the stopwatch before the request list is read, so only the call is
    // timed.
    Stopwatch w("hang, 1 s time-out");
    EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s, 1)));
  }
  EXPECT_EQ(s.requests().size(), 1u);  // the request was made and read
}

TEST_F(HttpGet, ListenerThatNeverAccepts) {
  // The kernel completes the TCP handshake into the backlog; the TLS handshake never starts.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  // Zeroed, so the port is 0 and bind lets the kernel pick a free one; getsockname then reads back
  // which it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  {
    Stopwatch w("listener that never accepts, 1 s time-out");
    // sin_port is in network byte order, hence ntohs. The time-out has to cover the TLS handshake
    // too, as no HTTP request is ever sent here.
    EXPECT_FALSE(http_get("https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/search",
                          opties_voor(s, 1)));
  }
  ::close(fd);
}

TEST_F(HttpGet, DelayLongerThanTheTimeout) {
  s.set_rule("salaat", {{"delay", 30}, {"body", "te laat"}});
  Stopwatch w("30 s delay, 1 s time-out");
  EXPECT_FALSE(http_get(s.base_url() + "/api/v1/salaat", opties_voor(s, 1)));
}

TEST_F(HttpGet, StoppedServer) {
  // The address is put together while the server still runs; after stop() nothing answers there.
  const std::string url = s.base_url() + "/api/v1/salaat";
  s.stop();
  EXPECT_FALSE(http_get(url, opties_voor(s, 2)));
}

TEST(HttpGetZonderServer, MalformedAndUnsupportedUrls) {
  // This test has no fixture, so SetUpTestSuite does not run for it and it must initialise by
  // itself.
  http_init();
  HttpOpties o;
  o.timeout_s = 2;
  EXPECT_FALSE(http_get("", o));
  EXPECT_FALSE(http_get("not a url", o));
  // libcurl itself can handle ftp and file addresses, so the refusal of these schemes must come
  // from how http_get uses it.
  EXPECT_FALSE(http_get("ftp://127.0.0.1/", o));
  EXPECT_FALSE(http_get("file:///etc/hostname", o));
}
