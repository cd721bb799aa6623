// Reminder passes driven by an injected clock: which notifications go out,
// with which texts, once each; the date change; notify_min of every type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cfg_hulp.h"
#include "toestand/state.h"
#include "kern/klok.h"
#include "klok_hulp.h"
#include "herinneringen/herinnering.h"

using namespace tervalo;
using namespace std::chrono;
using tervalo::test::om;

namespace {

constexpr Datum DONDERDAG{year{2026}, month{12}, day{17}};
constexpr Datum VRIJDAG{year{2026}, month{12}, day{18}};
constexpr Datum ZATERDAG{year{2026}, month{12}, day{19}};

// The reminder keys the store holds for the days these tests use, found
// through its own test for a key: every prayer key (also those that must never
// get a reminder) with both kinds.
std::set<std::string> verstuurde_sleutels() {
  std::set<std::string> sleutels;
  for (const Datum d : {Datum{year{2026}, month{3}, day{29}}, DONDERDAG, VRIJDAG, ZATERDAG})
    for (const char* key : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha", "jummah", "extra"})
      for (const char* soort : {"_voor", "_nu"}) {
        const std::string sleutel = datum_tekst(d) + "_" + key + soort;
        if (notif_verstuurd_bevat(sleutel)) sleutels.insert(sleutel);
      }
  return sleutels;
}

const Tijden DAG = {{"fajr", "06:45"}, {"sunrise", "08:40"}, {"dhuhr", "12:35"},
                    {"asr", "15:42"},  {"maghrib", "16:30"}, {"isha", "18:15"}};

// The texts as the user must see them, written out here on purpose rather than
// taken from the code under test.
const std::map<std::string, std::array<std::string, 2>> VOOR_TEKSTEN = {
    {"fajr",
     {"De engelen zijn aanwezig bij Fajr — sta op!",
      "Twee rakaten Fajr zijn beter dan de wereld en alles erin."}},
    {"dhuhr",
     {"Pauzeer even en herinner je Wie jou heeft geschapen.",
      "Een moment van dhikr is meer waard dan goud."}},
    {"asr",
     {"Wie Asr mist verliest als degene die alles verliest.",
      "Haast je — de engelen zijn aanwezig bij Asr."}},
    {"maghrib",
     {"De zon gaat onder — bid Maghrib voordat de avond begint.",
      "Begin je avond met de herinnering aan Allah."}},
    {"isha",
     {"Wie Isha in gemeenschap bidt heeft de halve nacht gebeden.",
      "Sluit je dag af met de herinnering aan Allah."}},
};
const std::map<std::string, std::string> NU_TEKSTEN = {
    {"fajr", "Allahu Akbar! Fajr is begonnen. As-salatu khayrun min an-naum."},
    {"dhuhr", "Allahu Akbar! Dhuhr is begonnen. Leg alles neer en bid."},
    {"asr", "Allahu Akbar! Asr is begonnen. Haast je naar het gebed."},
    {"maghrib", "Allahu Akbar! Maghrib is begonnen. De avond behoort aan Allah."},
    {"isha", "Allahu Akbar! Isha is begonnen. Sluit je dag af met gebed."},
};

struct Verstuurd {
  Moment wanneer;
  std::string titel, bericht;
  bool operator==(const Verstuurd&) const = default;
};

std::string klok_tekst(const Moment& m) {
  hh_mm_ss<microseconds> t{m - floor<days>(m)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", static_cast<int>(t.hours().count()),
                static_cast<int>(t.minutes().count()), static_cast<int>(t.seconds().count()),
                static_cast<int>(t.subseconds().count()));
  return datum_tekst(datum_van(m)) + " " + buf;
}

std::ostream& operator<<(std::ostream& os, const Verstuurd& v) {
  return os << "[" << klok_tekst(v.wanneer) << "] " << v.titel << " | " << v.bericht;
}

// Clock, schedule, settings, sent keys and GUI poster under the test's control;
// everything is put back afterwards.
class Herinneringen : public ::testing::Test {
 protected:
  void SetUp() override {
    oude_cfg_ = cfg_kopie();
    cfg_bewerk([](Json& c) { c = Json{{"jummah", ""}, {"notify_min", 15}}; });
    zet_klok([this] { return nu_; });
    notif_verstuurd_leeg();
    tijden_publiceer(DAG, DONDERDAG);
  }
  void TearDown() override {
    zet_klok({});
    zet_gui_poster({});
    notif_verstuurd_leeg();
    tijden_publiceer({});
    cfg_bewerk([this](Json& c) { c = oude_cfg_; });
  }

  Zender zender() {
    return [this](const std::string& t, const std::string& b) { verstuurd_.push_back({nu_, t, b}); };
  }
  Kiezer kiezer() {
    return [this](std::size_t n) {
      EXPECT_EQ(n, 2u);
      return keuze_;
    };
  }
  // A direct call of the sending step at `nu` with the given schedule and setting.
  std::vector<Verstuurd> stap(Moment nu, const Tijden& tijden, const Json& notify_min = 15) {
    nu_ = nu;
    verstuurd_.clear();
    verstuur_herinneringen(nu, datum_van(nu), tijden, notify_min, zender(), kiezer());
    return verstuurd_;
  }
  HerinneringThread thread(Datum laatste) { return HerinneringThread{laatste, zender(), kiezer()}; }

  Moment nu_{};
  std::size_t keuze_ = 0;
  std::vector<Verstuurd> verstuurd_;
  Json oude_cfg_;
};

}  // namespace

TEST_F(Herinneringen, MinutesInTheAdvanceTitle) {
  const Moment asr = om(DONDERDAG, 15, 42);
  struct Geval {
    double over;  // seconds left
    std::optional<std::string> titel;
  };
  const Geval gevallen[] = {
      {890, "Asr over 15 min (15:42)"},  {900, "Asr over 16 min (15:42)"},
      {120, "Asr over 3 min (15:42)"},   {119.5, "Asr over 2 min (15:42)"},
      {60, "Asr over 2 min (15:42)"},    {59, "Asr over 1 min (15:42)"},
      {0.5, "Asr over 1 min (15:42)"},   {0.000001, "Asr over 1 min (15:42)"},
      {300, "Asr over 6 min (15:42)"},   {299, "Asr over 5 min (15:42)"},
      {900.000001, std::nullopt},        {3600, std::nullopt},
  };
  for (const auto& g : gevallen) {
    notif_verstuurd_leeg();
    auto nu = asr - duration_cast<microseconds>(duration<double>(g.over));
    auto v = stap(nu, {{"asr", "15:42"}});
    if (!g.titel) {
      EXPECT_TRUE(v.empty()) << g.over;
      continue;
    }
    ASSERT_EQ(v.size(), 1u) << g.over;
    EXPECT_EQ(v[0].titel, *g.titel) << g.over;
    EXPECT_EQ(v[0].bericht, VOOR_TEKSTEN.at("asr")[0]);
    EXPECT_EQ(verstuurde_sleutels(), std::set<std::string>{"2026-12-17_asr_voor"});
  }
}

TEST_F(Herinneringen, AtTimeWindowIsTheMinuteFromTheTimeOn) {
  const Moment asr = om(DONDERDAG, 15, 42);
  struct Geval {
    Moment nu;
    bool nu_herinnering;
  };
  const Geval gevallen[] = {
      {asr - microseconds(1), false},  // still the advance window
      {asr, true},
      {asr + seconds(30), true},
      {asr + seconds(59) + microseconds(999999), true},
      {asr + seconds(60), false},
      {asr + minutes(5), false},
  };
  for (const auto& g : gevallen) {
    notif_verstuurd_leeg();
    auto v = stap(g.nu, {{"asr", "15:42"}});
    // a pass that first sees the key in the at-time window sends only that one
    const auto sleutels = verstuurde_sleutels();
    if (g.nu_herinnering) {
      ASSERT_EQ(v.size(), 1u) << klok_tekst(g.nu);
      EXPECT_EQ(v[0].titel, "Tijd voor Asr! — 15:42");
      EXPECT_EQ(v[0].bericht, NU_TEKSTEN.at("asr"));
      EXPECT_EQ(sleutels, std::set<std::string>{"2026-12-17_asr_nu"});
    } else {
      for (const auto& x : v) EXPECT_EQ(x.titel.find("Tijd voor"), std::string::npos) << x;
      EXPECT_EQ(sleutels.count("2026-12-17_asr_nu"), 0u);
    }
  }
}

// Passes every 30 seconds through a whole Friday with the Friday prayer set:
// each prayer gets its advance reminder in the first pass with 15 minutes or
// less to go and its at-time reminder in the first pass from its time on; no
// reminder comes twice; sunrise and jummah get none.
TEST_F(Herinneringen, AWholeDayOfPasses) {
  cfg_ruw("jummah", "13:30");
  tijden_publiceer(DAG, VRIJDAG);
  keuze_ = 1;
  nu_ = om(VRIJDAG, 0, 0, 10);
  auto t = thread(VRIJDAG);
  for (; nu_ < om(ZATERDAG, 0, 0); nu_ += seconds(30)) {
    herinnering_pass(t);
  }

  auto v = [](int u, int m, int s, std::string key, std::string titel) {
    bool voor = titel.find(" over ") != std::string::npos;
    return Verstuurd{om(VRIJDAG, u, m, s), titel,
                     voor ? VOOR_TEKSTEN.at(key)[1] : NU_TEKSTEN.at(key)};
  };
  const std::vector<Verstuurd> verwacht = {
      v(6, 30, 10, "fajr", "Fajr over 15 min (06:45)"),
      v(6, 45, 10, "fajr", "Tijd voor Fajr! — 06:45"),
      v(12, 20, 10, "dhuhr", "Dhuhr over 15 min (12:35)"),
      v(12, 35, 10, "dhuhr", "Tijd voor Dhuhr! — 12:35"),
      v(15, 27, 10, "asr", "Asr over 15 min (15:42)"),
      v(15, 42, 10, "asr", "Tijd voor Asr! — 15:42"),
      v(16, 15, 10, "maghrib", "Maghrib over 15 min (16:30)"),
      v(16, 30, 10, "maghrib", "Tijd voor Maghrib! — 16:30"),
      v(18, 0, 10, "isha", "Isha over 15 min (18:15)"),
      v(18, 15, 10, "isha", "Tijd voor Isha! — 18:15"),
  };
  EXPECT_EQ(verstuurd_, verwacht);
  std::set<std::string> sleutels;
  for (const char* k : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
    sleutels.insert(std::string("2026-12-18_") + k + "_voor");
    sleutels.insert(std::string("2026-12-18_") + k + "_nu");
  }
  EXPECT_EQ(verstuurde_sleutels(), sleutels);
}

TEST_F(Herinneringen, TheChosenTextIsTheRandomChoice) {
  for (std::size_t i : {0u, 1u}) {
    keuze_ = i;
    for (const auto& [key, teksten] : VOOR_TEKSTEN) {
      notif_verstuurd_leeg();
      Tijden t = {{key, "12:00"}};
      auto v = stap(om(DONDERDAG, 11, 50), t);
      ASSERT_EQ(v.size(), 1u) << key;
      EXPECT_EQ(v[0].bericht, teksten[i]) << key;
    }
  }
}

TEST_F(Herinneringen, DefaultChooserIsUniformOverTheTexts) {
  auto kies = willekeurige_kiezer();
  int tel[2] = {0, 0};
  for (int i = 0; i < 4000; ++i) {
    std::size_t k = kies(2);
    ASSERT_LT(k, 2u);
    ++tel[k];
  }
  // 4000 fair draws: more than 10 standard deviations from these bounds
  EXPECT_GT(tel[0], 1650);
  EXPECT_GT(tel[1], 1650);
  EXPECT_EQ(kies(1), 0u);
}

TEST_F(Herinneringen, NotifyMinZeroOrLessSendsOnlyAtTimeReminders) {
  for (const Json& waarde : {Json(0), Json(-5), Json(0.0), Json(-std::numeric_limits<double>::infinity())}) {
    notif_verstuurd_leeg();
    EXPECT_TRUE(stap(om(DONDERDAG, 15, 41, 59), {{"asr", "15:42"}}, waarde).empty()) << waarde.dump();
    auto v = stap(om(DONDERDAG, 15, 42), {{"asr", "15:42"}}, waarde);
    ASSERT_EQ(v.size(), 1u) << waarde.dump();
    EXPECT_EQ(v[0].titel, "Tijd voor Asr! — 15:42");
  }
}

TEST_F(Herinneringen, NotifyMinOfEveryType) {
  struct Geval {
    Json waarde;
    double over;  // seconds left before asr
    bool verstuurd;
  };
  const Geval gevallen[] = {
      {5, 299, true},
      {5, 301, false},
      {2.5, 149, true},  // a fraction counts as it is
      {2.5, 151, false},
      {"30", 890, true},  // a text: the default 15
      {"30", 1000, false},
      {nullptr, 890, true},
      {nullptr, 901, false},
      {true, 890, true},
      {true, 901, false},
      {Json::array({30}), 901, false},
      {Json::object({{"min", 30}}), 890, true},
      {std::nan(""), 890, true},
      {std::nan(""), 901, false},
      {std::numeric_limits<double>::infinity(), 20000, true},
      {60, 3599, true},
  };
  const Moment asr = om(DONDERDAG, 15, 42);
  for (const auto& g : gevallen) {
    notif_verstuurd_leeg();
    auto v = stap(asr - duration_cast<microseconds>(duration<double>(g.over)), {{"asr", "15:42"}},
                  g.waarde);
    EXPECT_EQ(v.size(), g.verstuurd ? 1u : 0u) << g.waarde.dump() << " " << g.over;
  }
}

TEST_F(Herinneringen, NotifyMinIsReadAfreshInEveryPassAndMayBeMissing) {
  tijden_publiceer({{"asr", "15:42"}});
  auto t = thread(DONDERDAG);
  nu_ = om(DONDERDAG, 15, 22);  // 20 minutes to go
  herinnering_pass(t);
  EXPECT_TRUE(verstuurd_.empty());
  cfg_ruw("notify_min", 25);
  herinnering_pass(t);
  ASSERT_EQ(verstuurd_.size(), 1u);
  EXPECT_EQ(verstuurd_[0].titel, "Asr over 21 min (15:42)");

  cfg_bewerk([](Json& c) { c.erase("notify_min"); });
  notif_verstuurd_leeg();
  verstuurd_.clear();
  herinnering_pass(t);
  EXPECT_TRUE(verstuurd_.empty());  // the default 15: not yet
  cfg_ruw("notify_min", "veel");
  nu_ = om(DONDERDAG, 15, 30);
  herinnering_pass(t);
  ASSERT_EQ(verstuurd_.size(), 1u);
  EXPECT_EQ(verstuurd_[0].titel, "Asr over 13 min (15:42)");
}

TEST_F(Herinneringen, NotifyMinCoveringSeveralPrayersSendsThemTogether) {
  auto v = stap(om(DONDERDAG, 12, 0), DAG, 300);
  std::vector<std::string> titels;
  for (const auto& x : v) titels.push_back(x.titel);
  EXPECT_EQ(titels, (std::vector<std::string>{"Dhuhr over 36 min (12:35)", "Asr over 223 min (15:42)",
                                              "Maghrib over 271 min (16:30)"}));
  EXPECT_TRUE(stap(om(DONDERDAG, 12, 0, 30), DAG, 300).empty());  // once each
}

TEST_F(Herinneringen, IshaAfterMidnightIsTakenOnTheCurrentDate) {
  const Tijden t = {{"maghrib", "22:10"}, {"isha", "00:15"}};
  // in the evening before it nothing comes for it
  for (Moment nu = om(DONDERDAG, 22, 30); nu < om(VRIJDAG, 0, 0); nu += seconds(30)) {
    for (const auto& x : stap(nu, t)) ADD_FAILURE() << x;
  }
  // early in the day it is due like any other time
  auto v = stap(om(DONDERDAG, 0, 0, 10), t);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].titel, "Isha over 15 min (00:15)");
  EXPECT_EQ(verstuurde_sleutels(), std::set<std::string>{"2026-12-17_isha_voor"});
}

TEST_F(Herinneringen, SunriseJummahInvalidTextsAndUnknownKeysGetNothing) {
  const Tijden t = {{"sunrise", "08:40"}, {"jummah", "08:40"}, {"dhuhr", "8.40"},
                    {"asr", "08:4O"},     {"extra", "08:40"},  {"fajr", "08:40"}};
  cfg_ruw("jummah", "08:40");
  for (Moment nu = om(VRIJDAG, 8, 20); nu < om(VRIJDAG, 8, 50); nu += seconds(30)) stap(nu, t);
  std::set<std::string> verwacht = {"2026-12-18_fajr_voor", "2026-12-18_fajr_nu"};
  EXPECT_EQ(verstuurde_sleutels(), verwacht);
}

TEST_F(Herinneringen, AReminderIsSentAgainOnlyAfterItsKeyIsDropped) {
  const Tijden t = {{"asr", "15:42"}};
  EXPECT_EQ(stap(om(DONDERDAG, 15, 30), t).size(), 1u);
  EXPECT_TRUE(stap(om(DONDERDAG, 15, 35), t).empty());
  notif_verstuurd_leeg();  // as the settings' save does
  auto v = stap(om(DONDERDAG, 15, 36), t);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].titel, "Asr over 7 min (15:42)");
}

// The pass never fetches: at a new date it forgets the sent keys and sends
// from the schedule in force, which the day's schedule replaces when it can.
TEST_F(Herinneringen, DateChangeForgetsSentKeysAndSendsFromTheScheduleInForce) {
  auto t = thread(DONDERDAG);
  nu_ = om(DONDERDAG, 18, 15, 10);
  herinnering_pass(t);
  EXPECT_EQ(verstuurde_sleutels(), std::set<std::string>{"2026-12-17_isha_nu"});

  nu_ = om(VRIJDAG, 0, 0, 5);
  herinnering_pass(t);
  EXPECT_TRUE(verstuurde_sleutels().empty());
  EXPECT_EQ(t.laatste_datum, VRIJDAG);
  EXPECT_EQ(*tijden_nu(), DAG);

  const Tijden vrijdag = {{"fajr", "06:46"}, {"dhuhr", "12:36"}};
  tijden_publiceer(vrijdag, VRIJDAG);
  nu_ = om(VRIJDAG, 6, 31);
  herinnering_pass(t);
  ASSERT_EQ(verstuurd_.size(), 2u);
  EXPECT_EQ(verstuurd_.back().titel, "Fajr over 16 min (06:46)");
}

TEST_F(Herinneringen, DaylightSavingNightCountsRealMinutes) {
  tervalo::test::MetTijdzone tz("Europe/Amsterdam");
  // 2026-03-29: 02:00 becomes 03:00. At 01:55 wall clock, 03:05 is 10 real minutes away.
  const Datum lente{year{2026}, month{3}, day{29}};
  auto v = stap(om(lente, 1, 55), {{"fajr", "03:05"}});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].titel, "Fajr over 11 min (03:05)");
}
