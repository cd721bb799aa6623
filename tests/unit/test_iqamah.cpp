// The congregation reminder: the iqamah_min setting, the day's congregation
// times as a mosque gives them (from its folder on this computer or from the
// service's answer), and the one notification before each congregation,
// driven by an injected clock with a stand-in notify-send.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cfg_hulp.h"
#include "herinneringen/herinnering.h"
#include "herinneringen/notif.h"
#include "kern/gebeden.h"
#include "kern/instellingen.h"
#include "klok_hulp.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "standin.h"
#include "tempdir.h"
#include "toestand/state.h"
#include "toestand/volgend.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;
using tervalo::test::Standin;
namespace fs = std::filesystem;

namespace {

constexpr Datum VRIJDAG{year{2026}, month{12}, day{18}};

struct Verstuurd {
  std::string titel, bericht;
  bool operator==(const Verstuurd&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Verstuurd& v) { return os << v.titel << " | " << v.bericht; }

// The clock, the published day, the settings and the sent keys under the
// test's control, put back afterwards.
class Iqamah : public ::testing::Test {
 protected:
  void SetUp() override {
    oude_cfg_ = cfg_kopie();
    zet_klok([this] { return nu_; });
    notif_verstuurd_leeg();
  }
  void TearDown() override {
    zet_klok({});
    zet_moskee_mappen({});
    zet_gebedsdienst({});
    notif_verstuurd_leeg();
    tijden_publiceer({});
    cfg_bewerk([this](Json& c) { c = oude_cfg_; });
  }

  // One direct step of the congregation reminders at `nu`.
  std::vector<Verstuurd> stap(Moment nu, const Tijden& iqamah, std::optional<long long> minuten,
                              const std::string& moskee = "Moskee El-Fath") {
    std::vector<Verstuurd> uit;
    verstuur_iqamah_herinneringen(nu, datum_van(nu), iqamah, minuten, moskee,
                                  [&uit](const std::string& t, const std::string& b) { uit.push_back({t, b}); });
    return uit;
  }

  Moment nu_{};
  Json oude_cfg_;
};

// A directory whose bin/ is the whole PATH while it lives, with a notify-send
// that records its arguments (NUL-separated, one file per call, moved into
// place whole); PATH is put back afterwards.
class NepNotifySend {
 public:
  NepNotifySend() {
    fs::create_directories(tmp_ / "bin");
    fs::create_directories(tmp_ / "calls");
    if (const char* p = std::getenv("PATH")) oud_path_ = p;
    setenv("PATH", (tmp_ / "bin").c_str(), 1);
    std::ofstream f(tmp_ / "bin" / "notify-send");
    f << "#!/bin/sh\n"
      << "uit=" << (tmp_ / "calls").string() << "/$$\n"
      << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$uit.tmp\"\n"
      << "/bin/mv \"$uit.tmp\" \"$uit.args\"\n";
    f.close();
    fs::permissions(tmp_ / "bin" / "notify-send", fs::perms::owner_all);
  }
  ~NepNotifySend() {
    if (oud_path_) setenv("PATH", oud_path_->c_str(), 1);
    else unsetenv("PATH");
  }
  // Waits until `n` calls are recorded (a generous bound; nothing is timed),
  // then gives the arguments of each call.
  std::vector<std::vector<std::string>> oproepen(std::size_t n) const {
    for (int i = 0; i < 600 && aantal() < n; ++i) std::this_thread::sleep_for(milliseconds(50));
    std::vector<std::vector<std::string>> uit;
    for (const auto& e : fs::directory_iterator(tmp_ / "calls")) {
      if (e.path().extension() != ".args") continue;
      std::ifstream f(e.path(), std::ios::binary);
      const std::string alles((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      std::vector<std::string> args;
      std::size_t b = 0;
      for (std::size_t i = 0; i < alles.size(); ++i)
        if (alles[i] == '\0') args.push_back(alles.substr(b, i - b)), b = i + 1;
      uit.push_back(args);
    }
    return uit;
  }

 private:
  std::size_t aantal() const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(tmp_ / "calls")) n += e.path().extension() == ".args";
    return n;
  }
  testhulp::TempDir tmp_;
  std::optional<std::string> oud_path_;
};

// What notify-send is given for a congregation reminder.
std::vector<std::string> iqamah_argumenten(const std::string& titel, const std::string& moskee) {
  return {"--urgency=normal", "--expire-time=12000", titel, moskee};
}

}  // namespace

// ---- the setting ----------------------------------------------------------------

TEST(IqamahMinInstelling, WholeMinutesFromZeroToSixtyOrNone) {
  struct Geval {
    Json waarde;
    std::optional<long long> verwacht;
    const char* reden;  // "" when the value is taken
  };
  const Geval gevallen[] = {
      {0, 0, ""},
      {10, 10, ""},
      {60, 60, ""},
      {15.0, 15, ""},
      {61, std::nullopt, "61 ligt niet van 0 tot en met 60"},
      {-1, std::nullopt, "-1 ligt niet van 0 tot en met 60"},
      {7.5, std::nullopt, "geen geheel getal"},
      {"10", std::nullopt, "geen geheel getal"},
      {true, std::nullopt, "geen geheel getal"},
      {nullptr, std::nullopt, "geen geheel getal"},
  };
  for (const auto& g : gevallen) {
    std::string reden;
    EXPECT_EQ(lees(Json{{sleutel::IQAMAH_MIN, g.waarde}}, instelling::IQAMAH_MIN, &reden), g.verwacht)
        << g.waarde.dump();
    EXPECT_EQ(reden, g.reden) << g.waarde.dump();
  }
  // Absent: none, without a reason; and never among the settings the program writes.
  std::string reden;
  EXPECT_EQ(lees(Json::object(), instelling::IQAMAH_MIN, &reden), std::nullopt);
  EXPECT_EQ(reden, "");
  EXPECT_FALSE(DEFAULT_CONFIG().contains(sleutel::IQAMAH_MIN));
}

TEST(IqamahMinInstelling, ARefusedValueIsSaidOnceAtStartUp) {
  const Json c = {{sleutel::IQAMAH_MIN, 90}};
  testing::internal::CaptureStderr();
  controleer_extra_instellingen(c);
  controleer_extra_instellingen(c);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tervalo-widget: instelling \"iqamah_min\" genegeerd: 90 ligt niet van 0 tot en met 60\n");
}

// ---- the reminder ---------------------------------------------------------------

TEST_F(Iqamah, OneNotificationThatManyMinutesBeforeEachCongregation) {
  const Tijden iqamah = {{"dhuhr", "12:45"}, {"isha", "20:15"}};
  struct Geval {
    Moment nu;
    std::optional<long long> minuten;
    std::vector<Verstuurd> verwacht;
  };
  const Geval gevallen[] = {
      {om(VRIJDAG, 20, 4, 59), 10, {}},
      {om(VRIJDAG, 20, 5, 0), 10, {{"Iqamah Isha om 20:15", "Moskee El-Fath"}}},
      {om(VRIJDAG, 20, 14, 59), 10, {{"Iqamah Isha om 20:15", "Moskee El-Fath"}}},
      {om(VRIJDAG, 20, 15, 0), 10, {}},  // the congregation has begun: too late
      {om(VRIJDAG, 12, 40, 0), 5, {{"Iqamah Dhuhr om 12:45", "Moskee El-Fath"}}},
      {om(VRIJDAG, 11, 45, 0), 60, {{"Iqamah Dhuhr om 12:45", "Moskee El-Fath"}}},
      {om(VRIJDAG, 11, 44, 59), 60, {}},
      // 0 minutes: within the minute from the congregation on
      {om(VRIJDAG, 20, 14, 59), 0, {}},
      {om(VRIJDAG, 20, 15, 0), 0, {{"Iqamah Isha om 20:15", "Moskee El-Fath"}}},
      {om(VRIJDAG, 20, 15, 59), 0, {{"Iqamah Isha om 20:15", "Moskee El-Fath"}}},
      {om(VRIJDAG, 20, 16, 0), 0, {}},
      // no setting: no reminder at all
      {om(VRIJDAG, 20, 10, 0), std::nullopt, {}},
  };
  for (const auto& g : gevallen) {
    notif_verstuurd_leeg();
    EXPECT_EQ(stap(g.nu, iqamah, g.minuten), g.verwacht)
        << datum_tekst(datum_van(g.nu)) << " " << (g.minuten ? *g.minuten : -1);
  }
}

TEST_F(Iqamah, OncePerCongregationUntilTheKeysAreDropped) {
  const Tijden iqamah = {{"isha", "20:15"}};
  EXPECT_EQ(stap(om(VRIJDAG, 20, 5, 0), iqamah, 10).size(), 1u);
  // every later pass in the window: nothing more
  for (int s = 30; s < 600; s += 30) EXPECT_TRUE(stap(om(VRIJDAG, 20, 5, s), iqamah, 10).empty()) << s;
  EXPECT_TRUE(notif_verstuurd_bevat("2026-12-18_isha_iqamah"));
  // the prayer's own reminders keep their keys apart
  EXPECT_FALSE(notif_verstuurd_bevat("2026-12-18_isha_voor"));
  // a save forgets what was sent, as for every reminder
  notif_verstuurd_leeg();
  EXPECT_EQ(stap(om(VRIJDAG, 20, 10, 0), iqamah, 10).size(), 1u);
}

TEST_F(Iqamah, NothingWithoutACongregationTime) {
  // sunrise has no congregation; an invalid text and an empty day give nothing
  const Tijden zonder = {{"sunrise", "08:40"}, {"maghrib", "nu"}, {"jummah", "13:30"}};
  for (int m = 0; m < 24 * 60; m += 1) {
    EXPECT_TRUE(stap(om(VRIJDAG, m / 60, m % 60), zonder, 60).empty()) << m;
    EXPECT_TRUE(stap(om(VRIJDAG, m / 60, m % 60), {}, 60).empty()) << m;
  }
}

// ---- the whole flow: a day fetched, published, and the passes of the thread --------

// From the mosque's folder on this computer: the congregation of moskee.json
// goes with its times to the state, and a pass sends its reminder through
// notify-send, once, with the mosque's name.
TEST_F(Iqamah, FromAMosqueOnThisComputer) {
  testhulp::TempDir tmp;
  const fs::path map = tmp.pad() / "moskeeen" / "el-fath-goes";
  fs::create_directories(map);
  testhulp::schrijf(map / "moskee.json",
                    R"({"name": "El-Fath", "city": "Goes", "iqamah": {"isha": "20:15", "dhuhr": "+10"}})");
  testhulp::schrijf(map / "rooster.csv",
                    "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n18-12-2026;06:45;08:40;12:35;14:10;16:30;18:15\n");
  zet_geen_gebedsdienst();
  zet_moskee_mappen({tmp.pad() / "moskeeen"});
  cfg_bewerk([](Json& c) {
    c = Json{{"methode", "mawaqit"}, {"lat", 51.5}, {"lng", 3.9}, {"moskee", "el-fath-goes"},
             {"moskee_naam", "Moskee El-Fath"}, {"notify_min", 0}, {"jummah", ""}, {"iqamah_min", 10}};
  });

  const OpgehaaldeDag dag = fetch_dag(VRIJDAG);
  EXPECT_EQ(dag.iqamah, (Tijden{{"dhuhr", "12:45"}, {"isha", "20:15"}}));
  tijden_publiceer(dag.tijden, VRIJDAG, dag.iqamah);

  NepNotifySend notify_send;
  HerinneringThread thread{VRIJDAG, notif, [](std::size_t) { return std::size_t{0}; }};
  for (int s = 0; s <= 15 * 60; s += 30) {
    nu_ = om(VRIJDAG, 20, 0, s);
    herinnering_pass(thread);
  }
  EXPECT_EQ(notify_send.oproepen(1), (std::vector<std::vector<std::string>>{iqamah_argumenten("Iqamah Isha om 20:15", "Moskee El-Fath")}));
}

// Through the service: the day's member "iqamah" of the stand-in's answer for
// a mosque with congregation rules; a mosque without them, and a service that
// sends none or a broken one, give none.
TEST_F(Iqamah, ThroughTheService) {
  Standin s;
  zet_gebedsdienst({s.base_url(), s.ca_path().string(), 5});
  const Json instellingen = {{"methode", "mawaqit"}, {"lat", 51.5555}, {"lng", 5.0913},
                             {"moskee", "ar-rahma-tilburg"}, {"moskee_naam", "Moskee Ar-Rahma"},
                             {"notify_min", 0}, {"jummah", ""}, {"iqamah_min", 5}};
  cfg_bewerk([&](Json& c) { c = instellingen; });

  const OpgehaaldeDag dag = fetch_dag(VRIJDAG);
  ASSERT_EQ(dag.tijden.size(), 6u);
  ASSERT_EQ(dag.iqamah.size(), 5u);
  // each congregation as the stand-in's rules put it after its start
  const std::pair<const char*, int> na[] = {{"fajr", 20}, {"dhuhr", 10}, {"asr", 10}, {"maghrib", 5}, {"isha", 15}};
  for (const auto& [key, minuten] : na) {
    const auto begin = als_dt(dag.tijden.at(key), VRIJDAG);
    const auto iqamah = als_dt(dag.iqamah.at(key), VRIJDAG);
    ASSERT_TRUE(begin && iqamah) << key;
    EXPECT_EQ(*iqamah - *begin, minutes(minuten)) << key;
  }
  tijden_publiceer(dag.tijden, VRIJDAG, dag.iqamah);

  NepNotifySend notify_send;
  HerinneringThread thread{VRIJDAG, notif, [](std::size_t) { return std::size_t{0}; }};
  const Moment dhuhr = *als_dt(dag.iqamah.at("dhuhr"), VRIJDAG);
  // from just after Dhuhr's own at-time minute (its start is ten minutes before)
  for (int s = -9 * 60; s <= 60; s += 30) {
    nu_ = dhuhr + seconds(s);
    herinnering_pass(thread);
  }
  EXPECT_EQ(notify_send.oproepen(1), (std::vector<std::vector<std::string>>{iqamah_argumenten(
                                          "Iqamah Dhuhr om " + dag.iqamah.at("dhuhr"), "Moskee Ar-Rahma")}));

  // Another mosque of the service: times without congregations.
  Json ander = instellingen;
  ander["moskee"] = "al-fadjr-tilburg";
  EXPECT_FALSE(fetch_dag_met(ander, VRIJDAG).tijden.empty());
  EXPECT_TRUE(fetch_dag_met(ander, VRIJDAG).iqamah.empty());
  // A computed source never has them, even when the answer brings some.
  const Json dag_met_iqamah = {{"fajr", "06:45"}, {"dhuhr", "12:35"}, {"iqamah", {{"dhuhr", "12:45"}}}};
  s.set_rule("salaat", {{"json", {{"success", true}, {"data", Json::array({dag_met_iqamah})}}}});
  Json berekend = instellingen;
  berekend["methode"] = "zarvo";
  EXPECT_TRUE(fetch_dag_met(berekend, VRIJDAG).iqamah.empty());
  EXPECT_EQ(fetch_dag_met(instellingen, VRIJDAG).iqamah, (Tijden{{"dhuhr", "12:45"}}));
  // Odd members are left out, the times stay.
  const Json kapot[] = {
      Json{{"fajr", "06:45"}, {"iqamah", "12:45"}},
      Json{{"fajr", "06:45"}, {"iqamah", {{"dhuhr", "laat"}, {"sunrise", "08:50"}, {"jummah", "13:30"}}}},
      Json{{"fajr", "06:45"}, {"iqamah", {{"dhuhr", 1245}}}},
  };
  for (const Json& d : kapot) {
    s.set_rule("salaat", {{"json", {{"success", true}, {"data", Json::array({d})}}}});
    const OpgehaaldeDag uit = fetch_dag_met(instellingen, VRIJDAG);
    EXPECT_EQ(uit.tijden, (Tijden{{"fajr", "06:45"}})) << d.dump();
    EXPECT_TRUE(uit.iqamah.empty()) << d.dump();
  }
}

TEST_F(Iqamah, ARefusedIqamahMinSendsNothing) {
  tijden_publiceer({{"isha", "19:30"}}, VRIJDAG, {{"isha", "20:15"}});
  std::vector<Verstuurd> verstuurd;
  HerinneringThread thread{VRIJDAG, [&](const std::string& t, const std::string& b) { verstuurd.push_back({t, b}); },
                           [](std::size_t) { return std::size_t{0}; }};
  for (const Json& waarde : {Json(90), Json("10"), Json(2.5)}) {
    cfg_bewerk([&](Json& c) { c = Json{{"moskee_naam", "El-Fath"}, {"notify_min", 0}, {"iqamah_min", waarde}}; });
    for (int s = 0; s <= 15 * 60; s += 30) {
      nu_ = om(VRIJDAG, 20, 0, s);
      herinnering_pass(thread);
    }
    EXPECT_TRUE(verstuurd.empty()) << waarde.dump();
  }
  // the same day with a good value: the reminder, with the slug for a name when none is saved
  cfg_bewerk([](Json& c) { c = Json{{"moskee", "el-fath-goes"}, {"notify_min", 0}, {"iqamah_min", 15}}; });
  nu_ = om(VRIJDAG, 20, 0, 0);
  herinnering_pass(thread);
  EXPECT_EQ(verstuurd, (std::vector<Verstuurd>{{"Iqamah Isha om 20:15", "el-fath-goes"}}));
}

// The next congregation, as the floating window's tooltip shows it.
TEST_F(Iqamah, TheNextCongregation) {
  tijden_publiceer({{"dhuhr", "12:35"}, {"isha", "20:00"}}, VRIJDAG, {{"dhuhr", "12:45"}, {"isha", "20:15"}});
  nu_ = om(VRIJDAG, 12, 40);
  ASSERT_TRUE(volgende_iqamah());
  EXPECT_EQ(volgende_iqamah()->key, "dhuhr");
  nu_ = om(VRIJDAG, 12, 45);
  EXPECT_EQ(volgende_iqamah()->key, "isha");
  EXPECT_EQ(volgende_iqamah()->tijd, "20:15");
  nu_ = om(VRIJDAG, 20, 15);
  EXPECT_FALSE(volgende_iqamah());
  tijden_publiceer({{"dhuhr", "12:35"}}, VRIJDAG);
  nu_ = om(VRIJDAG, 9, 0);
  EXPECT_FALSE(volgende_iqamah());
}
