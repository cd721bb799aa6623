// The prayer-times client against the local stand-in service over HTTPS: query texts and
// order, answer shapes, and faults that must give the empty result.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cfg_hulp.h"
#include "toestand/state.h"
#include "build_config.h"
#include "kern/json_text.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "kern/gebeden.h"
#include "klok_hulp.h"
#include "standin.h"
#include "tempdir.h"

using namespace tervalo;
using tervalo::test::Standin;
using namespace std::chrono;

namespace {

// Takes plain numbers so that the table rows stay short. The year may have fewer than four digits,
// as in d(987, 12, 31), which the date padding case relies on.
Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

// The baseline that most cases start from. It has no angles and no moskee, so a custom or mawaqit
// case built on it shows what happens when those settings are absent.
Json standaard() { return Json{{"methode", "zarvo"}, {"lat", 51.5555}, {"lng", 5.0913}}; }

// Works on its own copy of basis, so the caller's object stays as it was. A key in extra replaces
// the one in basis, and a null in extra is stored as null. It does not remove the key, so the
// cases for an absent setting use erase instead.
Json met(Json basis, const Json& extra) {
  for (const auto& [k, v] : extra.items()) basis[k] = v;
  return basis;
}

// Measures its own lifetime: the clock starts at construction and the destructor prints the
// seconds, so the object must stay in scope around the calls being timed. It reports only and
// fails no test, however long the calls take.
class Stopwatch {
 public:
  explicit Stopwatch(std::string wat) : wat_(std::move(wat)) {}
  ~Stopwatch() {
    std::printf("[ duration ] %s: %.2f s\n", wat_.c_str(),
                duration<double>(steady_clock::now() - start_).count());
  }

 private:
  std::string wat_;
  // The steady clock does not jump when the system time is set, so the printed duration cannot
  // come out negative.
  steady_clock::time_point start_ = steady_clock::now();
};

class Gebedsdienst : public ::testing::Test {
 protected:
  void SetUp() override { zet_gebedsdienst({s.base_url(), s.ca_path().string(), 2}); }
  // An empty argument brings back the build settings, which the GebedsdienstAdres test checks. cfg
  // becomes an empty object, so no setting leaks into the next test.
  void TearDown() override {
    zet_gebedsdienst({});
    cfg_bewerk([](Json& c) { c = Json::object(); });
  }
  // The raw query of the only salaat request made so far.
  std::string enige_query() {
    auto r = s.requests("/api/v1/salaat");
    // This check does not stop the test, so the next line still has to cope with an empty list.
    // Callers making several requests must call clear_requests in between, or the count is off.
    EXPECT_EQ(r.size(), 1u);
    // The marker text equals no expected query, so the caller's comparison fails as well, and
    // back() is not called on an empty list.
    return r.empty() ? "<geen verzoek>" : r.back().query;
  }
  Standin s;
};

}  // namespace

// ---- value texts ------------------------------------------------------------------

TEST(QueryWaarde, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // An expected nullopt means that the value has no text and its parameter is left out. This
  // differs from the empty text, which stays a value. The number's JSON type decides the spelling:
  // the integer 9 gives "9", the fraction 9.0 gives "9.0". The lowest 64-bit integer is written as
  // a subtraction because its digits alone do not fit a signed literal.
  const std::vector<std::pair<Json, std::optional<std::string>>> gevallen = {
      {"zarvo", "zarvo"},
      {"", ""},
      {"café moskee", "café moskee"},  // unchanged: encoding comes later
      {9, "9"},
      {-12, "-12"},
      {0, "0"},
      {Json(18446744073709551615ull), "18446744073709551615"},
      {Json(-9223372036854775807ll - 1), "-9223372036854775808"},
      {9.0, "9.0"},
      {12.0, "12.0"},
      {18.5, "18.5"},
      {51.5555, "51.5555"},
      {5.0913, "5.0913"},
      {-4.4792, "-4.4792"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {1e-05, "1e-05"},
      {0.0001, "0.0001"},
      {1e16, "1e+16"},
      {123456789.125, "123456789.125"},
      {nan, "NaN"},
      {inf, "Infinity"},
      {-inf, "-Infinity"},
      {nullptr, std::nullopt},
      {true, "true"},
      {false, "false"},
      {Json::array({1, 2.5, "x"}), "[1,2.5,\"x\"]"},
      {Json::object({{"a", 1}}), "{\"a\":1}"},
      {Json(-7), "-7"},
      {Json(18446744073709551615ull), "18446744073709551615"},
      {groot_geheel("123456789012345678901234567890"), "123456789012345678901234567890"},
  };
  // Compares texts, so the NaN row works although NaN never equals itself. The dump names the
  // value in a failure message.
  for (const auto& [v, verwacht] : gevallen) EXPECT_EQ(query_waarde(v), verwacht) << v.dump();
}

// Ties the query text to getal_tekst, so a change to one number writer without the other fails
// here. 0.30000000000000004 needs all 17 digits, since a shorter text would read back as 0.3.
TEST(QueryWaarde, FractionsMatchTheConfigurationWriter) {
  for (double v : {51.5555, 5.0913, 9.0, 0.30000000000000004, 1e22, 2.5e-7, -123.456})
    EXPECT_EQ(query_waarde(Json(v)), getal_tekst(v)) << v;
}

// ---- query texts and order ----------------------------------------------------------

struct QueryGeval {
  const char* naam;
  Json instellingen;
  // nullopt asks without a date, and then no date parameter may appear in the query.
  std::optional<Datum> datum;
  // The complete raw query, still encoded, so the order of the parameters is compared along with
  // their values.
  std::string query;
};

// The order is source, lat, lng, date, and after that either mosque or the two angles. Which extra
// parameters follow depends on the exact text of methode, so "Mawaqit" with a capital sends no
// slug.
TEST_F(Gebedsdienst, QueryTable) {
  // A missing angle is sent as its default, 9 for fajr and 12 for isha, while a null angle is left
  // out. Values become text first and are encoded after that: 1e16 turns into "1e+16" and then
  // "1e%2B16", because a bare plus in a query stands for a space. The é is two bytes in UTF-8,
  // hence %C3%A9.
  const std::vector<QueryGeval> gevallen = {
      {"defaults", standaard(), std::nullopt, "source=zarvo&lat=51.5555&lng=5.0913"},
      {"with a date", standaard(), d(2026, 3, 5),
       "source=zarvo&lat=51.5555&lng=5.0913&date=2026-03-05"},
      {"date padding", standaard(), d(987, 12, 31),
       "source=zarvo&lat=51.5555&lng=5.0913&date=0987-12-31"},
      {"other sources unchanged", met(standaard(), {{"methode", "diyanet"}}), std::nullopt,
       "source=diyanet&lat=51.5555&lng=5.0913"},
      {"mawaqit, empty slug", met(standaard(), {{"methode", "mawaqit"}, {"moskee", ""}}),
       d(2026, 3, 5), "source=mawaqit&lat=51.5555&lng=5.0913&date=2026-03-05"},
      {"mawaqit, no slug setting", met(standaard(), {{"methode", "mawaqit"}}), std::nullopt,
       "source=mawaqit&lat=51.5555&lng=5.0913"},
      {"mawaqit, null slug", met(standaard(), {{"methode", "mawaqit"}, {"moskee", nullptr}}),
       std::nullopt, "source=mawaqit&lat=51.5555&lng=5.0913"},
      {"mawaqit with slug",
       met(standaard(), {{"methode", "mawaqit"}, {"moskee", "al-fadjr-tilburg"}}), std::nullopt,
       "source=mawaqit&lat=51.5555&lng=5.0913&mosque=al-fadjr-tilburg"},
      {"mawaqit with slug and date",
       met(standaard(), {{"methode", "mawaqit"}, {"moskee", "al-fadjr-tilburg"}}), d(2026, 1, 9),
       "source=mawaqit&lat=51.5555&lng=5.0913&date=2026-01-09&mosque=al-fadjr-tilburg"},
      {"slug with space and accent",
       met(standaard(), {{"methode", "mawaqit"}, {"moskee", "café moskee/2"}}), std::nullopt,
       "source=mawaqit&lat=51.5555&lng=5.0913&mosque=caf%C3%A9+moskee%2F2"},
      {"slug only for mawaqit",
       met(standaard(), {{"methode", "zarvo"}, {"moskee", "al-fadjr-tilburg"}}), std::nullopt,
       "source=zarvo&lat=51.5555&lng=5.0913"},
      {"source compared exactly", met(standaard(), {{"methode", "Mawaqit"}, {"moskee", "x"}}),
       std::nullopt, "source=Mawaqit&lat=51.5555&lng=5.0913"},
      {"custom, whole angles",
       met(standaard(), {{"methode", "custom"}, {"fajr_angle", 9}, {"isha_angle", 12}}),
       std::nullopt, "source=custom&lat=51.5555&lng=5.0913&fajr_angle=9&isha_angle=12"},
      {"custom, angles saved with a fraction part",
       met(standaard(), {{"methode", "custom"}, {"fajr_angle", 9.0}, {"isha_angle", 12.0}}),
       std::nullopt, "source=custom&lat=51.5555&lng=5.0913&fajr_angle=9.0&isha_angle=12.0"},
      {"custom, fractional angles and a date",
       met(standaard(), {{"methode", "custom"}, {"fajr_angle", 18.5}, {"isha_angle", 17.25}}),
       d(2026, 6, 21),
       "source=custom&lat=51.5555&lng=5.0913&date=2026-06-21&fajr_angle=18.5&isha_angle=17.25"},
      {"custom, angles missing", met(standaard(), {{"methode", "custom"}}), std::nullopt,
       "source=custom&lat=51.5555&lng=5.0913&fajr_angle=9&isha_angle=12"},
      {"custom, null angle left out",
       met(standaard(), {{"methode", "custom"}, {"fajr_angle", nullptr}, {"isha_angle", 15}}),
       std::nullopt, "source=custom&lat=51.5555&lng=5.0913&isha_angle=15"},
      {"custom, slug not sent",
       met(standaard(), {{"methode", "custom"}, {"moskee", "x"}, {"fajr_angle", 12}}),
       std::nullopt, "source=custom&lat=51.5555&lng=5.0913&fajr_angle=12&isha_angle=12"},
      {"angles only for custom", met(standaard(), {{"fajr_angle", 15}, {"isha_angle", 15}}),
       std::nullopt, "source=zarvo&lat=51.5555&lng=5.0913"},
      {"null latitude left out", met(standaard(), {{"lat", nullptr}}), std::nullopt,
       "source=zarvo&lng=5.0913"},
      {"null source left out", met(standaard(), {{"methode", nullptr}}), std::nullopt,
       "lat=51.5555&lng=5.0913"},
      {"negative numbers", met(standaard(), {{"lat", -33.9249}, {"lng", -70}}), std::nullopt,
       "source=zarvo&lat=-33.9249&lng=-70"},
      {"exponents", met(standaard(), {{"lat", 1e-05}, {"lng", 1e16}}), std::nullopt,
       "source=zarvo&lat=1e-05&lng=1e%2B16"},
      {"negative zero and whole fractions", met(standaard(), {{"lat", -0.0}, {"lng", 5.0}}),
       std::nullopt, "source=zarvo&lat=-0.0&lng=5.0"},
      {"texts unchanged then encoded",
       met(standaard(), {{"methode", "é é"}, {"lat", "51,5"}, {"lng", "+5"}}), std::nullopt,
       "source=%C3%A9+%C3%A9&lat=51%2C5&lng=%2B5"},
      {"other members ignored", met(standaard(), {{"jummah", "13:30"}, {"notify_min", 15}}),
       std::nullopt, "source=zarvo&lat=51.5555&lng=5.0913"},
  };
  for (const auto& g : gevallen) {
    // Without this, enige_query would count the requests of earlier rows and fail from the second
    // row on.
    s.clear_requests();
    fetch_tijden_met(g.instellingen, g.datum);
    EXPECT_EQ(enige_query(), g.query) << g.naam;
  }
}

TEST_F(Gebedsdienst, FetchTijdenReadsCfg) {
  // Assigns a whole new object, so nothing that was in cfg before can reach the query. moskee and
  // notify_min are there to show that they are not sent with the custom source.
  cfg_bewerk([](Json& c) {
    c = Json{{"lat", 52.3728}, {"lng", 4.8936}, {"methode", "custom"}, {"fajr_angle", 18.0},
             {"isha_angle", 17}, {"moskee", "as-salaam-breda"}, {"notify_min", 15}};
  });
  auto tijden = fetch_tijden(d(2026, 12, 17));
  EXPECT_EQ(enige_query(),
            "source=custom&lat=52.3728&lng=4.8936&date=2026-12-17&fajr_angle=18.0&isha_angle=17");
  EXPECT_EQ(tijden.size(), 6u);

  s.clear_requests();
  // Replaces the custom settings completely. If fetch_tijden held on to the earlier ones, the
  // angles would still turn up in the second query.
  cfg_bewerk([](Json& c) { c = Json{{"methode", "zarvo"}, {"lat", 51.5555}, {"lng", 5.0913}}; });
  fetch_tijden();
  EXPECT_EQ(enige_query(), "source=zarvo&lat=51.5555&lng=5.0913");
}

// An absent key differs from a null one here: a null latitude is merely left out of the query, as
// QueryTable shows, but without the key no request is made at all.
TEST_F(Gebedsdienst, MissingSettingMakesNoRequest) {
  for (const char* weg : {"methode", "lat", "lng"}) {
    // A fresh copy in each round, so exactly one of the three settings is missing at a time.
    Json c = standaard();
    c.erase(weg);
    EXPECT_TRUE(fetch_tijden_met(c, d(2026, 3, 5)).empty()) << weg;
  }
  EXPECT_TRUE(fetch_tijden_met(Json::object(), std::nullopt).empty());
  // Settings that are not an object, a list here and null below, must give the empty result
  // without throwing.
  EXPECT_TRUE(fetch_tijden_met(Json::array(), std::nullopt).empty());
  EXPECT_TRUE(fetch_tijden_met(nullptr, std::nullopt).empty());
  cfg_bewerk([](Json& c) { c = Json{{"lat", 51.5}, {"lng", 5.0}}; });
  EXPECT_TRUE(fetch_tijden().empty());
  // Looks at the requests on all paths after all the calls above, so a single stray request from
  // any of them fails the test.
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(Gebedsdienst, SendsNoHeaderOfItsOwn) {
  fetch_tijden_met(standaard(), std::nullopt);
  fetch_moskeen("tilburg");
  fetch_moskee_details("al-fadjr-tilburg");
  auto r = s.requests();
  // Stops here if a call made no request or more than one, as the loop would then check the wrong
  // set.
  ASSERT_EQ(r.size(), 3u);
  for (const auto& q : r) {
    EXPECT_EQ(q.method, "GET");
    // Only what Qt sends of its own accord, its own User-Agent among them.
    for (const auto& [naam, waarde] : q.headers)
      EXPECT_TRUE(naam == "Host" || naam == "Connection" || naam == "Accept-Encoding" ||
                  naam == "Accept-Language" || naam == "User-Agent")
          << q.path << " " << naam << ": " << waarde;
    // The loop above only limits which headers may appear. This line also demands that the
    // User-Agent is present, with this exact value.
    EXPECT_EQ(q.header("User-Agent"), "Mozilla/5.0") << q.path;
  }
}

// ---- the stand-in's default answers ------------------------------------------------------

TEST_F(Gebedsdienst, DefaultAnswerGivesTheSixTimes) {
  auto tijden = fetch_tijden_met(standaard(), d(2026, 3, 20));
  ASSERT_EQ(tijden.size(), 6u);
  // Accepts only two-digit hours from 00 to 23, so "24:00" and "5:07" do not match.
  const std::regex hhmm("^([01][0-9]|2[0-3]):[0-5][0-9]$");
  for (const char* key : VOLGORDE) {
    // Must stop the test when a key is missing, because at() on the next line would throw.
    ASSERT_TRUE(tijden.count(key)) << key;
    EXPECT_TRUE(std::regex_match(tijden.at(key), hhmm)) << key << " " << tijden.at(key);
  }
  // Comparing the texts gives the order in time only because both have the fixed HH:MM form;
  // "5:07" would sort after "12:30".
  EXPECT_LT(tijden.at("fajr"), tijden.at("sunrise"));
  EXPECT_LT(tijden.at("dhuhr"), tijden.at("asr"));
}

// ---- answer shapes: schedule --------------------------------------------------------------

struct TijdenGeval {
  const char* naam;
  Json regel;
  // Empty when the whole answer must be rejected; otherwise exactly the keys that remain.
  Tijden verwacht;
};

// The body decides and the HTTP status does not: a 500 with a good body still gives the times.
// success counts by truth value, so 1, "ja" and a list holding 0 pass, while 0, an empty text, an
// empty list or object, null and a missing member do not. Only the first element of data is read.
TEST_F(Gebedsdienst, ScheduleAnswerShapes) {
  const Json dag = {{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                    {"asr", "14:09"},  {"maghrib", "16:33"}, {"isha", "18:27"}};
  const Tijden alle = {{"fajr", "06:44"}, {"sunrise", "08:44"}, {"dhuhr", "12:39"},
                       {"asr", "14:09"},  {"maghrib", "16:33"}, {"isha", "18:27"}};
  auto antwoord = [](const Json& a) { return Json{{"json", a}}; };
  // A bad time drops only its own key: of the six values in the "not a time text" row just dhuhr
  // "12:30" remains. "5:07" passes and is not padded. Some rows spell out Json::array because a
  // brace list made up of pairs that start with a text would become an object instead.
  const std::vector<TijdenGeval> gevallen = {
      {"all six", antwoord({{"success", true}, {"data", {dag}}}), alle},
      {"some keys, other members ignored",
       antwoord({{"success", true},
                 {"data", {{{"fajr", "05:10"}, {"dhuhr", "13:30"}, {"date", "2026-03-05"}}}}}),
       {{"fajr", "05:10"}, {"dhuhr", "13:30"}}},
      {"HTTP error status with a good body",
       {{"status", 500}, {"json", {{"success", true}, {"data", {dag}}}}}, alle},
      {"HTTP 404 with a good body", {{"status", 404}, {"json", {{"success", true}, {"data", {dag}}}}},
       alle},
      {"further elements ignored",
       antwoord({{"success", true}, {"data", {{{"fajr", "05:00"}}, dag}}}), {{"fajr", "05:00"}}},
      {"success a true value (1)", antwoord({{"success", 1}, {"data", {dag}}}), alle},
      {"success a true value (text)", antwoord({{"success", "ja"}, {"data", {dag}}}), alle},
      {"success a true value (list)", antwoord({{"success", {0}}, {"data", {dag}}}), alle},
      {"member order and extra members",
       antwoord({{"data", {dag}}, {"meta", {{"x", 1}}}, {"success", true}}), alle},
      {"not a time text left out",
       antwoord({{"success", true},
                 {"data",
                  {{{"fajr", 5},
                    {"sunrise", "abc"},
                    {"dhuhr", "12:30"},
                    {"asr", nullptr},
                    {"maghrib", "24:00"},
                    {"isha", {{"t", "20:00"}}}}}}}),
       {{"dhuhr", "12:30"}}},
      {"time text kept as given", antwoord({{"success", true}, {"data", {{{"fajr", "5:07"}}}}}),
       {{"fajr", "5:07"}}},
      {"success false, status 200", antwoord({{"success", false}, {"data", {dag}}}), {}},
      {"success null", antwoord({{"success", nullptr}, {"data", {dag}}}), {}},
      {"success 0", antwoord({{"success", 0}, {"data", {dag}}}), {}},
      {"success empty text", antwoord({{"success", ""}, {"data", {dag}}}), {}},
      {"success empty list", antwoord({{"success", Json::array()}, {"data", {dag}}}), {}},
      {"success empty object", antwoord({{"success", Json::object()}, {"data", {dag}}}), {}},
      {"success missing", antwoord({{"data", {dag}}}), {}},
      {"data empty", antwoord({{"success", true}, {"data", Json::array()}}), {}},
      {"data missing", antwoord({{"success", true}}), {}},
      {"data null", antwoord({{"success", true}, {"data", nullptr}}), {}},
      {"data an object", antwoord({{"success", true}, {"data", dag}}), {}},
      {"data a text", antwoord({{"success", true}, {"data", "06:44"}}), {}},
      {"day not an object", antwoord({{"success", true}, {"data", {"06:44", dag}}}), {}},
      {"day a list",
       antwoord({{"success", true}, {"data", Json::array({Json::array({"fajr", "06:44"})})}}), {}},
      {"day without the six keys",
       antwoord({{"success", true}, {"data", {{{"Fajr", "06:44"}, {"date", "x"}}}}}), {}},
      {"day empty", antwoord({{"success", true}, {"data", {Json::object()}}}), {}},
      {"top level a list", antwoord({{{"success", true}, {"data", {dag}}}}), {}},
      {"top level null", antwoord(nullptr), {}},
      {"body not JSON", {{"body", "<html>502 Bad Gateway</html>"}}, {}},
      {"body empty", {{"body", ""}}, {}},
      {"body JSON with trailing text", {{"body", R"({"success": true, "data": [{"fajr": "05:00"}]} x)"}},
       {}},
  };
  for (const auto& g : gevallen) {
    // Replaces the rule of the row before, so each row stands on its own. The recorded requests
    // pile up, which does no harm as this test does not count them.
    s.set_rule("salaat", g.regel);
    EXPECT_EQ(fetch_tijden_met(standaard(), std::nullopt), g.verwacht) << g.naam;
  }
}

// ---- answer shapes: mosque search -------------------------------------------------------

TEST_F(Gebedsdienst, MosqueSearchDefaultAnswer) {
  auto items = fetch_moskeen("tilburg");
  // Has to stop the test on a wrong count, since the lines below index into the result.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["slug"], "al-fadjr-tilburg");
  EXPECT_EQ(items[1]["slug"], "ar-rahma-tilburg");
  auto r = s.requests("/api/v1/masaajid");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].query, "q=tilburg");
}

TEST_F(Gebedsdienst, MosqueSearchQueryTexts) {
  // The term is form-encoded: a space becomes a plus, and characters such as & and = are escaped
  // so that they cannot split the query. An empty term is still sent, as "q=".
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"Al Fadjr", "q=Al+Fadjr"},
      {"mosquée é", "q=mosqu%C3%A9e+%C3%A9"},
      {"a&b=c+d", "q=a%26b%3Dc%2Bd"},
      {"", "q="},
  };
  for (const auto& [term, query] : gevallen) {
    s.clear_requests();
    fetch_moskeen(term);
    auto r = s.requests("/api/v1/masaajid");
    ASSERT_EQ(r.size(), 1u) << term;
    EXPECT_EQ(r[0].query, query);
  }
  EXPECT_EQ(fetch_moskeen("mosquée").size(), 1u);
}

TEST_F(Gebedsdienst, MosqueSearchAnswerShapes) {
  // The two objects carry different members on purpose, because the search must hand each one on
  // unchanged instead of demanding a fixed set.
  const Json a = {{"slug", "a"}, {"label", "A"}};
  const Json b = {{"slug", "b"}, {"name", "B"}, {"city", "X"}};
  struct Geval {
    const char* naam;
    Json regel;
    std::vector<Json> verwacht;
  };
  // An element that is not an object is skipped and the rest kept in order, so the list 1, a, "x",
  // null, [], b gives a, b. The schedule is stricter: there a first element of the wrong kind
  // empties the result.
  const std::vector<Geval> gevallen = {
      {"items in order", {{"json", {{"success", true}, {"data", {a, b}}}}}, {a, b}},
      {"HTTP error with a good body", {{"status", 503}, {"json", {{"success", true}, {"data", {b, a}}}}},
       {b, a}},
      {"non-object elements left out",
       {{"json", {{"success", true}, {"data", {1, a, "x", nullptr, Json::array(), b}}}}}, {a, b}},
      {"empty data", {{"json", {{"success", true}, {"data", Json::array()}}}}, {}},
      {"no data member", {{"json", {{"success", true}}}}, {}},
      {"data null", {{"json", {{"success", true}, {"data", nullptr}}}}, {}},
      {"data an object", {{"json", {{"success", true}, {"data", a}}}}, {}},
      {"success false", {{"json", {{"success", false}, {"data", {a}}}}}, {}},
      {"success missing", {{"json", {{"data", {a}}}}}, {}},
      {"top level a list", {{"json", Json::array({a, b})}}, {}},
      {"body not JSON", {{"body", "not json"}}, {}},
  };
  for (const auto& g : gevallen) {
    s.set_rule("masaajid", g.regel);
    EXPECT_EQ(fetch_moskeen("x"), g.verwacht) << g.naam;
  }
}

// ---- answer shapes: mosque details ------------------------------------------------------

TEST_F(Gebedsdienst, MosqueDetailsDefaultAnswer) {
  auto m = fetch_moskee_details("as-salaam-breda");
  EXPECT_EQ(m.value("jumua", ""), "13:15");
  auto zonder = fetch_moskee_details("al-hikma-amsterdam");
  // A known mosque without a Friday time still gives an object, so callers must test for jumua
  // before using it.
  EXPECT_TRUE(zonder.is_object());
  EXPECT_FALSE(zonder.contains("jumua"));
  EXPECT_EQ(fetch_moskee_details("onbekend"), Json::object());
}

TEST_F(Gebedsdienst, MosqueDetailsPaths) {
  // In a path a space becomes %20, not the plus used in queries, and a slash inside the slug
  // becomes %2F so that the slug stays one path segment.
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"as-salaam-breda", "/api/v1/masaajid/as-salaam-breda"},
      {"", "/api/v1/masaajid/"},  // an empty slug still makes the request
      {"a b", "/api/v1/masaajid/a%20b"},
      {"café/x+y", "/api/v1/masaajid/caf%C3%A9%2Fx%2By"},
      {"...", "/api/v1/masaajid/..."},
  };
  for (const auto& [slug, pad] : gevallen) {
    s.clear_requests();
    fetch_moskee_details(slug);
    auto r = s.requests();
    ASSERT_EQ(r.size(), 1u) << slug;
    EXPECT_EQ(r[0].path, pad);
    EXPECT_EQ(r[0].query, "");
  }
  // Qt's HTTP client would resolve these to a parent path ("/api/v1" for ".."):
  // never sent as anything but built, they are not sent at all.
  s.clear_requests();
  // Only these two exact slugs are held back; "..." in the table above is an ordinary name and is
  // sent.
  for (const char* slug : {"..", "."}) EXPECT_EQ(fetch_moskee_details(slug), Json::object()) << slug;
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(Gebedsdienst, MosqueDetailsAnswerShapes) {
  const Json m = {{"slug", "x"}, {"jumua", "13:30"}};
  struct Geval {
    const char* naam;
    Json regel;
    Json verwacht;
  };
  // Here data must be an object itself, so the same m wrapped in a list gives the empty object. An
  // empty data object gives the same result as a failure, and a caller cannot tell them apart.
  const std::vector<Geval> gevallen = {
      {"object", {{"json", {{"success", true}, {"data", m}}}}, m},
      {"HTTP error with a good body", {{"status", 500}, {"json", {{"success", true}, {"data", m}}}}, m},
      {"data an array", {{"json", {{"success", true}, {"data", {m}}}}}, Json::object()},
      {"data a text", {{"json", {{"success", true}, {"data", "13:30"}}}}, Json::object()},
      {"data empty object", {{"json", {{"success", true}, {"data", Json::object()}}}}, Json::object()},
      {"data missing", {{"json", {{"success", true}}}}, Json::object()},
      {"success false", {{"json", {{"success", false}, {"data", m}}}}, Json::object()},
      {"success 0", {{"json", {{"success", 0}, {"data", m}}}}, Json::object()},
      {"body not JSON", {{"body", "{"}}, Json::object()},
  };
  for (const auto& g : gevallen) {
    s.set_rule("masaajid_detail", g.regel);
    EXPECT_EQ(fetch_moskee_details("x"), g.verwacht) << g.naam;
  }
}

// ---- faults: every call gives its empty result ------------------------------------------

TEST_F(Gebedsdienst, RedirectIsFollowed) {
  // The redirect target carries its own query, and the client has to follow it to get the six
  // times.
  s.set_rule("salaat", {{"redirect", "/direct/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913"}});
  EXPECT_EQ(fetch_tijden_met(standaard(), std::nullopt).size(), 6u);
  s.set_rule("masaajid", {{"redirect", "/direct/api/v1/masaajid?q=breda"}});
  // The search asks for "x" but the redirect leads to "breda", so the one result comes from the
  // target's query.
  EXPECT_EQ(fetch_moskeen("x").size(), 1u);
}

// Makes one call of each kind against whatever address is set at that moment, so the caller must
// set up the fault first. The printed time covers the three calls together.
void verwacht_leeg(const char* wat) {
  Stopwatch w(wat);
  EXPECT_TRUE(fetch_tijden_met(standaard(), std::nullopt).empty()) << wat;
  EXPECT_TRUE(fetch_moskeen("tilburg").empty()) << wat;
  EXPECT_EQ(fetch_moskee_details("as-salaam-breda"), Json::object()) << wat;
}

TEST_F(Gebedsdienst, RefusedConnection) {
  // The CA file is still the right one, so the closed port is the only thing wrong.
  zet_gebedsdienst({"https://127.0.0.1:" + std::to_string(tervalo::test::closed_port()),
                    s.ca_path().string(), 2});
  verwacht_leeg("refused connection");
}

TEST_F(Gebedsdienst, UntrustedCertificate) {
  Standin ander;
  zet_gebedsdienst({s.base_url(), ander.ca_path().string(), 2});
  verwacht_leeg("certificate of an untrusted CA");
  zet_gebedsdienst({s.base_url(), "", 2});
  verwacht_leeg("system store only");
  // The certificate is checked during the TLS handshake, before any HTTP is sent, so the server
  // must have seen no request in either round.
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(Gebedsdienst, ServerThatNeverAnswers) {
  // Shortens the time-out from 2 seconds to 1, as the three calls wait one after another and each
  // runs its full time.
  zet_gebedsdienst({s.base_url(), s.ca_path().string(), 1});
  s.set_rules({{"salaat", {{"hang", true}}},
               {"masaajid", {{"hang", true}}},
               {"masaajid_detail", {{"hang", true}}}});
  verwacht_leeg("server that never answers, 1 s time-out each");
  // One request per call, so a call that timed out was not tried again.
  EXPECT_EQ(s.requests().size(), 3u);
}

TEST_F(Gebedsdienst, BodyNotJson) {
  // Three kinds of unreadable body: plain text, HTML, and JSON that breaks off halfway.
  s.set_rules({{"salaat", {{"body", "niet json"}}},
               {"masaajid", {{"body", "<html></html>"}}},
               {"masaajid_detail", {{"body", "{\"success\": true, \"data\": "}}}});
  verwacht_leeg("body not JSON");
}

TEST_F(Gebedsdienst, CallsOnSeveralThreadsAtOnce) {
  // Holds the search answers back so that those calls are still under way while the others run.
  s.set_rule("masaajid", {{"delay", 0.3}});
  std::vector<std::thread> draden;
  // Sized before any thread starts. Each thread writes only its own element, so no lock is needed
  // as long as the vector does not grow.
  std::vector<size_t> aantallen(6);
  for (size_t i = 0; i < aantallen.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is shared by
    // reference and outlives the threads through the joins below. With six threads each kind of
    // call runs twice, for example the schedule in threads 0 and 3.
    draden.emplace_back([&, i] {
      if (i % 3 == 0) aantallen[i] = fetch_tijden_met(standaard(), d(2026, 3, 20)).size();
      if (i % 3 == 1) aantallen[i] = fetch_moskeen("tilburg").size();
      if (i % 3 == 2) aantallen[i] = fetch_moskee_details("as-salaam-breda").size();
    });
  }
  // All threads must be joined before the counts are read, and destroying a thread that is still
  // joinable would end the program.
  for (auto& t : draden) t.join();
  for (size_t i = 0; i < aantallen.size(); ++i) EXPECT_GT(aantallen[i], 0u) << i;
}

// Uses no fixture, so the first check depends on earlier tests having put the address back.
TEST(GebedsdienstAdres, DefaultsToTheBuildSettings) {
  auto standaard_adres = [] {
    auto a = gebedsdienst();
    EXPECT_EQ(a.basis, build::SERVICE_URL);
    EXPECT_EQ(a.extra_ca, build::EXTRA_CA);
    EXPECT_EQ(a.timeout_s, 10);
  };
  standaard_adres();
  // This address is only stored and read back; nothing is requested from it.
  zet_gebedsdienst({"https://elders.example", "/tmp/ca.pem", 3});
  EXPECT_EQ(gebedsdienst().basis, "https://elders.example");
  EXPECT_EQ(gebedsdienst().extra_ca, "/tmp/ca.pem");
  EXPECT_EQ(gebedsdienst().timeout_s, 3);
  // Restores the defaults for the tests that follow, as there is no TearDown here to do it.
  zet_gebedsdienst({});
  standaard_adres();
}

// Without a service address every schedule is computed on the device and
// nothing goes out; the mosque search has nothing to ask.
TEST_F(Gebedsdienst, WithoutAServiceNothingGoesOutAndTimesAreComputed) {
  // Computed times are clock times and so depend on the time zone. The object stays in scope for
  // the whole test, which keeps the result independent of the computer's own zone.
  tervalo::test::MetTijdzone tz("Europe/Amsterdam");
  testhulp::TempDir geen_moskeeen;  // the mosques on this computer: none
  // Points the mosque lookup at an empty folder, so mosques present on the computer running the
  // test cannot turn an expected empty result into a full one.
  zet_moskee_mappen({geen_moskeeen.pad()});
  zet_geen_gebedsdienst();
  EXPECT_FALSE(heeft_gebedsdienst());

  const Tijden tijden = fetch_tijden_met(standaard(), d(2026, 6, 21));
  EXPECT_EQ(tijden.size(), 6u);
  for (const char* key : VOLGORDE) EXPECT_TRUE(tijden.count(key)) << key;
  // the same settings through cfg, as the program reads them
  cfg_bewerk([](Json& c) { c = standaard(); });
  // The same settings must give the same times by either route, so the computation does not depend
  // on how the settings arrive.
  EXPECT_EQ(fetch_tijden(d(2026, 6, 21)), tijden);

  struct Geval {
    const char* wat;
    Json instellingen;
  };
  // Cases for which nothing can be computed: a source that needs mosque data which is not there, a
  // source that is not known, and coordinates that are a text, beyond 90 degrees or not a number.
  const Geval leeg[] = {
      {"mawaqit", met(standaard(), {{"methode", "mawaqit"}, {"moskee", "as-salaam-breda"}})},
      {"unknown source", met(standaard(), {{"methode", "onbekend"}})},
      {"text latitude", met(standaard(), {{"lat", "51.5"}})},
      {"latitude out of range", met(standaard(), {{"lat", 91}})},
      {"NaN longitude", met(standaard(), {{"lng", std::numeric_limits<double>::quiet_NaN()}})},
  };
  for (const auto& g : leeg) EXPECT_TRUE(fetch_tijden_met(g.instellingen, d(2026, 6, 21)).empty()) << g.wat;

  EXPECT_TRUE(fetch_moskeen("tilburg").empty());
  EXPECT_EQ(fetch_moskee_details("as-salaam-breda"), Json::object());
  EXPECT_TRUE(s.requests("").empty()) << "a request went out";

  // Setting an address again also ends the state without a service, which the next line checks.
  zet_gebedsdienst({s.base_url(), s.ca_path().string(), 2});
  EXPECT_TRUE(heeft_gebedsdienst());
  // TearDown does not reset the mosque folders, so it has to be done here, or later tests would
  // keep looking in the temporary folder.
  zet_moskee_mappen({});
}
