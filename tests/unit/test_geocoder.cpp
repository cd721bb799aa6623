// The place-name geocoder against the local stand-in over HTTPS: query, header, answer
// shapes and faults, and the built-in gazetteer where the exchange fails or finds
// nothing. Cases that must show what the answer alone gives ask for a name the
// gazetteer does not know.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build_config.h"
#include "plaatsen/plaatsen.h"
#include "ophalen/geocoder.h"
#include "standin.h"

using namespace tervalo;
using tervalo::test::Standin;
using Json = nlohmann::ordered_json;
using Paar = std::optional<std::pair<double, double>>;

namespace {

constexpr const char* ONBEKEND = "Xyzzyplaats";  // a name the gazetteer does not know

// Where the gazetteer puts a place.
Paar uit_gazetteer(const char* naam) {
  // Expected places are looked up and not written out, so most tests do not depend on the
  // gazetteer's figures. Two empty results also compare equal, which is why the fallback test
  // first asserts that Goes is found.
  const auto p = zoek_plaats(naam);
  if (!p) return std::nullopt;
  return std::make_pair(p->lat, p->lng);
}

// Prints how long its scope took when it ends. The duration is only reported, not checked, so a
// time-out that grows shows in the output without failing a test.
class Stopwatch {
 public:
  explicit Stopwatch(std::string wat) : wat_(std::move(wat)) {}
  ~Stopwatch() {
    std::printf("[ duration ] %s: %.2f s\n", wat_.c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
  }

 private:
  std::string wat_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class Geocoder : public ::testing::Test {
 protected:
  void SetUp() override { zet_geocoder({s.base_url(), s.ca_path().string(), 2}); }
  void TearDown() override { zet_geocoder({}); }
  Standin s;
};

}  // namespace

TEST_F(Geocoder, QueryTexts) {
  // The city goes out as UTF-8 in form encoding: a space becomes +, so a typed + has to become
  // %2B. Escaping & and = keeps a city text such as "a&format=xml" from adding a parameter of its
  // own.
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"Tilburg", "q=Tilburg&format=json&limit=1"},
      {"Den Haag", "q=Den+Haag&format=json&limit=1"},
      {"São Paulo", "q=S%C3%A3o+Paulo&format=json&limit=1"},
      {"é", "q=%C3%A9&format=json&limit=1"},
      {"'s-Hertogenbosch, Nederland", "q=%27s-Hertogenbosch%2C+Nederland&format=json&limit=1"},
      {"a&format=xml", "q=a%26format%3Dxml&format=json&limit=1"},
      {"Tromsø ~1+1", "q=Troms%C3%B8+~1%2B1&format=json&limit=1"},
  };
  for (const auto& [stad, query] : gevallen) {
    // Cleared for each city, so the size check below proves exactly one request per lookup. The
    // coordinates do not matter here.
    s.clear_requests();
    zoek_stad_coordinaten(stad);
    auto r = s.requests();
    ASSERT_EQ(r.size(), 1u) << stad;
    EXPECT_EQ(r[0].method, "GET");
    EXPECT_EQ(r[0].path, "/search");
    EXPECT_EQ(r[0].query, query);
  }
}

TEST_F(Geocoder, UserAgentAndNoOtherHeaderOfItsOwn) {
  zoek_stad_coordinaten("Tilburg");
  auto r = s.requests("/search");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].header_count("User-Agent"), 1u);
  EXPECT_EQ(r[0].header("User-Agent"), "tervalo-widget/1.0");
  // Besides it only what Qt sends of its own accord.
  for (const auto& [naam, waarde] : r[0].headers)
    EXPECT_TRUE(naam == "Host" || naam == "Connection" || naam == "Accept-Encoding" ||
                naam == "Accept-Language" || naam == "User-Agent")
        << naam << ": " << waarde;
  // The loop above only rules out unexpected headers and would also pass with none, so the
  // presence of Host is checked separately.
  EXPECT_TRUE(r[0].header("Host"));
}

TEST_F(Geocoder, DefaultAnswers) {
  // A pair is latitude first, then longitude, with west negative as in Reykjavík's -21.9426.
  EXPECT_EQ(zoek_stad_coordinaten("Tilburg"), Paar({51.5555, 5.0913}));
  EXPECT_EQ(zoek_stad_coordinaten("tilburg"), Paar({51.5555, 5.0913}));
  EXPECT_EQ(zoek_stad_coordinaten("Reykjavík"), Paar({64.1466, -21.9426}));
  EXPECT_EQ(zoek_stad_coordinaten("Nergenshuizen"), std::nullopt);
  // Nominatim's answer wins over the gazetteer's (51.55551, 5.0913).
  EXPECT_NE(uit_gazetteer("Tilburg"), Paar({51.5555, 5.0913}));
  // The stand-in knows no Goes: the gazetteer does.
  EXPECT_EQ(s.requests("/search").size(), 4u);
  // The request count going from four to five shows that the service is asked first, even for a
  // place that the gazetteer ends up supplying.
  EXPECT_EQ(zoek_stad_coordinaten("Goes"), uit_gazetteer("Goes"));
  EXPECT_EQ(s.requests("/search").size(), 5u);
}

struct AntwoordGeval {
  const char* naam;
  Json regel;
  Paar verwacht;
};

TEST_F(Geocoder, AnswerShapes) {
  // In nlohmann's brace lists, pairs that start with a string form an object, so the cases need
  // another level of braces for the array around it.
  auto antwoord = [](const Json& a) { return Json{{"json", a}}; };
  // The body decides and not the HTTP status: a 500 with good coordinates counts. Only the first
  // element is read, so a bad first one fails even when a good one follows. NaN and Infinity are
  // sent as raw bodies because the JSON library would write such numbers as null.
  const std::vector<AntwoordGeval> gevallen = {
      {"texts, second element ignored",
       antwoord({{{"lat", "51.5"}, {"lon", "5.09"}}, {{"lat", "1"}, {"lon", "2"}}}), Paar({51.5, 5.09})},
      {"JSON numbers", antwoord({{{"lat", 51.5}, {"lon", -5}}}), Paar({51.5, -5.0})},
      {"negative and exponent texts", antwoord({{{"lat", "-33.9"}, {"lon", "1.5e1"}}}),
       Paar({-33.9, 15.0})},
      {"other members pass", antwoord({{{"display_name", "X"}, {"lon", "5"}, {"lat", "6"}}}),
       Paar({6.0, 5.0})},
      {"HTTP error status with a good body",
       {{"status", 500}, {"json", {{{"lat", "51.5"}, {"lon", "5.09"}}}}}, Paar({51.5, 5.09})},
      {"surrounding white space allowed", antwoord({{{"lat", " 51.5 "}, {"lon", "\t5\n"}}}),
       Paar({51.5, 5.0})},
      {"leading plus allowed", antwoord({{{"lat", "+51.5"}, {"lon", "5"}}}), Paar({51.5, 5.0})},
      {"empty array", antwoord(Json::array()), std::nullopt},
      {"an error object", antwoord({{"error", "Unable to geocode"}}), std::nullopt},
      {"lat missing", antwoord({{{"lon", "5.09"}}}), std::nullopt},
      {"lon missing", antwoord({{{"lat", "51.5"}}}), std::nullopt},
      {"lat null", antwoord({{{"lat", nullptr}, {"lon", "5.09"}}}), std::nullopt},
      {"lat true", antwoord({{{"lat", true}, {"lon", "5.09"}}}), std::nullopt},
      {"lat a list", antwoord({{{"lat", {51.5}}, {"lon", "5.09"}}}), std::nullopt},
      {"lat not a number", antwoord({{{"lat", "abc"}, {"lon", "5.09"}}}), std::nullopt},
      {"lon partly a number", antwoord({{{"lat", "51.5"}, {"lon", "5.09abc"}}}), std::nullopt},
      {"decimal comma", antwoord({{{"lat", "51,5"}, {"lon", "5.09"}}}), std::nullopt},
      {"two numbers", antwoord({{{"lat", "51.5 5"}, {"lon", "5.09"}}}), std::nullopt},
      {"empty text", antwoord({{{"lat", ""}, {"lon", "5.09"}}}), std::nullopt},
      {"blank text", antwoord({{{"lat", "  "}, {"lon", "5.09"}}}), std::nullopt},
      {"nan text", antwoord({{{"lat", "nan"}, {"lon", "5.09"}}}), std::nullopt},
      {"inf text", antwoord({{{"lat", "51.5"}, {"lon", "-inf"}}}), std::nullopt},
      {"hexadecimal", antwoord({{{"lat", "0x10"}, {"lon", "5"}}}), std::nullopt},
      {"double sign", antwoord({{{"lat", "+-5"}, {"lon", "5"}}}), std::nullopt},
      {"NaN number", {{"body", R"([{"lat": NaN, "lon": 5}])"}}, std::nullopt},
      {"Infinity number", {{"body", R"([{"lat": 5, "lon": Infinity}])"}}, std::nullopt},
      {"first element not an object", antwoord({"51.5,5.09", {{"lat", "1"}, {"lon", "2"}}}),
       std::nullopt},
      {"first element null", antwoord({nullptr}), std::nullopt},
      {"body not JSON", {{"body", "<html>Too many requests</html>"}}, std::nullopt},
      {"body empty", {{"body", ""}}, std::nullopt},
  };
  for (const auto& g : gevallen) {
    // Replaces the previous case's rule. With a name unknown to the gazetteer, an empty result can
    // only mean that the answer was refused.
    s.set_rule("search", g.regel);
    EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), g.verwacht) << g.naam;
  }
}

// An answer that cannot be read, or none, gives the gazetteer's place; the
// request itself is made as always.
TEST_F(Geocoder, FallsBackToTheGazetteer) {
  const auto goes = uit_gazetteer("Goes");
  ASSERT_TRUE(goes);
  EXPECT_NEAR(goes->first, 51.5042, 1e-3);
  EXPECT_NEAR(goes->second, 3.8889, 1e-3);
  const std::vector<std::pair<const char*, Json>> gevallen = {
      {"empty array", {{"json", Json::array()}}},
      {"an error object", {{"json", {{"error", "Unable to geocode"}}}}},
      {"lat not a number", {{"json", {{{"lat", "abc"}, {"lon", "5"}}}}}},
      {"body not JSON", {{"status", 429}, {"body", "<html>Too many requests</html>"}}},
      {"body empty", {{"body", ""}}},
  };
  for (const auto& [naam, regel] : gevallen) {
    s.clear_requests();
    s.set_rule("search", regel);
    // The service receives the full text, while the gazetteer finds the same place as for plain
    // "Goes" despite the added province.
    EXPECT_EQ(zoek_stad_coordinaten("Goes, Zeeland"), goes) << naam;
    auto r = s.requests("/search");
    ASSERT_EQ(r.size(), 1u) << naam;
    EXPECT_EQ(r[0].query, "q=Goes%2C+Zeeland&format=json&limit=1") << naam;
    EXPECT_EQ(r[0].header("User-Agent"), "tervalo-widget/1.0") << naam;
  }
  // Case and accents, as typed.
  s.set_rule("search", {{"json", Json::array()}});
  // The empty array set above forces both lookups into the gazetteer, where "malmö" matches Malmo
  // and "Köln" matches Cologne.
  EXPECT_EQ(zoek_stad_coordinaten("malmö"), uit_gazetteer("Malmo"));
  EXPECT_EQ(zoek_stad_coordinaten("Köln"), uit_gazetteer("Cologne"));
}

TEST_F(Geocoder, RedirectIsFollowed) {
  // The target is another path that answers for Breda. The typed name is "x", so Breda's
  // coordinates can only come from following the redirect.
  s.set_rule("search", {{"redirect", "/direct/search?q=Breda&format=json&limit=1"}});
  EXPECT_EQ(zoek_stad_coordinaten("x"), Paar({51.5719, 4.7683}));
  auto r = s.requests("/direct/search");
  ASSERT_EQ(r.size(), 1u);
  // The header has to be sent again on the second request, not just the first.
  EXPECT_EQ(r[0].header("User-Agent"), "tervalo-widget/1.0");
}

// ---- faults -------------------------------------------------------------------------

TEST_F(Geocoder, RefusedConnection) {
  // Nothing listens on this port, so the attempt ends in a refusal and not in the 2 s time-out.
  zet_geocoder({"https://127.0.0.1:" + std::to_string(tervalo::test::closed_port()),
                s.ca_path().string(), 2});
  Stopwatch w("refused connection");
  // No network: the city search still finds the place.
  const auto goes = zoek_stad_coordinaten("Goes");
  ASSERT_TRUE(goes);
  EXPECT_NEAR(goes->first, 51.5042, 1e-3);
  EXPECT_NEAR(goes->second, 3.8889, 1e-3);
  EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), std::nullopt);
}

TEST_F(Geocoder, UntrustedCertificate) {
  Standin ander;
  zet_geocoder({s.base_url(), ander.ca_path().string(), 2});
  EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), std::nullopt);
  EXPECT_EQ(zoek_stad_coordinaten("Goes"), uit_gazetteer("Goes"));
  zet_geocoder({s.base_url(), "", 2});
  EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), std::nullopt);
  // The TLS handshake fails before any HTTP is sent, so the city name never reaches a server whose
  // certificate does not verify.
  EXPECT_TRUE(s.requests().empty());
}

TEST_F(Geocoder, ServerThatNeverAnswers) {
  zet_geocoder({s.base_url(), s.ca_path().string(), 1});
  s.set_rule("search", {{"hang", true}});
  {
    // Two lookups run in this scope and each waits out its own time-out, so about 2 s should be
    // printed.
    Stopwatch w("server that never answers, 1 s time-out");
    EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), std::nullopt);
    EXPECT_EQ(zoek_stad_coordinaten("Goes"), uit_gazetteer("Goes"));
  }
  // Both requests did arrive, so the failures come from the missing answer and not from the
  // connection.
  EXPECT_EQ(s.requests("/search").size(), 2u);
}

TEST_F(Geocoder, AnswerLaterThanTheTimeout) {
  zet_geocoder({s.base_url(), s.ca_path().string(), 1});
  // The delay has to stay longer than the 1 s time-out, or the case no longer tests a late answer.
  s.set_rule("search", {{"delay", 3}});
  Stopwatch w("answer after 3 s, 1 s time-out");
  EXPECT_EQ(zoek_stad_coordinaten(ONBEKEND), std::nullopt);
}

// A plain TEST, because the fixture would already have replaced the address. It relies on earlier
// tests having put the defaults back.
TEST(GeocoderAdres, DefaultsToTheBuildSettings) {
  auto standaard_adres = [] {
    auto a = geocoder();
    EXPECT_EQ(a.basis, build::GEOCODER_URL);
    EXPECT_EQ(a.extra_ca, build::EXTRA_CA);
    EXPECT_EQ(a.timeout_s, 8);
  };
  // Checked before and after the change, which shows that an empty argument restores all three
  // fields, including the 8 s time-out.
  standaard_adres();
  zet_geocoder({"https://elders.example", "", 2});
  EXPECT_EQ(geocoder().basis, "https://elders.example");
  EXPECT_EQ(geocoder().timeout_s, 2);
  zet_geocoder({});
  standaard_adres();
}
