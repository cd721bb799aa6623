// The worker that makes the GUI thread's requests: one thread, named; of each
// kind only the latest request counts, and the one it replaces is ended at
// once; stop() ends everything.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netwerk/fetch.h"
#include "ophalen/werkdraad.h"
#include "standin.h"

using namespace tervalo;
using tervalo::test::Standin;

namespace {

// What the tasks did, in order, for the test thread to wait on.
class Logboek {
 public:
  void schrijf(const std::string& regel) {
    std::lock_guard<std::mutex> hold(mutex_);
    regels_.push_back(regel);
    veranderd_.notify_all();
  }
  bool wacht_op(std::size_t n) {
    std::unique_lock<std::mutex> hold(mutex_);
    return veranderd_.wait_for(hold, std::chrono::seconds(20), [&] { return regels_.size() >= n; });
  }
  std::vector<std::string> regels() {
    std::lock_guard<std::mutex> hold(mutex_);
    return regels_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable veranderd_;
  std::vector<std::string> regels_;
};

std::string soort_tekst(FetchFout f) { return f == FetchFout::geen ? "ok" : f == FetchFout::afgebroken ? "afgebroken" : "fout"; }

}  // namespace

TEST(Werkdraad, ANewerRequestEndsTheOneUnderWayAndReplacesTheWaitingOne) {
  Standin s;
  s.set_rule("masaajid", {{"hang", true}});
  const DienstAdres adres{s.base_url(), s.ca_path().string(), 10};
  Werkdraad w("tervalo-test");
  Logboek log;
  const auto zoek = [&](const std::string& term) {
    return [&, term] {
      const auto a = fetch_body(s.base_url() + "/api/v1/masaajid?q=" + term, adres);
      log.schrijf(term + " " + soort_tekst(a.fout));
    };
  };
  w.geef(Verzoeksoort::moskeen, zoek("een"));
  ASSERT_TRUE(s.wait_for_requests(1, "/api/v1/masaajid"));
  s.set_rule("masaajid", {{"json", {{"success", true}}}});
  w.geef(Verzoeksoort::moskeen, zoek("twee"));  // ends "een" at once
  ASSERT_TRUE(log.wacht_op(2));
  EXPECT_EQ(log.regels(), (std::vector<std::string>{"een afgebroken", "twee ok"}));

  // While another kind holds the thread, of three waiting searches only the
  // last one runs; the other kind is not replaced.
  std::mutex slot;
  std::unique_lock<std::mutex> dicht(slot);
  w.geef(Verzoeksoort::stad, [&] {
    std::lock_guard<std::mutex> wacht(slot);
    log.schrijf("stad");
  });
  w.geef(Verzoeksoort::moskeen, zoek("drie"));
  w.geef(Verzoeksoort::moskeen, zoek("vier"));
  w.geef(Verzoeksoort::moskeen, zoek("vijf"));
  dicht.unlock();
  ASSERT_TRUE(log.wacht_op(4));
  EXPECT_EQ(log.regels(), (std::vector<std::string>{"een afgebroken", "twee ok", "stad", "vijf ok"}));
  const auto vragen = s.requests("/api/v1/masaajid");
  ASSERT_EQ(vragen.size(), 3u);  // "drie" and "vier" never went out
  EXPECT_EQ(vragen[2].query, "q=vijf");
}

TEST(Werkdraad, OneNamedThreadThatStopEnds) {
  Standin s;
  s.set_rule("salaat", {{"hang", true}});
  Werkdraad w("tervalo-test");
  EXPECT_FALSE(w.draait());  // started by the first request only
  std::atomic<int> klaar{0};
  std::string naam;
  w.geef(Verzoeksoort::details, [&] {
    char buf[16] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    naam = buf;
    ++klaar;
  });
  w.geef(Verzoeksoort::rooster, [&] {
    fetch_body(s.base_url() + "/api/v1/salaat", DienstAdres{s.base_url(), s.ca_path().string(), 30});
    ++klaar;
  });
  ASSERT_TRUE(s.wait_for_requests(1, "/api/v1/salaat"));
  EXPECT_TRUE(w.draait());
  const auto begin = std::chrono::steady_clock::now();
  w.stop();  // ends the exchange that waits for an answer, and the thread
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(10));
  EXPECT_FALSE(w.draait());
  EXPECT_EQ(klaar.load(), 2);
  EXPECT_EQ(naam, "tervalo-test");
  // After stop() nothing runs any more.
  w.geef(Verzoeksoort::details, [&] { ++klaar; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(klaar.load(), 2);
}
