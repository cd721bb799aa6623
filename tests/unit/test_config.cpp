// The configuration file: defaults, loading, the saved layout byte
// for byte, atomic saves that fail cleanly, and the typed readers.
#include "cfg_hulp.h"
#include "toestand/config.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "toestand/state.h"
#include "kern/json_text.h"
#include "tempdir.h"

using namespace tervalo;

namespace {

// The text a save of untouched defaults must give: two spaces of indent, the settings in this
// order, and no line feed after the closing brace. met() derives the other expected texts from it,
// so a changed default also has to be changed in the old lines passed to met().
const std::string DEFAULT_TEKST =
    "{\n"
    "  \"stad\": \"Tilburg\",\n"
    "  \"lat\": 51.5555,\n"
    "  \"lng\": 5.0913,\n"
    "  \"methode\": \"zarvo\",\n"
    "  \"moskee\": \"\",\n"
    "  \"moskee_naam\": \"\",\n"
    "  \"jummah\": \"\",\n"
    "  \"notify_min\": 15,\n"
    "  \"fajr_angle\": 9,\n"
    "  \"isha_angle\": 12,\n"
    "  \"positie_x\": -1,\n"
    "  \"positie_y\": -1,\n"
    "  \"autostart\": true\n"
    "}";

// The saved text with one default line replaced (key and value as written).
std::string met(const std::string& regel_oud, const std::string& regel_nieuw, std::string t = DEFAULT_TEKST) {
  auto p = t.find(regel_oud);
  // Only the first match is replaced, and the search text may be any part of the file, even
  // several lines. Throwing when nothing matches keeps a test from going on with an unchanged
  // text. Passing one result as t of the next call stacks replacements.
  if (p == std::string::npos) throw std::logic_error("no line " + regel_oud);
  t.replace(p, regel_oud.size(), regel_nieuw);
  return t;
}

// Every test gets its own program directory and leaves cfg and BASE_DIR as it found them.
class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    bewaard_ = cfg_kopie();
    zet_base_dir(dir_.pad());
  }
  void TearDown() override {
    zet_base_dir({});
    cfg_bewerk([&](Json& c) { c = bewaard_; });
  }
  std::filesystem::path bestand() const { return dir_ / "config.json"; }
  // Loads the file as the program does, then saves it again; gives the new text.
  std::string laad_en_bewaar(const std::string& inhoud) {
    // The text passes through cfg on its way: written to disk, parsed into memory, printed from
    // memory. What comes back therefore tests reader and writer together, and cfg still holds the
    // loaded values afterwards for a test to inspect.
    testhulp::schrijf(bestand(), inhoud);
    laad_config();
    sla_config_op();
    return testhulp::lees(bestand());
  }

  testhulp::TempDir dir_;
  Json bewaard_;
};

TEST_F(Config, DefaultsAreTheThirteenSettingsInOrder) {
  EXPECT_EQ(DEFAULT_CONFIG().size(), 13u);
  // Comparing the printed text also checks the order, which a comparison of sizes would not. The
  // two kind checks matter because a whole 9 prints as 9 and a fraction 9.0 as 9.0, so a default
  // of the wrong kind would change the saved file.
  EXPECT_EQ(schrijf_json(DEFAULT_CONFIG()), DEFAULT_TEKST);
  EXPECT_TRUE(DEFAULT_CONFIG()["lat"].is_number_float());
  EXPECT_TRUE(DEFAULT_CONFIG()["fajr_angle"].is_number_integer());
}

TEST_F(Config, NoFileGivesDefaultsAndWritesNothing) {
  // A stray key is put in memory first, so the defaults seen below must come from laad_config
  // replacing the whole record, not from a cfg that happened to hold them already.
  cfg_bewerk([](Json& c) { c = Json::object({{"rommel", 1}}); });
  laad_config();
  EXPECT_EQ(cfg_kopie(), DEFAULT_CONFIG());
  EXPECT_EQ(schrijf_json(cfg_kopie()), DEFAULT_TEKST);
  EXPECT_FALSE(std::filesystem::exists(bestand()));
  EXPECT_TRUE(testhulp::namen(dir_.pad()).empty());
}

TEST_F(Config, SaveOfDefaultsWritesThePartsExample) {
  laad_config();
  sla_config_op();
  EXPECT_EQ(testhulp::lees(bestand()), DEFAULT_TEKST);
  EXPECT_EQ(testhulp::namen(dir_.pad()), std::vector<std::string>{"config.json"});
}

TEST_F(Config, OneKeyFileMergesIntoDefaults) {
  EXPECT_EQ(laad_en_bewaar("{\"notify_min\": 5}"), met("\"notify_min\": 15", "\"notify_min\": 5"));
  EXPECT_EQ(cfg_kopie()["notify_min"], 5);
}

TEST_F(Config, ExtraKeysBeforeKnownOnesComeAfterTheThirteen) {
  // Known keys take their value from the file but keep their default place, so stad stays first
  // although the file names it last. Unknown keys follow in the order of the file, zzz before aaa,
  // and are not sorted. Nested values are spread over lines, except an empty list, which stays [].
  const std::string uit = laad_en_bewaar(
      "{\"zzz\": [1, {\"a\": []}], \"autostart\": false, \"aaa\": \"x\", \"stad\": \"Breda\"}");
  std::string verwacht = met("\"stad\": \"Tilburg\"", "\"stad\": \"Breda\"");
  verwacht = met("  \"autostart\": true\n}",
                 "  \"autostart\": false,\n"
                 "  \"zzz\": [\n    1,\n    {\n      \"a\": []\n    }\n  ],\n"
                 "  \"aaa\": \"x\"\n}",
                 verwacht);
  EXPECT_EQ(uit, verwacht);
}

TEST_F(Config, LatGivenAsTextStaysText) {
  const std::string t = met("\"lat\": 51.5555", "\"lat\": \"51,5\"");
  EXPECT_EQ(laad_en_bewaar(t), t);
  EXPECT_EQ(cfg_kopie()["lat"], "51,5");
  sla_config_op();
  EXPECT_EQ(testhulp::lees(bestand()), t);
}

TEST_F(Config, WholeAndFractionStayDistinct) {
  // The kind of number follows the file, not the default: fajr_angle is whole by default yet keeps
  // 9.0, and lat is a fraction by default yet stays 52 without a point.
  std::string t = met("\"fajr_angle\": 9", "\"fajr_angle\": 9.0");
  t = met("\"isha_angle\": 12", "\"isha_angle\": 12", t);
  t = met("\"lat\": 51.5555", "\"lat\": 52", t);
  EXPECT_EQ(laad_en_bewaar(t), t);
}

// Files in the saved layout read back and write out byte for byte.
TEST_F(Config, SavedLayoutRoundTripsByteForByte) {
  // Each text is already in the form the writer chooses, so any difference is a loss. Among the
  // fractions, 1e15 is written out as 1000000000000000.0 while 1e+16 gets an exponent, and an
  // exponent has at least two digits, as in 1e-05. Whole numbers too large for 64 bits keep all
  // their digits, and NaN and Infinity are accepted as values.
  const std::vector<std::string> corpus = {
      DEFAULT_TEKST,
      met("\"stad\": \"Tilburg\"", "\"stad\": \"\xC3\x89\xC3\xA9n 's-Hertogenbosch \xC3\xBC\xC3\xB1\xC3\xAF \xD8\xA7\xD9\x84\xD9\x85\xD8\xAF\xD9\x8A\xD9\x86\xD8\xA9 \xF0\x9F\x95\x8C\""),
      met("\"stad\": \"Tilburg\"", "\"stad\": \"tab\\there \\\"q\\\" back\\\\slash \\u0001\\u001f \x7f\""),
      met("\"lat\": 51.5555", "\"lat\": 1e-05", met("\"lng\": 5.0913", "\"lng\": 1e+16")),
      met("\"lat\": 51.5555", "\"lat\": 0.1", met("\"lng\": 5.0913", "\"lng\": -0.0")),
      met("\"lat\": 51.5555", "\"lat\": NaN", met("\"lng\": 5.0913", "\"lng\": Infinity")),
      met("\"lat\": 51.5555", "\"lat\": -Infinity", met("\"lng\": 5.0913", "\"lng\": 1.5e+300")),
      met("\"lat\": 51.5555", "\"lat\": 5e-324", met("\"lng\": 5.0913", "\"lng\": 1000000000000000.0")),
      met("\"positie_x\": -1", "\"positie_x\": 9223372036854775807",
          met("\"positie_y\": -1", "\"positie_y\": 18446744073709551615")),
      met("\"notify_min\": 15", "\"notify_min\": 123456789012345678901234567890",
          met("\"positie_y\": -1", "\"positie_y\": -9223372036854775808")),
      met("\"autostart\": true", "\"autostart\": null", met("\"moskee\": \"\"", "\"moskee\": false")),
      met("  \"autostart\": true\n}",
          "  \"autostart\": true,\n"
          "  \"leeg_a\": [],\n"
          "  \"leeg_o\": {},\n"
          "  \"genest\": {\n"
          "    \"a\": [\n      1,\n      [\n        2.5,\n        {}\n      ],\n      \"\xC3\xA9\"\n    ],\n"
          "    \"b\": {\n      \"c\": null\n    }\n"
          "  },\n"
          "  \"\xC3\xA9\xC3\xA9n\": true\n}"),
  };
  for (const auto& t : corpus) EXPECT_EQ(laad_en_bewaar(t), t) << t;
}

// Hand-edited positions beyond 64 bits are still positions: far out, at the
// nearest end of the range, so the window goes to the screen's edge.
TEST_F(Config, PositionsBeyond64BitsReadAsTheNearestEnd) {
  constexpr long long MAX = std::numeric_limits<long long>::max();
  constexpr long long MIN = std::numeric_limits<long long>::min();
  // 9223372036854775808 is one more than the largest signed 64-bit value and reads as that largest
  // value; one below the smallest reads as the smallest. NaN, Infinity and a number in quotes are
  // no usable position, so they give -1, the fallback passed below.
  const struct {
    const char* tekst;
    long long positie;
  } gevallen[] = {
      {"5000", 5000},
      {"9223372036854775807", MAX},
      {"9223372036854775808", MAX},
      {"18446744073709551616", MAX},
      {"100000000000000000000000", MAX},
      {"1e30", MAX},
      {"-9223372036854775809", MIN},
      {"-100000000000000000000000", MIN},
      {"NaN", -1},
      {"Infinity", -1},
      {"\"5000\"", -1},
  };
  for (const auto& g : gevallen) {
    testhulp::schrijf(bestand(), met("\"positie_x\": -1", std::string("\"positie_x\": ") + g.tekst));
    laad_config();
    EXPECT_EQ(cfg_geheel(cfg_kopie(), "positie_x", -1), g.positie) << g.tekst;
  }
}

// Files in another layout come out in the saved layout with the same values.
TEST_F(Config, OtherLayoutsAreRewrittenInTheSavedLayout) {
  // Duplicate keys (last value, first place), compact spacing, \u escapes, 1E5.
  const std::string in =
      "{\"x\":1,\"stad\":\"a\",\"lat\":1E5,\"x\":{\"b\":[ ]},\"stad\":\"\\u00e9\\ud83d\\udd4c\\/\","
      "\"lng\":0.000010,\"notify_min\":-0}";
  std::string verwacht = met("\"stad\": \"Tilburg\"", "\"stad\": \"\xC3\xA9\xF0\x9F\x95\x8C/\"");
  // Numbers keep their kind while their spelling is normalised: 1E5 was written with an exponent,
  // so it is a fraction and prints as 100000.0; 0.000010 prints as 1e-05; -0 has neither point nor
  // exponent, so it is whole and prints as 0.
  verwacht = met("\"lat\": 51.5555", "\"lat\": 100000.0", verwacht);
  verwacht = met("\"lng\": 5.0913", "\"lng\": 1e-05", verwacht);
  verwacht = met("\"notify_min\": 15", "\"notify_min\": 0", verwacht);
  verwacht = met("  \"autostart\": true\n}", "  \"autostart\": true,\n  \"x\": {\n    \"b\": []\n  }\n}", verwacht);
  EXPECT_EQ(laad_en_bewaar(in), verwacht);
}

TEST_F(Config, BrokenFilesLeaveTheDefaults) {
  // Several of these have a readable notify_min of 5 before the fault, and even that must not
  // reach cfg: a file counts whole or not at all. The explicit length 19 keeps the final NUL,
  // since a string built from the bare literal would end before it. NaN is accepted as a value
  // inside an object but not as the top level, and the spelling nan is refused.
  const std::vector<std::string> kapot = {
      "",
      "{",
      "{\"notify_min\": 5,}",
      "{\"notify_min\": 5",
      "{\"notify_min\" 5}",
      "{notify_min: 5}",
      "\xEF\xBB\xBF{\"notify_min\": 5}",         // byte-order mark
      "{\"notify_min\": 5, \"stad\": \"\xFF\"}",  // invalid UTF-8
      "{\"notify_min\": 5} {}",                   // text after the value
      "{\"notify_min\": 5} x",
      std::string("{\"notify_min\": 5}\n\0", 19),  // a NUL byte after the value
      "{\"notify_min\": nan}",
      "{\"stad\": \"\\ud800\", \"notify_min\": 5}",  // lone surrogate
      "{\"stad\": \"a\nb\", \"notify_min\": 5}",      // raw line feed in a text
      "[{\"notify_min\": 5}]",                       // top level not an object
      "[]",
      "\"notify_min\"",
      "5",
      "5.5",
      "NaN",
      "true",
      "false",
      "null",
  };
  for (const auto& t : kapot) {
    // cfg is dirtied again for each text, because the previous round left the defaults there and a
    // load that did nothing would otherwise pass.
    cfg_bewerk([](Json& c) { c = Json::object({{"rommel", 1}}); });
    testhulp::schrijf(bestand(), t);
    laad_config();
    EXPECT_EQ(schrijf_json(cfg_kopie()), DEFAULT_TEKST) << "[" << t << "]";
    EXPECT_EQ(testhulp::lees(bestand()), t) << "the faulty file stays untouched";
  }
}

TEST_F(Config, UnreadableConfigPathsLeaveTheDefaults) {
  // config.json is a directory
  std::filesystem::create_directory(bestand());
  laad_config();
  EXPECT_EQ(cfg_kopie(), DEFAULT_CONFIG());
  std::filesystem::remove(bestand());
  // config.json is a dangling symlink
  std::filesystem::create_symlink(dir_ / "nergens.json", bestand());
  laad_config();
  EXPECT_EQ(cfg_kopie(), DEFAULT_CONFIG());
  // laad_config_uit on a path below a file
  testhulp::schrijf(dir_ / "gewoon", "x");
  EXPECT_EQ(laad_config_uit(dir_ / "gewoon" / "config.json"), DEFAULT_CONFIG());
}

// ---- failed saves ----------------------------------------------------------------

TEST_F(Config, SaveOverADirectoryThrowsAndChangesNothing) {
  std::filesystem::create_directory(bestand());
  // The file inside makes the directory non-empty, so a plain rename could not replace it. The
  // listing at the end shows that the failed save left no temporary file behind either.
  testhulp::schrijf(bestand() / "binnen", "oud");
  laad_config();
  EXPECT_THROW(sla_config_op(), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory(bestand()));
  EXPECT_EQ(testhulp::lees(bestand() / "binnen"), "oud");
  EXPECT_EQ(testhulp::namen(dir_.pad()), std::vector<std::string>{"config.json"});
}

TEST_F(Config, SaveIntoAMissingDirectoryThrowsAndCreatesNothing) {
  zet_base_dir(dir_ / "bestaat_niet");
  laad_config();
  try {
    sla_config_op();
    // FAIL leaves the test function by returning, so the catch below does not see it.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
  // In this place a save does not make the base directory, unlike the XDG place tested further
  // down, where missing folders are created.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bestaat_niet"));
}

TEST_F(Config, SaveBelowAFileThrows) {
  testhulp::schrijf(dir_ / "gewoon", "oud");
  EXPECT_THROW(schrijf_config(dir_ / "gewoon" / "config.json", DEFAULT_CONFIG()), std::runtime_error);
  EXPECT_EQ(testhulp::lees(dir_ / "gewoon"), "oud");
}

// A full disk, root-proof: the file-size limit makes the write of the temporary
// file fail (EFBIG) part-way, as ENOSPC would.
TEST_F(Config, SaveThatCannotWriteEverythingKeepsTheOldFile) {
  const std::string oud = met("\"notify_min\": 15", "\"notify_min\": 7");
  testhulp::schrijf(bestand(), oud);
  laad_config();
  // This one value makes the text longer than 1000 bytes, the limit set below. cfg_ruw changes
  // memory only, which is why the file still equals oud after the failed save.
  cfg_ruw("stad", std::string(5000, 'x'));

  struct rlimit bewaard {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &bewaard), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
  // write returns EFBIG instead, and the save can report that.
  auto oude_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit klein = bewaard;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  klein.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &klein), 0);
  // The message is kept and checked later, because the limit holds for every file the process
  // writes, possibly the test output too. Limit and handler are put back before the result is
  // checked. An empty fout, when nothing was thrown, fails the search below.
  std::string fout;
  try {
    sla_config_op();
  } catch (const std::runtime_error& e) {
    fout = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &bewaard);
  signal(SIGXFSZ, oude_handler);

  EXPECT_NE(fout.find("File too large"), std::string::npos) << fout;
  EXPECT_EQ(testhulp::lees(bestand()), oud);
  EXPECT_EQ(testhulp::namen(dir_.pad()), std::vector<std::string>{"config.json"});
  // With room again the same save succeeds.
  sla_config_op();
  EXPECT_EQ(testhulp::lees(bestand()), met("\"stad\": \"Tilburg\"", "\"stad\": \"" + std::string(5000, 'x') + "\"",
                                     oud));
}

TEST_F(Config, SaveIntoAReadOnlyDirectoryThrows) {
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  testhulp::schrijf(bestand(), "oud");
  // Without the write bit on the directory no new file can be made in it, though config.json
  // itself stays readable. EXPECT_THROW does not stop the test when it fails, so the permissions
  // are restored in both cases.
  std::filesystem::permissions(dir_.pad(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_THROW(sla_config_op(), std::runtime_error);
  std::filesystem::permissions(dir_.pad(), std::filesystem::perms::owner_all);
  EXPECT_EQ(testhulp::lees(bestand()), "oud");
}

// A change whose write fails is taken back in memory too, so that the next
// write of anything (a drag, a reset) does not put it on disk after all.
TEST_F(Config, ChangeThatCannotBeWrittenIsTakenBack) {
  const std::string oud = met("\"stad\": \"Tilburg\"", "\"stad\": \"Breda\"");
  testhulp::schrijf(bestand(), oud);
  laad_config();
  // extra exists in memory but not on disk, so voor differs from the file. Taking a change back
  // must restore this exact record; reloading the file instead would lose extra.
  cfg_ruw("extra", Json::array({1, "twee"}));
  const Json voor = cfg_kopie();

  zet_base_dir(dir_ / "bestaat_niet");
  EXPECT_THROW(wijzig_instellingen([](Wijziging& w) {
                 w.zet(instelling::STAD, "Utrecht");
                 w.zet(instelling::LAT, 52.09);
               }),
               std::runtime_error);
  EXPECT_EQ(cfg_kopie(), voor);
  // A change that fails by itself half-way is taken back as well, and so is
  // one with a number outside its declared range.
  zet_base_dir(dir_.pad());
  EXPECT_THROW(wijzig_instellingen([](Wijziging& w) {
                 w.zet(instelling::STAD, "Utrecht");
                 throw std::runtime_error("half");
               }),
               std::runtime_error);
  EXPECT_EQ(cfg_kopie(), voor);
  EXPECT_THROW(wijzig_instellingen([](Wijziging& w) {
                 w.zet(instelling::STAD, "Utrecht");
                 w.zet(instelling::LNG, 180.5);
               }),
               BuitenBereik);
  EXPECT_EQ(cfg_kopie(), voor);
  EXPECT_EQ(testhulp::lees(bestand()), oud);

  // A change that succeeds writes the whole record, so extra reaches the disk here for the first
  // time. stad still being Breda shows that none of the three Utrecht attempts was left in memory.
  wijzig_instellingen([](Wijziging& w) { w.zet(instelling::POSITIE_X, 5); });
  EXPECT_EQ(testhulp::lees(bestand()),
            met("\"positie_x\": -1,\n  \"positie_y\": -1,\n  \"autostart\": true\n}",
                "\"positie_x\": 5,\n  \"positie_y\": -1,\n  \"autostart\": true,\n  \"extra\": [\n    1,\n    \"twee\"\n  ]\n}",
                oud));
  EXPECT_EQ(cfg_kopie()["positie_x"], Json(5));
}

// ---- what a save leaves behind ------------------------------------------------------

TEST_F(Config, SaveKeepsTheModeOfTheFileItReplaces) {
  testhulp::schrijf(bestand(), "{}");
  std::filesystem::permissions(bestand(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  laad_config();
  sla_config_op();
  EXPECT_EQ(std::filesystem::status(bestand()).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(Config, NewFileGetsTheDefaultModeForNewFiles) {
  // New files normally ask for 0666, and 0666 without the bits of 027 is 0640. A temporary file
  // made with mkstemp starts as 0600, so its mode has to be set to pass here. umask belongs to the
  // whole process and is therefore restored directly after the save.
  const mode_t oud = umask(027);
  laad_config();
  sla_config_op();
  umask(oud);
  struct stat st {};
  ASSERT_EQ(stat(bestand().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Config, SaveThroughASymlinkReplacesItsTarget) {
  std::filesystem::create_directory(dir_ / "echt");
  testhulp::schrijf(dir_ / "echt" / "c.json", "{}");
  // A rename onto bestand() itself would put a regular file in place of the link and leave c.json
  // at {}. The save has to resolve the link first and replace the file it points to.
  std::filesystem::create_symlink(dir_ / "echt" / "c.json", bestand());
  laad_config();
  sla_config_op();
  EXPECT_TRUE(std::filesystem::is_symlink(bestand()));
  EXPECT_EQ(testhulp::lees(dir_ / "echt" / "c.json"), DEFAULT_TEKST);
}

namespace {

// Gives `pad` the modification time of `seconden` ago.
void maak_oud(const std::filesystem::path& pad, int seconden) {
  const auto t = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(seconden);
  std::filesystem::last_write_time(pad, t);
}

}  // namespace

// Saves killed midway leave their temporary files behind; the next save clears
// exactly those: regular files named "." + name + "." + six of [A-Za-z0-9],
// untouched for more than a minute.
TEST_F(Config, ASaveClearsTheTemporaryFilesOfKilledSaves) {
  namespace fs = std::filesystem;
  // weg says whether the save must remove the file. Length alone does not decide:
  // ..config.json.AbC12 and .config.jsonxAbC123 have the same 19 characters as .config.json.AbC123
  // but differ from the pattern in the prefix or the dot.
  const struct {
    const char* naam;
    bool weg;
  } gevallen[] = {
      {".config.json.AbC123", true},
      {".config.json.zzzzzz", true},
      {".config.json.000000", true},
      {".config.json.XXXXXX", true},
      {".config.json.AbC12", false},      // five characters
      {".config.json.AbC1234", false},    // seven
      {".config.json.AbC-12", false},     // not mkstemp's alphabet
      {".config.json.AbC_12", false},
      {"config.json.AbC123", false},      // no leading dot
      {".config.jsonxAbC123", false},     // no dot before the six
      {".config.json~.AbC123", false},    // another file's
      {".andere.json.AbC123", false},
      {".config.json.AbC123.bak", false},
      {"..config.json.AbC12", false},
  };
  for (const auto& g : gevallen) {
    testhulp::schrijf(dir_ / g.naam, "{\"rommel\": 1}");
    // Two minutes is well past the age limit, so for these files only the name can decide.
    maak_oud(dir_ / g.naam, 120);
  }
  // Of the right pattern but no regular file: a symlink (its target stays too) and a directory.
  testhulp::schrijf(dir_ / "doel.txt", "blijft");
  fs::create_symlink(dir_ / "doel.txt", dir_ / ".config.json.Link01");
  fs::create_directory(dir_ / ".config.json.Map001");
  testhulp::schrijf(dir_ / ".config.json.Map001" / "binnen", "blijft");

  laad_config();
  sla_config_op();

  for (const auto& g : gevallen) EXPECT_EQ(fs::exists(dir_ / g.naam), !g.weg) << g.naam;
  EXPECT_TRUE(fs::is_symlink(dir_ / ".config.json.Link01"));
  EXPECT_EQ(testhulp::lees(dir_ / "doel.txt"), "blijft");
  EXPECT_EQ(testhulp::lees(dir_ / ".config.json.Map001" / "binnen"), "blijft");
  EXPECT_EQ(testhulp::lees(bestand()), DEFAULT_TEKST);
  // Nothing else came or went: the save's own temporary file is gone too.
  std::set<std::string> verwacht = {"config.json", "doel.txt", ".config.json.Link01", ".config.json.Map001"};
  for (const auto& g : gevallen)
    if (!g.weg) verwacht.insert(g.naam);
  std::set<std::string> er;
  for (const auto& e : fs::directory_iterator(dir_.pad())) er.insert(e.path().filename().string());
  EXPECT_EQ(er, verwacht);
}

// Another instance (another display, the same program directory) writing its
// temporary file right now: a save here leaves it alone, so that that save
// can finish. Once it is over a minute old it is taken for a killed save's.
TEST_F(Config, ATemporaryFileOfAnotherLiveWriterSurvivesASave) {
  const auto ander = dir_ / ".config.json.Ander1";
  testhulp::schrijf(ander, "{\"half");
  // Fifty seconds is under the one-minute limit with ten seconds to spare for a slow run; the 61
  // further on is just over it. The name has the right pattern, so here only the age protects the
  // file.
  maak_oud(ander, 50);
  laad_config();
  sla_config_op();
  EXPECT_EQ(testhulp::lees(ander), "{\"half");
  // The other writer finishes its save: its rename works.
  std::filesystem::rename(ander, bestand());
  EXPECT_EQ(testhulp::lees(bestand()), "{\"half");

  testhulp::schrijf(ander, "{\"half");
  maak_oud(ander, 61);
  sla_config_op();
  EXPECT_FALSE(std::filesystem::exists(ander));
}

TEST_F(Config, SaveWritesWhatIsInMemoryOverAnEditedFile) {
  laad_config();
  // The file changes after loading, and the save does not read it again: notify_min goes back to
  // the 15 in memory, and the edit to 1 is lost.
  testhulp::schrijf(bestand(), "{\"notify_min\": 1}");
  cfg_ruw("positie_x", 10);
  sla_config_op();
  EXPECT_EQ(testhulp::lees(bestand()), met("\"positie_x\": -1", "\"positie_x\": 10"));
}

// ---- typed readers: one table of odd values ---------------------------------------

struct Rij {
  const char* naam;
  Json waarde;
  long long geheel;   // cfg_geheel(.., 42)
  double getal;       // cfg_getal(.., 4.5); NaN means "is NaN"
  const char* tekst;  // cfg_tekst(.., "terug")
  bool aan;           // is_aan / cfg_aan
};

TEST(TypedReaders, OneTableOfOddValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // As a whole number a fraction is cut towards zero, 12.7 to 12 and -12.7 to -12, and a finite
  // value outside 64 bits becomes the nearest end. NaN and the infinities give the fallback 42,
  // though cfg_getal returns them as they are. Types do not convert: the text 15 is no number and
  // the number 15 no text.
  const std::vector<Rij> tabel = {
      {"whole", 15, 15, 15.0, "terug", true},
      {"zero", 0, 0, 0.0, "terug", false},
      {"negative", -1, -1, -1.0, "terug", true},
      {"fraction", 12.7, 12, 12.7, "terug", true},
      {"negative fraction", -12.7, -12, -12.7, "terug", true},
      {"fraction zero", 0.0, 0, 0.0, "terug", false},
      {"minus zero", -0.0, 0, -0.0, "terug", false},
      {"small fraction", 0.5, 0, 0.5, "terug", true},
      {"NaN", nan, 42, nan, "terug", true},
      {"Infinity", inf, 42, inf, "terug", true},
      {"-Infinity", -inf, 42, -inf, "terug", true},
      {"huge double", 1e300, std::numeric_limits<long long>::max(), 1e300, "terug", true},
      {"huge negative double", -1e300, std::numeric_limits<long long>::min(), -1e300, "terug", true},
      {"fraction beyond 64 bits", 1.5e19, std::numeric_limits<long long>::max(), 1.5e19, "terug", true},
      {"2^63 as double", 9223372036854775808.0, std::numeric_limits<long long>::max(), 9223372036854775808.0,
       "terug", true},
      {"-2^63 as double", -9223372036854775808.0, std::numeric_limits<long long>::min(),
       -9223372036854775808.0, "terug", true},
      {"int64 max", std::numeric_limits<std::int64_t>::max(), std::numeric_limits<long long>::max(),
       9223372036854775807.0, "terug", true},
      {"uint64 above int64", std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<long long>::max(),
       18446744073709551615.0, "terug", true},
      {"2^63 as whole number", std::uint64_t{9223372036854775808u}, std::numeric_limits<long long>::max(),
       9223372036854775808.0, "terug", true},
      {"beyond 64 bits", groot_geheel("123456789012345678901234567890"), std::numeric_limits<long long>::max(),
       1.2345678901234568e29, "terug", true},
      {"beyond 64 bits, negative", groot_geheel("-123456789012345678901234567890"),
       std::numeric_limits<long long>::min(), -1.2345678901234568e29, "terug", true},
      {"text", "15", 42, 4.5, "15", true},
      {"empty text", "", 42, 4.5, "", false},
      {"text zero", "0", 42, 4.5, "0", true},
      {"true", true, 42, 4.5, "terug", true},
      {"false", false, 42, 4.5, "terug", false},
      {"null", nullptr, 42, 4.5, "terug", false},
      {"array", Json::array({1}), 42, 4.5, "terug", true},
      {"empty array", Json::array(), 42, 4.5, "terug", false},
      {"object", Json::object({{"a", 1}}), 42, 4.5, "terug", true},
      {"empty object", Json::object(), 42, 4.5, "terug", false},
  };
  for (const auto& r : tabel) {
    Json c = DEFAULT_CONFIG();
    c["v"] = r.waarde;
    EXPECT_EQ(cfg_geheel(c, "v", 42), r.geheel) << r.naam;
    const double g = cfg_getal(c, "v", 4.5);
    if (std::isnan(r.getal))
      EXPECT_TRUE(std::isnan(g)) << r.naam;
    else
      EXPECT_EQ(g, r.getal) << r.naam;
    EXPECT_EQ(cfg_tekst(c, "v", "terug"), r.tekst) << r.naam;
    // Zero, empty text, empty containers, null and false count as off; everything else in the
    // table is on, including NaN and the text 0.
    EXPECT_EQ(is_aan(r.waarde), r.aan) << r.naam;
    // The fallback is the opposite of the expected answer, so a reader that wrongly fell back
    // would be caught.
    EXPECT_EQ(cfg_aan(c, "v", !r.aan), r.aan) << r.naam;
  }
}

TEST(TypedReaders, MissingKeysAndRecordsThatAreNoObject) {
  const Json c = DEFAULT_CONFIG();
  EXPECT_EQ(cfg_geheel(c, "geen", 7), 7);
  EXPECT_EQ(cfg_getal(c, "geen", 7.5), 7.5);
  EXPECT_EQ(cfg_tekst(c, "geen", "x"), "x");
  EXPECT_EQ(cfg_tekst(c, "geen"), "");
  EXPECT_TRUE(cfg_aan(c, "geen", true));
  EXPECT_FALSE(cfg_aan(c, "geen", false));
  // A record that is no object has no keys, so the fallback is returned without an error. The text
  // stad equals the key asked for and still must not match.
  for (const Json& niet_object : {Json(nullptr), Json::array({1, 2}), Json("stad"), Json(3)}) {
    EXPECT_EQ(cfg_geheel(niet_object, "stad", 7), 7);
    EXPECT_EQ(cfg_getal(niet_object, "stad", 7.5), 7.5);
    EXPECT_EQ(cfg_tekst(niet_object, "stad", "x"), "x");
    EXPECT_TRUE(cfg_aan(niet_object, "stad", true));
  }
  // The defaults through the readers.
  EXPECT_EQ(cfg_tekst(c, "stad"), "Tilburg");
  EXPECT_EQ(cfg_getal(c, "lat", 0), 51.5555);
  EXPECT_EQ(cfg_geheel(c, "notify_min", 0), 15);
  EXPECT_EQ(cfg_getal(c, "fajr_angle", 0), 9.0);
  EXPECT_EQ(cfg_geheel(c, "positie_x", 0), -1);
  EXPECT_TRUE(cfg_aan(c, "autostart", false));
  EXPECT_FALSE(cfg_aan(c, "moskee", true));
}

}  // namespace

// ---- the settings of a system-wide install ($XDG_CONFIG_HOME/tervalo) --------------

TEST(XdgInstellingen, FolderFollowsTheXdgRules) {
  struct Geval {
    const char* xdg;
    const char* home;
    const char* verwacht;
  };
  // A null pointer stands for a variable that is not set. tervalo is added to an absolute XDG
  // path, otherwise to .config under an absolute home; with neither, the result is an empty path
  // rather than one relative to the working directory.
  const Geval gevallen[] = {
      {"/x/cfg", "/home/a", "/x/cfg/tervalo"},
      {nullptr, "/home/a", "/home/a/.config/tervalo"},
      {"", "/home/a", "/home/a/.config/tervalo"},         // set but empty: unset
      {"cfg", "/home/a", "/home/a/.config/tervalo"},      // relative: ignored
      {"/x/met spatie", nullptr, "/x/met spatie/tervalo"},
      {nullptr, "relatief", ""},
      {nullptr, nullptr, ""},
  };
  for (const auto& g : gevallen)
    EXPECT_EQ(xdg_instellingen_map(g.xdg, g.home), std::filesystem::path(g.verwacht))
        << (g.xdg ? g.xdg : "(unset)") << " / " << (g.home ? g.home : "(unset)");
}

// The program, in the XDG place, with XDG_CONFIG_HOME and HOME pointed into a
// temporary folder; everything is put back afterwards.
class XdgPlek : public ::testing::Test {
 protected:
  void SetUp() override {
    bewaard_ = cfg_kopie();
    for (const char* naam : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* w = std::getenv(naam);
      // The optional separates a variable that was unset from one set to an empty text, so
      // TearDown can unset the first and restore the second. The text is copied because a later
      // setenv may invalidate getenv's pointer.
      omgeving_.emplace_back(naam, w ? std::optional<std::string>(w) : std::nullopt);
    }
    zet_base_dir({});
    zet_instellingen_plek(InstellingenPlek::xdg);
  }
  void TearDown() override {
    zet_instellingen_plek(InstellingenPlek::programma_map);
    for (const auto& [naam, w] : omgeving_) {
      if (w) ::setenv(naam.c_str(), w->c_str(), 1);
      else ::unsetenv(naam.c_str());
    }
    cfg_bewerk([&](Json& c) { c = bewaard_; });
  }
  static mode_t modus(const std::filesystem::path& p) {
    struct stat st {};
    // A missing path gives 0, which differs from the modes expected below, so the expectation
    // fails.
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }

  testhulp::TempDir dir_;
  Json bewaard_;
  std::vector<std::pair<std::string, std::optional<std::string>>> omgeving_;
};

TEST_F(XdgPlek, FirstSaveMakesTheMissingFoldersForTheUserAlone) {
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (dir_ / "thuis").c_str(), 1);
  std::filesystem::create_directory(dir_ / "thuis");
  const auto map = dir_ / "thuis" / ".config" / "tervalo";
  EXPECT_EQ(BASE_DIR(), map);
  EXPECT_EQ(CONFIG_FILE(), map / "config.json");

  laad_config();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "thuis" / ".config"));  // loading makes nothing
  wijzig_instellingen([](Wijziging& w) { w.zet(instelling::STAD, "Breda"); });
  EXPECT_EQ(testhulp::lees(map / "config.json"), met("\"stad\": \"Tilburg\"", "\"stad\": \"Breda\""));
  EXPECT_EQ(modus(dir_ / "thuis" / ".config"), 0700u);
  EXPECT_EQ(modus(map), 0700u);
  EXPECT_EQ(testhulp::namen(map), std::vector<std::string>{"config.json"});

  // XDG_CONFIG_HOME wins; an existing folder keeps its mode.
  std::filesystem::create_directory(dir_ / "cfg");
  ::chmod((dir_ / "cfg").c_str(), 0755);
  ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
  // The save goes to the new folder without a new call to zet_instellingen_plek, so the place is
  // worked out again from the environment. The record comes from memory, hence the same text in
  // both files.
  sla_config_op();
  EXPECT_EQ(modus(dir_ / "cfg"), 0755u);
  EXPECT_EQ(modus(dir_ / "cfg" / "tervalo"), 0700u);
  EXPECT_EQ(testhulp::lees(dir_ / "cfg" / "tervalo" / "config.json"), testhulp::lees(map / "config.json"));

  // Read back from there, as the next start does.
  cfg_bewerk([](Json& c) { c = Json::object(); });
  laad_config();
  EXPECT_EQ(cfg_kopie()["stad"], "Breda");
}

TEST_F(XdgPlek, AFolderThatCannotBeMadeIsReportedByTheSave) {
  testhulp::schrijf(dir_ / "bestand", "oud");
  ::setenv("XDG_CONFIG_HOME", (dir_ / "bestand").c_str(), 1);
  laad_config();
  EXPECT_THROW(sla_config_op(), std::runtime_error);
  EXPECT_EQ(testhulp::lees(dir_ / "bestand"), "oud");
}
