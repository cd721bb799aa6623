// Mosques on this computer, used by the clients when no service is configured,
// and the `dienst` setting that names a service instead of the build's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cfg_hulp.h"
#include "kern/instellingen.h"
#include "toestand/state.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "tempdir.h"

using namespace tervalo;
using namespace std::chrono;
namespace fs = std::filesystem;

namespace {

Datum d(int j, unsigned m, unsigned dg) { return Datum{year{j}, month{m}, day{dg}}; }

// Sets (or unsets, for nullptr) an environment variable for one scope.
class MetOmgeving {
 public:
  // The old value is copied before the change, because the pointer from getenv may no longer be
  // valid after setenv or unsetenv.
  MetOmgeving(const char* naam, const char* waarde) : naam_(naam) {
    if (const char* oud = std::getenv(naam)) oud_ = oud;
    // The last argument makes setenv replace an existing value; with 0 it would leave that value
    // in place.
    if (waarde) setenv(naam, waarde, 1); else unsetenv(naam);
  }
  // A variable that did not exist before is removed again instead of being left behind as an empty
  // text.
  ~MetOmgeving() {
    if (oud_) setenv(naam_, oud_->c_str(), 1); else unsetenv(naam_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
  const char* naam_;
  std::optional<std::string> oud_;
};

// Writes one mosque as a folder named after its slug, with its details and a timetable. The name
// is pasted into the JSON as it is, so it must hold no quotes or backslashes, and each row must
// end with a line feed.
void schrijf_moskee(const fs::path& map, const std::string& slug, const std::string& naam,
                    const std::string& rijen) {
  fs::create_directories(map / slug);
  testhulp::schrijf(map / slug / "moskee.json",
                    R"({"name": ")" + naam + R"(", "city": "Goes", "jumua": ["13:30", "14:45"], "eigen": [1, 2]})");
  testhulp::schrijf(map / slug / "rooster.csv", "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n" + rijen);
}

// The service, the folders and the settings are shared by the whole process. TearDown puts all
// three back even after a failed ASSERT, so no later test sees them. GoogleTest builds a new
// fixture for each test, so each also gets its own temporary folder.
class ZonderDienst : public ::testing::Test {
 protected:
  void SetUp() override { zet_geen_gebedsdienst(); }
  void TearDown() override {
    zet_gebedsdienst({});
    zet_moskee_mappen({});
    cfg_bewerk([](Json& c) { c = Json::object(); });
  }
  testhulp::TempDir tmp;
};

}  // namespace

TEST(MoskeeMappen, FollowTheDataDirectoriesOfTheDesktop) {
  // A null pointer stands for a variable that is not set, which differs from one set to an empty
  // text.
  struct Geval {
    const char* home;
    const char* data_home;
    const char* data_dirs;
    std::vector<std::string> verwacht;
  };
  // The order is part of the result, as an earlier folder wins when a slug occurs twice. In the
  // second row XDG_DATA_HOME replaces the folder under HOME, and the system folders come from
  // XDG_DATA_DIRS in their given order.
  const Geval gevallen[] = {
      {"/home/a", nullptr, nullptr,
       {"/home/a/.local/share/tervalo/moskeeen", "/usr/local/share/tervalo/moskeeen",
        "/usr/share/tervalo/moskeeen"}},
      {"/home/a", "/data", "/opt/x:/usr/share", {"/data/tervalo/moskeeen", "/opt/x/tervalo/moskeeen",
                                                 "/usr/share/tervalo/moskeeen"}},
      // relative paths are ignored, empty entries skipped
      {"/home/a", "rel", "::rel:/opt/y", {"/home/a/.local/share/tervalo/moskeeen", "/opt/y/tervalo/moskeeen"}},
  };
  for (const auto& g : gevallen) {
    // The three objects live for one round and put the variables back at its end, so no row
    // influences the next.
    MetOmgeving home("HOME", g.home), data_home("XDG_DATA_HOME", g.data_home), dirs("XDG_DATA_DIRS", g.data_dirs);
    std::vector<std::string> mappen;
    for (const auto& m : moskee_mappen()) mappen.push_back(m.string());
    EXPECT_EQ(mappen, g.verwacht) << g.data_home << " " << g.data_dirs;
  }
}

TEST_F(ZonderDienst, MosqueSearchDetailsAndScheduleComeFromTheFolders) {
  const fs::path eigen = tmp / "eigen", systeem = tmp / "systeem";
  schrijf_moskee(eigen, "el-fath-goes", "El-Fath", "17-12-2026;06:40;08:35;12:31;14:09;16:28;18:13\n");
  // the same slug in a later folder: the first wins
  schrijf_moskee(systeem, "el-fath-goes", "Oud", "17-12-2026;05:00;07:00;12:00;14:00;16:00;18:00\n");
  schrijf_moskee(systeem, "ulu-camii", "Ulu Camii", "17-12-2026;06:41;08:36;12:32;14:10;16:29;18:14\n");
  zet_moskee_mappen({eigen, systeem});
  EXPECT_TRUE(heeft_moskee_map());

  // The search finds "El-Fath" without its capitals or hyphen. One result also shows that a slug
  // present in both folders is listed once.
  const auto items = fetch_moskeen("el fath");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].value("slug", ""), "el-fath-goes");
  EXPECT_EQ(items[0].value("name", ""), "El-Fath");
  EXPECT_EQ(items[0].value("city", ""), "Goes");
  EXPECT_EQ(fetch_moskeen("ULU").size(), 1u);
  EXPECT_TRUE(fetch_moskeen("Rotterdam").empty());

  const Json details = fetch_moskee_details("el-fath-goes");
  EXPECT_EQ(details.value("jumua", ""), "13:30");  // the first of the mosque's Friday times, as a text
  EXPECT_EQ(details["eigen"], Json::array({1, 2}));  // other members pass through
  // An unknown slug gives an empty object, not an error.
  EXPECT_EQ(fetch_moskee_details("onbekend"), Json::object());

  // The coordinates are filled in on purpose: the empty results further down show that missing
  // mosque times are not replaced by calculated ones.
  const Json instellingen = {{"methode", "mawaqit"}, {"lat", 51.5}, {"lng", 3.9}, {"moskee", "el-fath-goes"}};
  const Tijden verwacht = {{"fajr", "06:40"}, {"sunrise", "08:35"}, {"dhuhr", "12:31"},
                           {"asr", "14:09"},  {"maghrib", "16:28"}, {"isha", "18:13"}};
  // The times match the row of the first folder, and the Shuruq column comes back under the key
  // "sunrise".
  EXPECT_EQ(fetch_tijden_met(instellingen, d(2026, 12, 17)), verwacht);
  // a date the table does not cover, another mosque, no mosque: nothing
  EXPECT_TRUE(fetch_tijden_met(instellingen, d(2026, 12, 18)).empty());
  Json onbekend = instellingen;
  onbekend["moskee"] = "onbekend";
  EXPECT_TRUE(fetch_tijden_met(onbekend, d(2026, 12, 17)).empty());
  onbekend["moskee"] = "";
  EXPECT_TRUE(fetch_tijden_met(onbekend, d(2026, 12, 17)).empty());
}

TEST_F(ZonderDienst, ATableThatChangesIsReadAgain) {
  const fs::path map = tmp / "moskeeen";
  schrijf_moskee(map, "el-fath-goes", "El-Fath", "17-12-2026;06:40;08:35;12:31;14:09;16:28;18:13\n");
  zet_moskee_mappen({map});
  const Json instellingen = {{"methode", "mawaqit"}, {"lat", 51.5}, {"lng", 3.9}, {"moskee", "el-fath-goes"}};
  // This first request reads the old table, which has no row for 1 January. The later one must see
  // the new file although zet_moskee_mappen is not called again.
  EXPECT_TRUE(fetch_tijden_met(instellingen, d(2027, 1, 1)).empty());

  // next month's table published beside the old one
  testhulp::schrijf(map / "el-fath-goes" / "januari.csv",
                    "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n01-01-2027;06:45;08:40;12:36;14:15;16:35;18:20\n");
  // The second table has another file name, so the lookup is not tied to rooster.csv. If the time
  // is missing, at() throws and the test fails.
  EXPECT_EQ(fetch_tijden_met(instellingen, d(2027, 1, 1)).at("fajr"), "06:45");
  // Two tables in one folder still make one mosque.
  EXPECT_EQ(fetch_moskeen("fath").size(), 1u);
}

TEST_F(ZonderDienst, NoFolderAtAll) {
  // Nothing creates this folder, so a configured path that does not exist counts as having none,
  // and a search in it gives an empty list.
  zet_moskee_mappen({tmp / "bestaat-niet"});
  EXPECT_FALSE(heeft_moskee_map());
  EXPECT_TRUE(fetch_moskeen("fath").empty());
}

TEST(DienstInstelling, OnlyASafeOriginIsTaken) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> gevallen = {
      {"https://gebed.example.org", "https://gebed.example.org"},
      {"https://gebed.example.org/", "https://gebed.example.org"},
      {"https://gebed.example.org:8443", "https://gebed.example.org:8443"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://localhost:8080/", "http://localhost:8080"},
      {"http://[::1]:8080", "http://[::1]:8080"},
      {"https://[2001:db8::1]", "https://[2001:db8::1]"},
      {"http://gebed.example.org", std::nullopt},   // plain text over a network
      {"http://127.0.0.1.example.org", std::nullopt},
      {"http://128.0.0.1", std::nullopt},
      {"ftp://gebed.example.org", std::nullopt},
      {"gebed.example.org", std::nullopt},
      {"https://", std::nullopt},
      {"https://gebed.example.org/api", std::nullopt},  // an origin only
      {"https://gebed.example.org?x=1", std::nullopt},
      {"https://user@gebed.example.org", std::nullopt},
      {"https://gebed.example.org:0", std::nullopt},
      {"https://gebed.example.org:99999", std::nullopt},
      {"https://gebed.example.org:", std::nullopt},
  };
  for (const auto& [waarde, verwacht] : gevallen) {
    std::string reden;
    EXPECT_EQ(dienst_oorsprong(waarde, &reden), verwacht) << waarde;
    // A reason is given exactly when the address is refused. The text is new in each round, so an
    // earlier reason cannot satisfy the check.
    EXPECT_EQ(reden.empty(), verwacht.has_value()) << waarde;
  }
}

TEST(DienstInstelling, TakenFromTheSettingsOrIgnoredWithOneLine) {
  struct Geval {
    Json waarde;
    std::string basis;  // empty: the build's address stays
    bool melding;
  };
  // Both a refused address and a value that is not a text keep the build's address and give one
  // message; an absent setting gives none.
  const Geval gevallen[] = {
      {Json(), "", false},  // absent
      {"https://gebed.example.org", "https://gebed.example.org", false},
      {"http://gebed.example.org", "", true},
      {42, "", true},
  };
  for (const auto& g : gevallen) {
    // Each round first drops the service set by the previous one; otherwise the next line would
    // record that address as the default.
    zet_gebedsdienst({});
    const std::string standaard = gebedsdienst().basis;
    cfg_bewerk([&](Json& c) {
      c = Json::object();
      // The null row leaves the key out altogether instead of storing a null under it.
      if (!g.waarde.is_null()) c[sleutel::DIENST] = g.waarde;
    });
    std::ostringstream fout;
    pas_dienst_instelling_toe(fout);
    EXPECT_EQ(gebedsdienst().basis, g.basis.empty() ? standaard : g.basis) << g.waarde.dump();
    const std::string tekst = fout.str();
    // Counting line feeds checks that a refusal gives exactly one complete line, whatever its
    // wording.
    EXPECT_EQ(std::count(tekst.begin(), tekst.end(), '\n'), g.melding ? 1 : 0) << tekst;
  }
  // This test has no fixture to clean up after it, so the service and the settings are put back
  // here.
  zet_gebedsdienst({});
  cfg_bewerk([](Json& c) { c = Json::object(); });
}
