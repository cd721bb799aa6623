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
#include "prayer/dagschema.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;
using Aanleiding = Dagschema::Aanleiding;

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
    schema_ = std::make_unique<Dagschema>(
        [this](std::optional<Datum> d) {
          gevraagd_.push_back(d);
          if (gooi_) throw std::runtime_error("geen netwerk");
          return antwoord_;
        },
        [this](std::function<void()> taak) { wachtend_.push_back(std::move(taak)); });
    QObject::connect(schema_.get(), &Dagschema::gewijzigd, [this](Aanleiding a) { wijzigingen_.push_back(a); });
    QObject::connect(schema_.get(), &Dagschema::opslaan_klaar, [this](bool o) { klaar_.push_back(o); });
  }
  void TearDown() override {
    schema_.reset();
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
    schema_->controleer();
    laat_lopen();
  }

  Moment nu_ = om(DONDERDAG, 8, 0);
  Tijden antwoord_;
  bool gooi_ = false;
  std::vector<std::optional<Datum>> gevraagd_;  // nothing: today's, unnamed
  std::vector<std::function<void()>> wachtend_;
  std::vector<Aanleiding> wijzigingen_;
  std::vector<bool> klaar_;
  std::unique_ptr<Dagschema> schema_;
};

}  // namespace

TEST_F(SchemaTest, EmptyTimesOfStartUpAreFetchedAtEveryCheckUntilTheyArrive) {
  schema_->start({}, DONDERDAG);  // started before the network was up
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
  schema_->start(DAG, DONDERDAG);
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
  schema_->start({}, DONDERDAG);
  schema_->controleer();
  ASSERT_EQ(wachtend_.size(), 1u);
  schema_->controleer();
  schema_->na_pauze();
  EXPECT_EQ(wachtend_.size(), 1u);  // nothing more while one is under way

  schema_->na_opslaan(false);
  ASSERT_EQ(wachtend_.size(), 2u);
  antwoord_ = DAG;
  // The replaced fetch answers too, and first: only the save's answer counts.
  laat_lopen();
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opslaan});
  EXPECT_EQ(klaar_, std::vector<bool>{true});
  EXPECT_FALSE(schema_->bezig());
}

TEST_F(SchemaTest, AFailedSaveEmptiesTheTimesOnlyWhenPlaceOrSourceChanged) {
  struct Geval {
    bool andere_bron;
    bool leeg_na;
  };
  for (const Geval g : {Geval{false, false}, Geval{true, true}}) {
    schema_->start(DAG, DONDERDAG);
    wijzigingen_.clear();
    klaar_.clear();
    antwoord_ = {};
    schema_->na_opslaan(g.andere_bron);
    laat_lopen();
    EXPECT_EQ(tijden_nu()->empty(), g.leeg_na) << g.andere_bron;
    // The Friday time or the heading may have changed: the windows follow anyway.
    EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::opslaan});
    EXPECT_EQ(klaar_, std::vector<bool>{false});
  }
}

TEST_F(SchemaTest, AfterASuspendTheTimesAreFetchedAgain) {
  schema_->start(DAG, DONDERDAG);
  antwoord_ = VRIJDAG_TIJDEN;
  schema_->na_pauze();
  laat_lopen();
  EXPECT_EQ(*tijden_nu(), VRIJDAG_TIJDEN);
  EXPECT_EQ(wijzigingen_, std::vector<Aanleiding>{Aanleiding::pauze});
  EXPECT_EQ(gevraagd_, std::vector<std::optional<Datum>>{std::nullopt});  // the service's today
}

// With a real thread: the answer is taken on the schedule's own thread, and a
// schedule that is gone before the answer comes is left alone.
TEST(Dagschema, AnswersFromAnotherThreadArriveOnTheSchedulesThread) {
  tijden_publiceer({});
  std::vector<std::thread> draden;
  const auto uitvoer = [&draden](std::function<void()> taak) { draden.emplace_back(std::move(taak)); };
  const auto haal = [](std::optional<Datum>) {
    std::this_thread::sleep_for(milliseconds(50));
    return DAG;
  };
  {
    Dagschema schema(haal, uitvoer);
    std::thread::id ontvanger;
    QObject::connect(&schema, &Dagschema::gewijzigd, [&ontvanger] { ontvanger = std::this_thread::get_id(); });
    schema.na_pauze();
    QElapsedTimer t;
    t.start();
    while (ontvanger == std::thread::id() && t.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(ontvanger, std::this_thread::get_id());
    EXPECT_EQ(*tijden_nu(), DAG);
  }
  tijden_publiceer({});
  {
    Dagschema weg(haal, uitvoer);
    weg.na_pauze();
  }  // gone before its answer
  for (auto& d : draden) d.join();
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(tijden_nu()->empty());
  EXPECT_EQ(dagschema(), nullptr);
}
