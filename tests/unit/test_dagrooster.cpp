// The day's schedule object: when it fetches (a new date, empty or stale
// times, a suspend, a save), one fetch at a time, what it publishes, and the
// signals the windows and the reminders follow. The fetches are stand-ins; the
// clock is the test's.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "klok_hulp.h"
#include "ophalen/dagrooster.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;
using Aanleiding = Dagrooster::Aanleiding;

namespace {

const Datum DONDERDAG{year{2026}, month{12}, day{17}};
const Datum VRIJDAG{year{2026}, month{12}, day{18}};
const Tijden DAG = {{"fajr", "06:45"}, {"dhuhr", "12:35"}};
const Tijden VRIJDAG_TIJDEN = {{"fajr", "06:46"}, {"dhuhr", "12:36"}};

// A schedule whose fetches are recorded and held until the test lets them
// run (laat_lopen), as a worker thread would run them later.
class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zet_klok([this] { return nu_; });
    tijden_publiceer({});
    rooster_ = std::make_unique<Dagrooster>(
        [this](std::optional<Datum> d) {
          gevraagd_.push_back(d);
          if (gooi_) throw std::runtime_error("geen netwerk");
          return antwoord_;
        },
        [this](std::function<void()> taak) { wachtend_.push_back(std::move(taak)); });
    QObject::connect(rooster_.get(), &Dagrooster::gewijzigd, [this](Aanleiding a) { wijzigingen_.push_back(a); });
    QObject::connect(rooster_.get(), &Dagrooster::opslaan_klaar, [this](bool o, bool andere_bron) {
      klaar_.push_back(o);
      andere_bron_.push_back(andere_bron);
    });
  }
  void TearDown() override {
    rooster_.reset();
    zet_klok({});
    tijden_publiceer({});
  }

  // Runs the fetches handed out so far and delivers their answers.
  void laat_lopen() {
    auto taken = std::move(wachtend_);
    wachtend_.clear();
    for (auto& taak : taken) taak();
    QCoreApplication::sendPostedEvents();
  }
  void controleer_om(const Moment& m) {
    nu_ = m;
    rooster_->controleer();
    laat_lopen();
  }

  Moment nu_ = om(DONDERDAG, 8, 0);
  Tijden antwoord_;
  bool gooi_ = false;
  std::vector<std::optional<Datum>> gevraagd_;  // nothing: today's, unnamed
  std::vector<std::function<void()>> wachtend_;
  std::vector<Aanleiding> wijzigingen_;
  std::vector<bool> klaar_;
  std::vector<bool> andere_bron_;  // as each save's end reports it
  std::unique_ptr<Dagrooster> rooster_;
};

}  // namespace

TEST_F(SchemaTest, EmptyTimesOfStartUpAreFetchedAtEveryCheckUntilTheyArrive) {
  rooster_->start({}, DONDERDAG);  // started before the network was up
  controleer_om(om(DONDERDAG, 8, 0, 30));
  gooi_ = true;  // a fetch that throws counts as one that brought nothing
  controleer_om(om(DONDERDAG, 8, 1));
  EXPECT_EQ(gevraagd_, (std::vector<std::optional<Datum>>{DONDERDAG, DONDERDAG}));
  EXPECT_TRUE(tijden_nu()->empty());
  EXPECT_TRUE(wijzigingen_.empty());

  gooi_ = false;
  antwoord_ = DAG;
  controleer_om(om(DONDERDAG, 8, 1, 30));
  EXPECT_EQ(*tijden_nu(), DAG);
  EXPECT_EQ(tijden_datum(), DONDERDAG);
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opnieuw});
  controleer_om(om(DONDERDAG, 8, 2));
  EXPECT_EQ(gevraagd_.size(), 3u);  // nothing more that day
}

TEST_F(SchemaTest, ANewDateIsFetchedAndYesterdaysTimesStayUntilTodaysArrive) {
  rooster_->start(DAG, DONDERDAG);
  controleer_om(om(DONDERDAG, 23, 59, 50));
  EXPECT_TRUE(gevraagd_.empty());

  antwoord_ = {};
  controleer_om(om(VRIJDAG, 0, 0, 20));
  EXPECT_EQ(gevraagd_, std::vector<std::optional<Datum>>{VRIJDAG});
  EXPECT_EQ(*tijden_nu(), DAG);
  EXPECT_EQ(tijden_datum(), DONDERDAG);

  antwoord_ = VRIJDAG_TIJDEN;
  controleer_om(om(VRIJDAG, 0, 0, 50));  // stale: tried again
  EXPECT_EQ(gevraagd_, (std::vector<std::optional<Datum>>{VRIJDAG, VRIJDAG}));
  EXPECT_EQ(*tijden_nu(), VRIJDAG_TIJDEN);
  EXPECT_EQ(tijden_datum(), VRIJDAG);
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opnieuw});
}

TEST_F(SchemaTest, OneFetchAtATimeAndASaveReplacesTheOneUnderWay) {
  rooster_->start({}, DONDERDAG);
  rooster_->controleer();
  ASSERT_EQ(wachtend_.size(), 1u);
  rooster_->controleer();
  rooster_->na_pauze();
  EXPECT_EQ(wachtend_.size(), 1u);  // nothing more while one is under way

  rooster_->na_opslaan(false);
  ASSERT_EQ(wachtend_.size(), 2u);
  antwoord_ = DAG;
  // The replaced fetch answers too, and first: only the save's answer counts.
  laat_lopen();
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opslaan});
  EXPECT_EQ(klaar_, std::vector<bool>{true});
  EXPECT_FALSE(rooster_->bezig());
}

TEST_F(SchemaTest, AFailedSaveEmptiesTheTimesOnlyWhenPlaceOrSourceChanged) {
  struct Geval {
    bool andere_bron;
    bool leeg_na;
  };
  for (const Geval g : {Geval{false, false}, Geval{true, true}}) {
    rooster_->start(DAG, DONDERDAG);
    wijzigingen_.clear();
    klaar_.clear();
    antwoord_ = {};
    rooster_->na_opslaan(g.andere_bron);
    laat_lopen();
    EXPECT_EQ(tijden_nu()->empty(), g.leeg_na) << g.andere_bron;
    // The Friday time or the heading may have changed: the windows follow anyway.
    EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opslaan});
    EXPECT_EQ(klaar_, std::vector<bool>{false});
  }
}

TEST_F(SchemaTest, SavesThatOvertakeEachOtherKeepThatThePlaceChanged) {
  // Each case: the saves made before any fetch ends (whether each changed
  // place or source); the last one's fetch fails.
  struct Geval {
    std::vector<bool> saves;
    bool leeg_na;
  };
  for (const Geval& g : {Geval{{true, false}, true}, Geval{{false, true}, true},
                         Geval{{true, false, false}, true}, Geval{{false, false}, false}}) {
    rooster_->start(DAG, DONDERDAG);
    klaar_.clear();
    andere_bron_.clear();
    antwoord_ = {};
    for (bool andere_bron : g.saves) rooster_->na_opslaan(andere_bron);
    laat_lopen();
    EXPECT_EQ(tijden_nu()->empty(), g.leeg_na) << ::testing::PrintToString(g.saves);
    EXPECT_EQ(klaar_, std::vector<bool>{false});
    // The settings tab says the times are not fetched yet, not "✓ Opgeslagen!".
    EXPECT_EQ(andere_bron_, std::vector<bool>{g.leeg_na});
  }
}

TEST_F(SchemaTest, ASaveThatEndedNoLongerCountsForTheNext) {
  rooster_->start(DAG, DONDERDAG);
  antwoord_ = VRIJDAG_TIJDEN;  // the new place's times
  rooster_->na_opslaan(true);
  laat_lopen();
  antwoord_ = {};
  rooster_->na_opslaan(false);  // saved again with the same place: its fetch fails
  laat_lopen();
  EXPECT_EQ(*tijden_nu(), VRIJDAG_TIJDEN);
  EXPECT_EQ(klaar_, (std::vector<bool>{true, false}));
  EXPECT_EQ(andere_bron_, (std::vector<bool>{true, false}));
}

TEST_F(SchemaTest, AfterASuspendTheTimesAreFetchedAgain) {
  rooster_->start(DAG, DONDERDAG);
  antwoord_ = VRIJDAG_TIJDEN;
  rooster_->na_pauze();
  laat_lopen();
  EXPECT_EQ(*tijden_nu(), VRIJDAG_TIJDEN);
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::pauze});
  EXPECT_EQ(gevraagd_, std::vector<std::optional<Datum>>{std::nullopt});  // the service's today
}

// With a real thread: the answer is taken on the schedule's own thread, and a
// schedule that is gone before the answer comes is left alone.
TEST(Dagrooster, AnswersFromAnotherThreadArriveOnTheSchedulesThread) {
  tijden_publiceer({});
  std::vector<std::thread> draden;
  const auto uitvoer = [&draden](std::function<void()> taak) { draden.emplace_back(std::move(taak)); };
  const auto haal = [](std::optional<Datum>) {
    std::this_thread::sleep_for(milliseconds(50));
    return DAG;
  };
  {
    Dagrooster rooster(haal, uitvoer);
    std::thread::id ontvanger;
    QObject::connect(&rooster, &Dagrooster::gewijzigd, [&ontvanger] { ontvanger = std::this_thread::get_id(); });
    rooster.na_pauze();
    QElapsedTimer t;
    t.start();
    while (ontvanger == std::thread::id() && t.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(ontvanger, std::this_thread::get_id());
    EXPECT_EQ(*tijden_nu(), DAG);
  }
  tijden_publiceer({});
  {
    Dagrooster weg(haal, uitvoer);
    weg.na_pauze();
  }  // gone before its answer
  for (auto& d : draden) d.join();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(tijden_nu()->empty());
  EXPECT_EQ(dagrooster(), nullptr);
}
