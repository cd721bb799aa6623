// The mosque timetable reader: files as mosques write them, the errors it
// reports, the search, and rereading.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>

#include "rooster/rooster.h"
#include "rooster/tijdtekst.h"
#include "tempdir.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using tervalo::Datum;
using tervalo::Json;
using tervalo::lees_moskeeen;
using tervalo::MoskeeSet;
using tervalo::Tijden;
using testhulp::schrijf;
using testhulp::TempDir;

namespace {

const std::string JSON = R"({"name": "Moskee Test", "city": "Tilburg", "jumua": "13:30"})";
const std::string KOP = "datum,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
const Datum DAG{year{2026} / January / 5};
const Tijden TIJDEN = {{"fajr", "06:45"},    {"sunrise", "08:40"}, {"dhuhr", "12:40"},
                       {"asr", "14:20"},     {"maghrib", "16:45"}, {"isha", "18:30"}};

// Writes a mosque folder: moskee.json (unless null) and files name -> content.
void moskee(const fs::path& basis, const std::string& slug, const std::vector<std::pair<std::string, std::string>>& bestanden,
            const char* json = JSON.c_str()) {
  fs::create_directories(basis / slug);
  if (json) schrijf(basis / slug / "moskee.json", json);
  for (const auto& [naam, inhoud] : bestanden) schrijf(basis / slug / naam, inhoud);
}

// The day of that date as schedule texts; empty for a date without a row.
Tijden tekst_dag(const tervalo::Moskee& m, const Datum& d) {
  const auto dag = m.dag(d);
  return dag ? tervalo::tijden_van(*dag) : Tijden{};
}

std::vector<std::string> teksten(const MoskeeSet& set, const fs::path& weg) {
  std::vector<std::string> uit;
  std::string voor = weg.string() + "/";
  for (const auto& p : set.problemen) {
    std::string t = p.tekst();
    if (t.rfind(voor, 0) == 0) t = t.substr(voor.size());
    uit.push_back(t);
  }
  return uit;
}

}  // namespace

TEST(Rooster, DatesAndTimesAsTimetablesWriteThem) {
  using tervalo::DatumFout;
  const std::pair<const char*, std::optional<Datum>> datums[] = {
      {"2026-01-05", DAG},          {"5-1-2026", DAG},  {"05-01-2026", DAG}, {"5/1/2026", DAG},
      {" 05/01/2026 ", DAG},        {"2026/01/05", {}}, {"01-05-26", {}},    {"5.1.2026", {}},
      {"5-1/2026", {}},             {"2026-1-5", {}},   {"", {}},            {"maandag 5-1-2026", {}},
  };
  for (const auto& [tekst, verwacht] : datums) {
    Datum d{};
    auto fout = tervalo::lees_datum(tekst, d, tervalo::TABEL_DATUM);
    EXPECT_EQ(fout == DatumFout::geen, verwacht.has_value()) << tekst;
    if (verwacht) {
      EXPECT_EQ(d, *verwacht) << tekst;
    }
  }
  Datum d{};
  EXPECT_EQ(tervalo::lees_datum("31-02-2026", d, tervalo::TABEL_DATUM), DatumFout::bestaat_niet);
  EXPECT_EQ(tervalo::lees_datum("2026-13-01", d, tervalo::TABEL_DATUM), DatumFout::bestaat_niet);

  const std::pair<const char*, int> tijden[] = {
      {"5:52", 352},      {"05:52", 352},    {"17:05:59", 1025}, {"5:52 am", 352}, {"5:52AM", 352},
      {"1:15 PM", 795},   {"12:10 am", 10},  {"12:10 pm", 730},  {"0:00", 0},      {"23:59", 1439},
      {"25:00", -1},      {"24:00", -1},     {"5:60", -1},       {"5:5", -1},      {"13:15 pm", -1},
      {"0:15 am", -1},    {"5.52", -1},      {"552", -1},        {"", -1},         {"5:52:7", -1},
  };
  for (const auto& [tekst, minuten] : tijden) EXPECT_EQ(tervalo::lees_tijd(tekst).value_or(-1), minuten) << tekst;
}

// Every form a volunteer's spreadsheet may write gives the same day.
TEST(Rooster, AcceptedForms) {
  struct Geval {
    const char* naam;
    std::string csv;
    std::string json = JSON;
  };
  const Geval gevallen[] = {
      {"comma, ISO", KOP + "2026-01-04,06:46,08:41,12:39,14:19,16:44,18:29\n2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"},
      {"semicolon, day first", "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n05-01-2026;06:45;08:40;12:40;14:20;16:45;18:30\n"},
      {"tab, slashes, empty note", "Date\tNote\tFajr\tSunrise\tDhuhr\tAsr\tMaghrib\tIsha\n5/1/2026\t\t6:45\t8:40\t12:40\t14:20\t16:45\t18:30\n"},
      {"quotes, BOM, CRLF, blank lines",
       "\xEF\xBB\xBF\"Datum\",\"Opmerking\",\"Fajr\",\"Zonsopgang\",\"Dhuhr\",\"Asr\",\"Maghrib\",\"Isha\"\r\n\r\n"
       "\"2026-01-05\",\"Zeg \"\"salaam\"\", ook; en\tzo\",\"06:45\",\"08:40\",\"12:40\",\"14:20\",\"16:45\",\"18:30\"\r\n,,,,,,,\r\n",
       "\xEF\xBB\xBF{\r\n  \"name\": \"Moskee Test\",\r\n  \"city\": \"Tilburg\",\r\n  \"jumua\": \"13:30\"\r\n}\r\n"},
      {"am/pm and seconds", "DATE,FAJR,SUNRISE,ZUHR,ASR,MAGHRIB,ISHA\n2026-01-05,6:45 am,08:40:10,12:40 PM,2:20 pm,4:45pm,18:30:59\n"},
      {"other spellings", "datum;fajar;shurooq;duhr;asar;magrib;esha\n5-1-2026;06:45;08:40;12:40;14:20;16:45;18:30\n"},
      {"more spellings", "date,subh,shuruk,dhuhur,aser,maghreb,ishaa\n2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"},
      {"begins and congregation columns",
       "Day,Date,Fajr Begins,Fajr Jama'at,Sunrise,Zuhr Start,Zuhr Jamaat,Asr Adhan,Asr Iqamah,Maghrib Azan,"
       "Maghrib Jamah,Isha,Isha Iqama,Hijri Date\n"
       "Mon,2026-01-05,06:45,07:15,08:40,12:40,13:15,14:20,14:45,16:45,16:50,18:30,19:30,16 Rajab\n"},
      {"two Asr columns chosen by the mosque",
       "Datum;Fajr;Shuruq;Dhuhr;Asr Mithl 1;Asr Mithl 2;Maghrib;Isha\n05-01-2026;06:45;08:40;12:40;13:50;14:20;16:45;18:30\n",
       R"({"name": "Moskee Test", "city": "Tilburg", "jumua": "13:30", "kolommen": {"Asr": "asr mithl 2"}})"},
      {"the same date twice with the same times",
       KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"},
  };
  for (const auto& g : gevallen) {
    TempDir dir;
    moskee(dir.pad(), "m", {{"rooster.csv", g.csv}}, g.json.c_str());
    auto set = lees_moskeeen({dir.pad()});
    EXPECT_EQ(teksten(set, dir.pad()), std::vector<std::string>{}) << g.naam;
    ASSERT_EQ(set.moskeeen.size(), 1u) << g.naam;
    EXPECT_EQ(tekst_dag(set.moskeeen[0], DAG), TIJDEN) << g.naam;
    EXPECT_EQ(set.moskeeen[0].laatste(), DAG) << g.naam;
  }
}

TEST(Rooster, DaysOfSeveralFilesSunriseOptionalIshaPastMidnight) {
  TempDir dir;
  moskee(dir.pad(), "m",
         {{"2026.csv", "datum,fajr,dhuhr,asr,maghrib,isha\n2026-06-20,03:05,13:45,18:05,22:05,00:20\n"},
          {"2025.CSV", KOP + "2025-12-31,06:46,08:45,12:38,14:15,16:40,18:25\n"},
          {"notities.txt", "geen rooster"}});
  auto set = lees_moskeeen({dir.pad()});
  ASSERT_EQ(teksten(set, dir.pad()), std::vector<std::string>{});
  ASSERT_EQ(set.moskeeen.size(), 1u);
  const auto& m = set.moskeeen[0];
  EXPECT_EQ(tekst_dag(m, year{2026} / June / 20), (Tijden{{"fajr", "03:05"}, {"dhuhr", "13:45"}, {"asr", "18:05"},
                                                   {"maghrib", "22:05"}, {"isha", "00:20"}}));
  EXPECT_EQ(tekst_dag(m, year{2026} / June / 21), Tijden{});
  EXPECT_EQ(tekst_dag(m, year{2025} / December / 30), Tijden{});
  // Isha past midnight is kept as written; the day's rule puts it (with the
  // moments of every user of a day) on the night after that date's Maghrib.
  const auto juni = m.dag(year{2026} / June / 20);
  ASSERT_TRUE(juni.has_value());
  EXPECT_EQ(juni->begin[tervalo::index_van(tervalo::Tijd::isha)], 20);
  const auto isha = tervalo::momenten_van(*juni).van(tervalo::Tijd::isha);
  ASSERT_NE(isha, nullptr);
  EXPECT_EQ(isha->begin, tervalo::moment_op(year{2026} / June / 21, 0, 20));
  EXPECT_EQ(m.eerste(), Datum(year{2025} / December / 31));
  EXPECT_EQ(m.laatste(), Datum(year{2026} / June / 20));
  EXPECT_EQ(m.details().dump(), JSON.substr(0, 0) + R"({"name":"Moskee Test","city":"Tilburg","jumua":"13:30"})");
  EXPECT_EQ(m.item().dump(), R"({"slug":"m","name":"Moskee Test","city":"Tilburg"})");
}

// Each bad folder: what is reported, as "path:line: reason"; the mosque is left
// out and a good one beside it loads.
TEST(Rooster, BadFilesAreReportedWithPathAndLine) {
  const std::string rij = "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  struct Geval {
    const char* naam;
    std::vector<std::pair<std::string, std::string>> bestanden;
    std::vector<std::string> verwacht;
    std::optional<std::string> json = JSON;
  };
  const std::vector<Geval> gevallen = {
      {"unknown date form, line numbers past blank lines and a quoted line break",
       {{"a.csv", "\ndatum,fajr,sunrise,dhuhr,asr,maghrib,isha,opmerking\n\n"
                  "2026-01-04,06:46,08:41,12:39,14:19,16:44,18:29,\"twee\nregels\"\n"
                  "2026.01.05,06:45,08:40,12:40,14:20,16:45,18:30,\n"}},
       {"m/a.csv:6: onbekende datumvorm: \"2026.01.05\""}},
      {"a date that does not exist, no date",
       {{"a.csv", KOP + "2026-02-30,06:45,08:40,12:40,14:20,16:45,18:30\n,06:45,08:40,12:40,14:20,16:45,18:30\n"}},
       {"m/a.csv:2: datum bestaat niet: \"2026-02-30\"", "m/a.csv:3: geen datum"}},
      {"25:00 and an empty time in one row",
       {{"a.csv", KOP + "2026-01-05,25:00,08:40,12:40,14:20,16:45,\n"}},
       {"m/a.csv:2: onbekende tijd voor fajr: \"25:00\"", "m/a.csv:2: geen tijd voor isha"}},
      {"a 12-hour time without pm",
       {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,2:20,4:45,6:30\n"}},
       {"m/a.csv:2: tijden lopen niet op: asr 02:20 niet na dhuhr 12:40"}},
      {"Isha neither after Maghrib nor before Fajr",
       {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,16:30\n"}},
       {"m/a.csv:2: tijden lopen niet op: isha 16:30 niet na maghrib 16:45 en niet voor fajr 06:45"}},
      {"swapped columns",
       {{"a.csv", "datum,fajr,sunrise,dhuhr,asr,isha,maghrib\n" + rij}},
       {"m/a.csv:2: tijden lopen niet op: isha 16:45 niet na maghrib 18:30 en niet voor fajr 06:45"}},
      {"a date twice with other times, in one file and in two",
       {{"a.csv", KOP + rij + "2026-01-05,06:46,08:40,12:40,14:20,16:45,18:30\n"},
        {"b.csv", "datum;fajr;dhuhr;asr;maghrib;isha\n05-01-2026;06:45;12:40;14:20;16:45;18:31\n"}},
       {"m/a.csv:3: datum 2026-01-05 staat al op regel 2 met andere tijden",
        "m/b.csv:2: datum 2026-01-05 staat al in a.csv:2 met andere tijden"}},
      {"missing columns",
       {{"a.csv", "\r\ndatum,fajr,dhuhr,maghrib\r\n2026-01-05,06:45,12:40,16:45\r\n"}},
       {"m/a.csv:2: ontbrekende kolommen: asr, isha"}},
      {"two columns for one prayer",
       {{"a.csv", "datum,fajr,dhuhr,Asr Mithl 1,Asr Mithl 2,maghrib,isha\n2026-01-05,06:45,12:40,13:50,14:20,16:45,18:30\n"}},
       {"m/a.csv:1: twee kolommen voor asr: \"Asr Mithl 1\" en \"Asr Mithl 2\"; kies er een met \"kolommen\" in moskee.json"}},
      {"a chosen column that is not there, a bad choice",
       {{"a.csv", KOP + rij}},
       {"m/moskee.json: \"kolommen\": onbekende kolom \"tahajjud\"",
        "m/a.csv:1: kolom voor asr uit moskee.json ontbreekt: \"asr 2\""},
       R"({"name": "M", "kolommen": {"asr": "Asr 2", "tahajjud": "x"}})"},
      {"an empty file", {{"a.csv", "\n ;;\n"}}, {"m/a.csv: geen kopregel met kolomnamen"}},
      {"no timetable", {}, {"m: geen rooster (*.csv)"}},
      {"a timetable without days", {{"a.csv", KOP}}, {"m: rooster zonder dagen"}},
      {"moskee.json missing", {{"a.csv", KOP + rij}}, {"m/moskee.json: bestand ontbreekt"}, std::nullopt},
      {"moskee.json not JSON", {{"a.csv", KOP + rij}}, {"m/moskee.json:2: geen geldige JSON"}, "{\"name\": \"M\",\n  \"city\": }"},
      {"moskee.json nested too deep", {{"a.csv", KOP + rij}}, {"m/moskee.json:2: JSON dieper genest dan 64 niveaus"},
       ("{\"name\": \"M\",\n\"x\": \"[[[\\\"{\", \"y\":" + std::string(100000, '[') + std::string(100000, ']') + "}")},
      {"moskee.json not an object", {{"a.csv", KOP + rij}}, {"m/moskee.json: geen JSON-object"}, R"(["M"])"},
      {"moskee.json without a name, bad members",
       {{"a.csv", KOP + rij}},
       {"m/moskee.json: \"name\" ontbreekt", "m/moskee.json: \"city\" is geen tekst",
        "m/moskee.json: \"jumua\" is geen tijd HH:MM", "m/moskee.json: \"lat\" is geen breedtegraad (-90 tot 90)",
        "m/moskee.json: \"kolommen\" is geen object"},
       R"({"label": "L", "city": 5, "jumua": "1:30 pm", "lat": 91, "lng": 5.1, "kolommen": "asr"})"},
      {"a file over 8 MiB",
       {{"a.csv", KOP + rij + std::string(8u << 20, ' ')}},
       {"m/a.csv: bestand groter dan 8 MiB"}},
  };
  for (const auto& g : gevallen) {
    TempDir dir;
    moskee(dir.pad(), "m", g.bestanden, g.json ? g.json->c_str() : nullptr);
    moskee(dir.pad(), "n", {{"a.csv", KOP + rij}});
    auto set = lees_moskeeen({dir.pad()});
    EXPECT_EQ(teksten(set, dir.pad()), g.verwacht) << g.naam;
    ASSERT_EQ(set.moskeeen.size(), 1u) << g.naam;
    EXPECT_EQ(set.moskeeen[0].slug(), "n") << g.naam;
  }
}

TEST(Rooster, BadFoldersAndLinksAreReportedNeverFollowedOut) {
  TempDir buiten;
  moskee(buiten.pad(), "elders", {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"}});
  TempDir dir;
  const std::string goed = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  moskee(dir.pad(), "Hoofdletter", {{"a.csv", goed}});
  moskee(dir.pad(), "met spatie", {{"a.csv", goed}});
  moskee(dir.pad(), "lus", {{"b.csv", goed}});
  fs::create_symlink("y.csv", dir / "lus/x.csv");
  fs::create_symlink("x.csv", dir / "lus/y.csv");
  moskee(dir.pad(), "naar-buiten", {}, nullptr);
  fs::create_symlink(buiten / "elders/moskee.json", dir / "naar-buiten/moskee.json");
  fs::create_symlink(buiten / "elders/a.csv", dir / "naar-buiten/a.csv");
  fs::create_symlink(buiten / "elders", dir / "map-naar-buiten");
  fs::create_symlink("lusmap", dir / "lusmap");
  moskee(dir.pad(), "binnen", {{"a.csv", goed}});
  fs::create_symlink("binnen", dir / "ook-binnen");  // a link inside the folder is fine
  moskee(dir.pad(), "map-als-csv", {{"a.csv", goed}});
  fs::create_directory(dir / "map-als-csv/b.csv");
  schrijf(dir / "los-bestand.csv", goed);
  moskee(dir.pad(), ".verborgen", {{"a.csv", "kapot"}});

  auto set = lees_moskeeen({dir.pad()});
  EXPECT_EQ(teksten(set, dir.pad()),
            (std::vector<std::string>{
                "Hoofdletter: ongeldige mapnaam: alleen a-z, 0-9, '-', '_' en '.'",
                "lus/x.csv: symbolische link in een lus",
                "lus/y.csv: symbolische link in een lus",
                "lusmap: symbolische link in een lus",
                "map-als-csv/b.csv: geen gewoon bestand",
                "map-naar-buiten: link wijst buiten de map",
                "met spatie: ongeldige mapnaam: alleen a-z, 0-9, '-', '_' en '.'",
                "naar-buiten/moskee.json: link wijst buiten de map",
                "naar-buiten/a.csv: link wijst buiten de map",
            }));
  std::vector<std::string> slugs;
  for (const auto& m : set.moskeeen) slugs.push_back(m.slug());
  EXPECT_EQ(slugs, (std::vector<std::string>{"binnen", "ook-binnen"}));
}

TEST(Rooster, UnreadableFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  moskee(dir.pad(), "m", {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"}});
  fs::permissions(dir / "m/a.csv", fs::perms::none);
  auto set = lees_moskeeen({dir.pad()});
  EXPECT_EQ(teksten(set, dir.pad()), std::vector<std::string>{"m/a.csv: niet te lezen: geen toegang"});
  EXPECT_TRUE(set.moskeeen.empty());
}

TEST(Rooster, SearchFoldsAndRanksWordStartsFirst) {
  TempDir dir;
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  auto maak = [&](const char* slug, const char* json) { moskee(dir.pad(), slug, {{"a.csv", rij}}, json); };
  maak("ulu", R"({"name": "Ulu Camii", "city": "Eindhoven"})");
  maak("fath", R"({"name": "El-Fath", "label": "Moskee El-Fath", "city": "Tilburg"})");
  maak("tulu", R"({"name": "Abdul Tulu", "city": "Breda"})");
  maak("ayasofya", R"({"name": "Ayasofya", "label": "Ulu", "city": "'s-Hertogenbosch"})");
  maak("koln", R"({"name": "Merkez", "city": "Köln"})");
  auto zoek = [&](const auto& set, std::string_view q, size_t max = 50) {
    std::vector<std::string> uit;
    for (const auto* m : set.zoek(q, max)) uit.push_back(m->slug());
    return uit;
  };
  auto set = lees_moskeeen({dir.pad()});
  ASSERT_EQ(set.moskeeen.size(), 5u);
  EXPECT_EQ(zoek(set, "eindhoven"), std::vector<std::string>{"ulu"});
  EXPECT_EQ(zoek(set, "ULU"), (std::vector<std::string>{"ayasofya", "ulu", "tulu"}));
  EXPECT_EQ(zoek(set, "ULU", 2), (std::vector<std::string>{"ayasofya", "ulu"}));
  EXPECT_EQ(zoek(set, "el fath"), std::vector<std::string>{"fath"});
  EXPECT_EQ(zoek(set, "fath el"), std::vector<std::string>{"fath"});
  EXPECT_EQ(zoek(set, "koln"), std::vector<std::string>{"koln"});
  EXPECT_EQ(zoek(set, "Kö"), std::vector<std::string>{"koln"});
  EXPECT_EQ(zoek(set, "hertogenbosch"), std::vector<std::string>{"ayasofya"});
  EXPECT_EQ(zoek(set, "ulu breda"), std::vector<std::string>{"tulu"});
  EXPECT_EQ(zoek(set, "ulu amsterdam"), std::vector<std::string>{});
  EXPECT_EQ(zoek(set, "").size(), 5u);
  ASSERT_NE(set.vind("fath"), nullptr);
  EXPECT_EQ(set.vind("fath")->item().dump(),
            R"({"slug":"fath","name":"El-Fath","label":"Moskee El-Fath","city":"Tilburg"})");
  EXPECT_EQ(set.vind("fat"), nullptr);
}

TEST(Rooster, FirstFolderWinsAndABrokenReloadKeepsThePrevious) {
  TempDir eigen, systeem;
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  moskee(eigen.pad(), "m", {{"a.csv", rij}}, R"({"name": "Eigen"})");
  moskee(systeem.pad(), "m", {{"a.csv", rij}}, R"({"name": "Systeem"})");
  moskee(systeem.pad(), "s", {{"a.csv", rij}}, R"({"name": "Alleen systeem"})");
  std::vector<fs::path> mappen = {eigen.pad(), systeem / "bestaat-niet", systeem.pad()};

  auto eerst = lees_moskeeen(mappen);
  EXPECT_TRUE(eerst.problemen.empty());
  ASSERT_EQ(eerst.moskeeen.size(), 2u);
  EXPECT_EQ(eerst.vind("m")->details()["name"], "Eigen");
  EXPECT_EQ(eerst.vind("s")->details()["name"], "Alleen systeem");

  // A broken file in the user's own copy: reported, the last good version stays.
  schrijf(eigen / "m/a.csv", rij + "2026-01-06,06:45,08:40,02:40,14:20,16:45,18:30\n");
  auto daarna = lees_moskeeen(mappen, &eerst);
  EXPECT_EQ(teksten(daarna, eigen.pad()),
            std::vector<std::string>{"m/a.csv:3: tijden lopen niet op: dhuhr 02:40 niet na sunrise 08:40"});
  ASSERT_EQ(daarna.moskeeen.size(), 2u);
  EXPECT_EQ(daarna.vind("m")->details()["name"], "Eigen");
  EXPECT_EQ(tekst_dag(*daarna.vind("m"), DAG), TIJDEN);
  // Without a previous set it is left out.
  auto zonder = lees_moskeeen(mappen);
  EXPECT_EQ(zonder.vind("m"), nullptr);
  EXPECT_NE(zonder.vind("s"), nullptr);
}

TEST(Rooster, StampChangesWithTheFiles) {
  TempDir dir;
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  moskee(dir.pad(), "m", {{"a.csv", rij}});
  std::vector<fs::path> mappen = {dir.pad(), dir / "nog-niet"};
  auto s0 = tervalo::stempel(mappen);
  EXPECT_EQ(tervalo::stempel(mappen), s0);

  // Same size, new content, written within the same second: the nanoseconds tell.
  auto wijzig = [&](const fs::path& p, std::string inhoud) {
    schrijf(p, inhoud);
    timespec t[2];
    ::clock_gettime(CLOCK_REALTIME, &t[0]);
    t[1] = t[0];
    t[1].tv_nsec = (t[1].tv_nsec + 1000) % 1000000000;
    ::utimensat(AT_FDCWD, p.c_str(), t, 0);
  };
  std::string anders = rij;
  anders[anders.size() - 2] = '1';
  wijzig(dir / "m/a.csv", anders);
  auto s1 = tervalo::stempel(mappen);
  EXPECT_NE(s1, s0);
  schrijf(dir / "m/b.csv", rij);
  auto s2 = tervalo::stempel(mappen);
  EXPECT_NE(s2, s1);
  fs::create_directories(dir / "nog-niet/x");
  auto s3 = tervalo::stempel(mappen);
  EXPECT_NE(s3, s2);
  fs::remove(dir / "m/b.csv");
  EXPECT_NE(tervalo::stempel(mappen), s3);
}

TEST(Rooster, CheckListing) {
  TempDir dir;
  moskee(dir.pad(), "al-amal",
         {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n2026-03-01,06:00,07:40,12:45,15:20,18:15,19:45\n"}},
         R"({"name": "Al-Amal\u001b[2J", "city": "Tilburg", "jumua": "13:30"})");
  moskee(dir.pad(), "b", {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n"}}, R"({"name": "B"})");
  moskee(dir.pad(), "c", {{"a.csv", KOP + "5-1-2026,06:45,08:40,12:40,14:20,16:45,18:30\n"}});
  moskee(dir.pad(), "d", {{"a.csv", KOP + "5-1-2026,06:45,08:40,12:40,14:20,16:45,18:30\n"}},
         R"({"name": "D", "iqamah": {"isha": "+10"}})");
  moskee(dir.pad(), "e", {{"a.csv", KOP + "5-1-2026,06:45,08:40,12:40,14:20,16:45,18:30\n"}},
         R"({"name": "E", "jumua": ["13:15", "14:30"], "imsak": "-10",
             "eid": [{"naam": "Eid al-Fitr", "datum": "2027-03-10", "tijden": ["07:30", "08:30", "09:30"]}]})");
  auto tekst = tervalo::controle_tekst(lees_moskeeen({dir.pad()}));
  EXPECT_EQ(tekst, "al-amal: Al-Amal?[2J, Tilburg, 2026-01-05 t/m 2026-03-01, vrijdaggebed 13:30, geen iqamah-tijden\n"
                   "b: B, 2026-01-05 t/m 2026-01-05, geen vrijdaggebed, geen iqamah-tijden\n"
                   "c: Moskee Test, Tilburg, 2026-01-05 t/m 2026-01-05, vrijdaggebed 13:30, geen iqamah-tijden\n"
                   "d: D, 2026-01-05 t/m 2026-01-05, geen vrijdaggebed, iqamah-tijden\n"
                   "e: E, 2026-01-05 t/m 2026-01-05, vrijdaggebed 13:15 en 14:30, geen iqamah-tijden, imsak-tijden, "
                   "Eid al-Fitr 2027-03-10 07:30, 08:30 en 09:30\n");
  TempDir leeg;
  EXPECT_EQ(tervalo::controle_tekst(lees_moskeeen({leeg.pad()})), "Geen moskeeën gevonden.\n");
  moskee(leeg.pad(), "x", {{"a.csv", KOP + "2026-01-05,6:45,08:40,12:40,14:20,16:45,18:30\n"}}, "[]");
  EXPECT_EQ(tervalo::controle_tekst(lees_moskeeen({leeg.pad()})),
            "Geen moskeeën gevonden.\n" + leeg.pad().string() + "/x/moskee.json: geen JSON-object\n");
}

// Congregation times: the table's columns in their spellings, "+N" in a
// column, moskee.json's relative and fixed forms (a column's value first),
// Isha's past midnight; each problem as path:line: reason.
TEST(Rooster, CongregationTimes) {
  using Iq = std::array<int, 6>;
  constexpr int _ = -1;
  struct Geval {
    const char* naam;
    std::string csv;
    std::string json;
    Iq iqamah;                        // of 2026-01-05
    std::vector<std::string> fouten;  // when not empty: the mosque is left out
  };
  const std::string basis = R"({"name": "M")";
  const Geval gevallen[] = {
      {"none", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n", basis + "}", {_, _, _, _, _, _}, {}},
      {"columns in several spellings",
       "Date,Fajr Begins,Fajr Jama'at,Sunrise,Zuhr,Zuhr Jamaat,Asr,Asr Cemaat,Maghrib,Maghrib Jamah,Isha,Isha Iqama\n"
       "2026-01-05,06:45,07:15,08:40,12:40,13:15,14:20,14:45,16:45,16:50,18:30,19:30\n",
       basis + "}", {435, _, 795, 885, 1010, 1170}, {}},
      {"+N in a column, empty cells",
       "datum;fajr;sunrise;dhuhr;asr;maghrib;isha;maghrib iqamah;isha iqamah\n05-01-2026;06:45;08:40;12:40;14:20;16:45;18:30;+5;\n",
       basis + "}", {_, _, _, _, 1010, _}, {}},
      {"relative and fixed in moskee.json",
       KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "iqamah": {"fajr": "+20", "Zuhr": "13:45", "isha": "+0"}})", {425, _, 825, _, _, 1110}, {}},
      {"a column's value before moskee.json's rule",
       "datum,fajr,fajr iqamah,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,07:00,08:40,12:40,14:20,16:45,18:30\n"
       "2026-01-06,06:45,,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "iqamah": {"fajr": "+30"}})", {420, _, _, _, _, _}, {}},
      {"Isha's congregation past midnight",
       "datum,fajr,dhuhr,asr,maghrib,isha,isha jamaat\n2026-01-05,03:05,13:45,18:05,22:05,23:50,00:05\n",
       basis + "}", {_, _, _, _, _, 1445}, {}},
      {"before its start",
       "datum,fajr,fajr iqamah,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,06:40,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", {}, {"m/a.csv:2: iqamah van fajr 06:40 ligt voor het begin 06:45"}},
      {"a fixed time before the day's start",
       KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n", basis + R"(, "iqamah": {"dhuhr": "12:30"}})",
       {}, {"m/a.csv:2: iqamah van dhuhr 12:30 ligt voor het begin 12:40"}},
      {"a note in a column: the table's word holds, no congregation that day",
       "datum,fajr,fajr iqamah,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,na zonsopgang,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "iqamah": {"fajr": "+10"}})", {_, _, _, _, _, _}, {}},
      {"a note beside times and empty cells: only an empty cell takes the rule",
       "datum,fajr,fajr iqamah,sunrise,dhuhr,dhuhr iqamah,asr,asr iqamah,maghrib,isha\n"
       "2026-01-05,06:45,geen,08:40,12:40,,14:20,14:35,16:45,18:30\n",
       basis + R"(, "iqamah": {"fajr": "+10", "dhuhr": "+15", "asr": "+5"}})", {_, _, 775, 875, _, _}, {}},
      {"no time in a column",
       "datum,fajr,fajr iqamah,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,7:9x,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", {}, {"m/a.csv:2: onbekende iqamah-tijd voor fajr: \"7:9x\""}},
      {"bad members of \"iqamah\"",
       KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "iqamah": {"sunrise": "+5", "fajr": "+181", "asr": 20, "isha": "7:30"}})",
       {}, {"m/moskee.json: \"iqamah\": onbekend gebed \"sunrise\"",
            "m/moskee.json: \"iqamah\": \"fajr\" is geen tijd HH:MM en geen +minuten (0 tot 180)",
            "m/moskee.json: \"iqamah\": \"asr\" is geen tijd HH:MM en geen +minuten (0 tot 180)",
            "m/moskee.json: \"iqamah\": \"isha\" is geen tijd HH:MM en geen +minuten (0 tot 180)"}},
      {"\"iqamah\" not an object", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "iqamah": ["+5"]})", {}, {"m/moskee.json: \"iqamah\" is geen object"}},
      {"two congregation columns for one prayer: none, unless chosen",
       "datum,fajr,sunrise,dhuhr,asr,asr jamaat 1,asr jamaat 2,maghrib,isha\n2026-01-05,06:45,08:40,12:40,14:20,14:30,15:30,16:45,18:30\n",
       basis + "}", {_, _, _, _, _, _}, {}},
      {"chosen in \"kolommen\"",
       "datum,fajr,sunrise,dhuhr,asr,asr jamaat 1,asr jamaat 2,maghrib,isha\n2026-01-05,06:45,08:40,12:40,14:20,14:30,15:30,16:45,18:30\n",
       basis + R"(, "kolommen": {"asr iqamah": "Asr Jamaat 2"}})", {_, _, _, 930, _, _}, {}},
  };
  for (const auto& g : gevallen) {
    TempDir dir;
    moskee(dir.pad(), "m", {{"a.csv", g.csv}}, g.json.c_str());
    auto set = lees_moskeeen({dir.pad()});
    EXPECT_EQ(teksten(set, dir.pad()), g.fouten) << g.naam;
    if (!g.fouten.empty()) {
      EXPECT_TRUE(set.moskeeen.empty()) << g.naam;
      continue;
    }
    ASSERT_EQ(set.moskeeen.size(), 1u) << g.naam;
    const auto rij = set.moskeeen[0].dag(DAG);
    ASSERT_TRUE(rij.has_value()) << g.naam;
    EXPECT_EQ(rij->iqamah, g.iqamah) << g.naam;
    EXPECT_EQ(set.moskeeen[0].heeft_iqamah(), (g.iqamah != Iq{_, _, _, _, _, _})) << g.naam;
    EXPECT_EQ(tekst_dag(set.moskeeen[0], DAG).count("fajr"), 1u) << "the day's start times stay as they were: " << g.naam;
  }
}

// Imsak: a column in the spellings mosques use, or moskee.json's rule of
// minutes before Fajr where the row has none; at or before Fajr.
TEST(Rooster, ImsakFromItsColumnOrTheRule) {
  constexpr int _ = -1;
  struct Geval {
    const char* naam;
    std::string csv;
    std::string json;
    int imsak;                        // of 2026-01-05
    std::vector<std::string> fouten;  // when not empty: the mosque is left out
  };
  const std::string basis = R"({"name": "M")";
  const std::string rij = "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  const Geval gevallen[] = {
      {"none", KOP + rij, basis + "}", _, {}},
      {"Imsak", "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:30,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", 390, {}},
      {"\xC4\xB0msak, semicolons, 12-hour",
       "Datum;\xC4\xB0msak;Fajr;Dhuhr;Asr;Maghrib;Isha\n05-01-2026;6:25 am;06:45;12:40;14:20;16:45;18:30\n", basis + "}", 385, {}},
      {"Suhoor", "date,suhoor,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:31,06:45,12:40,14:20,16:45,18:30\n", basis + "}",
       391, {}},
      {"Sahur", "date,fajr,dhuhr,asr,maghrib,isha,Sahur\n2026-01-05,06:45,12:40,14:20,16:45,18:30,06:32\n", basis + "}",
       392, {}},
      {"Sehri Ends among other words",
       "date,Sehri Ends,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:33,06:45,12:40,14:20,16:45,18:30\n", basis + "}", 393, {}},
      {"at Fajr itself", "date,imsak,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:45,06:45,12:40,14:20,16:45,18:30\n",
       basis + "}", 405, {}},
      {"the rule", KOP + rij, basis + R"(, "imsak": "-10"})", 395, {}},
      {"the rule of no minutes", KOP + rij, basis + R"(, "imsak": "-0"})", 405, {}},
      {"the column before the rule",
       "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:20,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "imsak": "-10"})", 380, {}},
      {"a note takes the rule",
       "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,-,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "imsak": "-15"})", 390, {}},
      {"an empty cell takes the rule",
       "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + R"(, "imsak": "-15"})", 390, {}},
      {"a note without a rule: none",
       "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,geen,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", _, {}},
      {"chosen in \"kolommen\"",
       "datum,Imsak,Sehri,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:35,06:20,06:45,12:40,14:20,16:45,18:30\n",
       basis + R"(, "kolommen": {"imsak": "Sehri"}})", 380, {}},
      {"after Fajr", "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,06:50,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", _, {"m/a.csv:2: imsak 06:50 ligt na fajr 06:45"}},
      {"not a time", "datum,imsak,fajr,sunrise,dhuhr,asr,maghrib,isha\n2026-01-05,6:9x,06:45,08:40,12:40,14:20,16:45,18:30\n",
       basis + "}", _, {"m/a.csv:2: onbekende imsak-tijd: \"6:9x\""}},
      {"two columns", "datum,imsak,sehri,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:35,06:20,06:45,12:40,14:20,16:45,18:30\n",
       basis + "}", _,
       {"m/a.csv:1: twee kolommen voor imsak: \"imsak\" en \"sehri\"; kies er een met \"kolommen\" in moskee.json"}},
      {"a date twice with another Imsak",
       "datum,imsak,fajr,dhuhr,asr,maghrib,isha\n2026-01-05,06:35,06:45,12:40,14:20,16:45,18:30\n"
       "2026-01-05,06:30,06:45,12:40,14:20,16:45,18:30\n",
       basis + "}", _, {"m/a.csv:3: datum 2026-01-05 staat al op regel 2 met andere tijden"}},
  };
  for (const auto& g : gevallen) {
    TempDir dir;
    moskee(dir.pad(), "m", {{"a.csv", g.csv}}, g.json.c_str());
    auto set = lees_moskeeen({dir.pad()});
    EXPECT_EQ(teksten(set, dir.pad()), g.fouten) << g.naam;
    if (!g.fouten.empty()) {
      EXPECT_TRUE(set.moskeeen.empty()) << g.naam;
      continue;
    }
    ASSERT_EQ(set.moskeeen.size(), 1u) << g.naam;
    const auto dag = set.moskeeen[0].dag(DAG);
    ASSERT_TRUE(dag.has_value()) << g.naam;
    EXPECT_EQ(dag->imsak, g.imsak) << g.naam;
    EXPECT_EQ(set.moskeeen[0].heeft_imsak(), g.imsak >= 0) << g.naam;
    EXPECT_EQ(dag->begin[0], 405) << "Fajr stays as written: " << g.naam;
  }
  // The rule for every day of the table, each from its own Fajr.
  TempDir dir;
  moskee(dir.pad(), "m", {{"a.csv", KOP + rij + "2026-01-06,06:44,08:40,12:40,14:20,16:45,18:30\n"}},
         (basis + R"(, "imsak": "-20"})").c_str());
  const auto set = lees_moskeeen({dir.pad()});
  ASSERT_EQ(set.moskeeen.size(), 1u);
  EXPECT_EQ(set.moskeeen[0].dag(year{2026} / January / 6)->imsak, 384);
}

// The Friday prayer as a time or a list, the Eids, the hall screen's choices
// and the Hijri correction, as the reader gives them.
TEST(Rooster, FridayEidHallAndHijriCorrection) {
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  TempDir dir;
  moskee(dir.pad(), "lijst", {{"a.csv", rij}}, R"({"name": "L", "jumua": ["13:15", "14:30", "15:45"],
      "eid": [{"naam": "Eid al-Adha", "datum": "2027-05-17", "tijden": ["07:30"]},
              {"naam": " Eid al-Fitr ", "datum": "2027-03-10", "tijden": ["08:00", "09:30"]}],
      "scherm": {"stil": "Telefoon uit, a.u.b.", "stil_min": 0, "gebed_min": {"Zuhr": 12, "jumua": 45, "eid": 30}},
      "hijri_correctie": -2, "eigen": [1]})");
  moskee(dir.pad(), "tekst", {{"a.csv", rij}}, R"({"name": "T", "jumua": "13:30", "scherm": {"gebed_min": {}}})");
  moskee(dir.pad(), "zonder", {{"a.csv", rij}}, R"({"name": "Z", "jumua": null})");
  const auto set = lees_moskeeen({dir.pad()});
  ASSERT_EQ(teksten(set, dir.pad()), std::vector<std::string>{});
  ASSERT_EQ(set.moskeeen.size(), 3u);
  const auto& lijst = *set.vind("lijst");
  EXPECT_EQ(lijst.jumua(), (std::vector<int>{795, 870, 945}));
  EXPECT_EQ(lijst.eid(), (std::vector<tervalo::EidDag>{{"Eid al-Fitr", year{2027} / March / 10, {480, 570}},
                                                       {"Eid al-Adha", year{2027} / May / 17, {450}}}));
  EXPECT_EQ(lijst.scherm().stil, "Telefoon uit, a.u.b.");
  EXPECT_EQ(lijst.scherm().stil_min, 0);
  EXPECT_EQ(lijst.scherm().gebed_min,
            (std::map<std::string, int, std::less<>>{{"dhuhr", 12}, {"jumua", 45}, {"eid", 30}}));
  EXPECT_EQ(lijst.hijri_correctie(), -2);
  // The file as written; the API's face has the widget's one Friday time.
  EXPECT_EQ(lijst.details()["jumua"].size(), 3u);
  EXPECT_EQ(lijst.details_api()["jumua"], "13:15");
  EXPECT_EQ(lijst.details_api()["eigen"], Json::parse("[1]"));

  const auto& tekst = *set.vind("tekst");
  EXPECT_EQ(tekst.jumua(), std::vector<int>{810});
  EXPECT_EQ(tekst.details_api()["jumua"], "13:30");
  EXPECT_EQ(tekst.scherm(), tervalo::SchermKeuzes{});
  EXPECT_TRUE(tekst.eid().empty());
  EXPECT_EQ(tekst.hijri_correctie(), 0);
  const auto& zonder = *set.vind("zonder");
  EXPECT_TRUE(zonder.jumua().empty());
  EXPECT_FALSE(zonder.details_api().contains("jumua"));
}

// Each bad value of these members is a problem of moskee.json, and the mosque
// is left out.
TEST(Rooster, BadFridayEidHallAndHijriValues) {
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  const std::pair<std::string, std::vector<std::string>> gevallen[] = {
      {R"("jumua": 13)", {"\"jumua\" is geen tijd HH:MM"}},
      {R"("jumua": [])", {"\"jumua\" is geen lijst van 1 tot 3 tijden HH:MM"}},
      {R"("jumua": ["12:00", "13:00", "14:00", "15:00"])", {"\"jumua\" is geen lijst van 1 tot 3 tijden HH:MM"}},
      {R"("jumua": ["13:15", "1:30 pm", 14])",
       {"\"jumua\": \"1:30 pm\" is geen tijd HH:MM", "\"jumua\": 14 is geen tijd HH:MM"}},
      {R"("jumua": ["14:30", "13:15"])", {"\"jumua\": 13:15 niet na 14:30"}},
      {R"("jumua": ["13:15", "13:15"])", {"\"jumua\": 13:15 niet na 13:15"}},
      {R"("eid": {"naam": "Eid"})", {"\"eid\" is geen lijst"}},
      {R"("eid": ["Eid al-Fitr"])", {"\"eid\" nr. 1 is geen object"}},
      {R"("eid": [{"naam": "", "datum": "10-03-2027", "tijden": ["08:00"]}])",
       {"\"eid\" nr. 1: \"naam\" ontbreekt of is geen tekst", "\"eid\" nr. 1: \"datum\" is geen datum JJJJ-MM-DD"}},
      {R"("eid": [{"naam": "Eid", "datum": "2027-02-30", "tijd": "08:00"}])",
       {"\"eid\" nr. 1: onbekend lid \"tijd\"", "\"eid\" nr. 1: \"datum\" is geen datum JJJJ-MM-DD",
        "\"eid\" nr. 1: \"tijden\" ontbreekt"}},
      {R"("eid": [{"naam": "Eid", "datum": "2027-03-10", "tijden": ["08:00"]}, {"naam": "Eid", "datum": "2027-03-11", "tijden": ["09:00", "8:30"]}])",
       {"\"eid\" nr. 2: \"tijden\": \"8:30\" is geen tijd HH:MM"}},
      {R"("eid": [{"naam": "A", "datum": "2027-03-10", "tijden": ["08:00"]}, {"naam": "B", "datum": "2027-03-10", "tijden": ["09:00"]}])",
       {"\"eid\": datum 2027-03-10 staat er twee keer in"}},
      {R"("scherm": "stil")", {"\"scherm\" is geen object"}},
      {R"("scherm": {"stil": " ", "stil_min": 31, "duur": 3})",
       {"\"scherm\": \"stil\" is geen tekst of is leeg", "\"scherm\": \"stil_min\" is geen geheel getal van 0 tot 30",
        "\"scherm\": onbekend lid \"duur\""}},
      {R"("scherm": {"stil_min": 1.5, "gebed_min": {"sunrise": 5, "isha": -1, "asr": "10", "fajr": 121, "tahajjud": 5}})",
       {"\"scherm\": \"stil_min\" is geen geheel getal van 0 tot 30",
        "\"scherm\": \"gebed_min\": onbekend gebed \"sunrise\"",
        "\"scherm\": \"gebed_min\": \"isha\" is geen geheel getal van 0 tot 120",
        "\"scherm\": \"gebed_min\": \"asr\" is geen geheel getal van 0 tot 120",
        "\"scherm\": \"gebed_min\": \"fajr\" is geen geheel getal van 0 tot 120",
        "\"scherm\": \"gebed_min\": onbekend gebed \"tahajjud\""}},
      {R"("scherm": {"gebed_min": [10]})", {"\"scherm\": \"gebed_min\" is geen object"}},
      {R"("hijri_correctie": 3)", {"\"hijri_correctie\" is geen geheel getal van -2 tot 2"}},
      {R"("hijri_correctie": "1")", {"\"hijri_correctie\" is geen geheel getal van -2 tot 2"}},
      {R"("hijri_correctie": 18446744073709551615)", {"\"hijri_correctie\" is geen geheel getal van -2 tot 2"}},
      {R"("imsak": "10")", {"\"imsak\" is geen -minuten voor fajr (-0 tot -120)"}},
      {R"("imsak": "-121")", {"\"imsak\" is geen -minuten voor fajr (-0 tot -120)"}},
      {R"("imsak": -10)", {"\"imsak\" is geen -minuten voor fajr (-0 tot -120)"}},
      {R"("imsak": "04:30")", {"\"imsak\" is geen -minuten voor fajr (-0 tot -120)"}},
  };
  for (const auto& [lid, verwacht] : gevallen) {
    TempDir dir;
    moskee(dir.pad(), "m", {{"a.csv", rij}}, (R"({"name": "M", )" + lid + "}").c_str());
    const auto set = lees_moskeeen({dir.pad()});
    std::vector<std::string> met_pad;
    for (const auto& v : verwacht) met_pad.push_back("m/moskee.json: " + v);
    EXPECT_EQ(teksten(set, dir.pad()), met_pad) << lid;
    EXPECT_TRUE(set.moskeeen.empty()) << lid;
  }
}

// Many folders are read on several threads: the result is that of one.
TEST(Rooster, ManyFoldersKeepTheirOrder) {
  TempDir dir;
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  std::vector<std::string> verwacht_problemen, verwacht_slugs;
  for (int i = 0; i < 150; ++i) {
    char slug[16];
    std::snprintf(slug, sizeof slug, "m%03d", i);
    if (i % 10 == 3) {
      moskee(dir.pad(), slug, {{"a.csv", KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,25:00\n"}});
      verwacht_problemen.push_back(std::string(slug) + "/a.csv:2: onbekende tijd voor isha: \"25:00\"");
    } else if (i % 10 == 7) {
      moskee(dir.pad(), std::string(slug) + "X", {{"a.csv", rij}});
      verwacht_problemen.push_back(std::string(slug) + "X: ongeldige mapnaam: alleen a-z, 0-9, '-', '_' en '.'");
    } else {
      moskee(dir.pad(), slug, {{"a.csv", rij}});
      verwacht_slugs.push_back(slug);
    }
  }
  auto set = lees_moskeeen({dir.pad()});
  EXPECT_EQ(teksten(set, dir.pad()), verwacht_problemen);
  std::vector<std::string> slugs;
  for (const auto& m : set.moskeeen) slugs.push_back(m.slug());
  EXPECT_EQ(slugs, verwacht_slugs);
  for (const auto& m : set.moskeeen) EXPECT_EQ(tekst_dag(m, DAG), TIJDEN) << m.slug();
}

TEST(Rooster, FoldersOfTheUser) {
  using tervalo::moskee_mappen;
  using V = std::vector<fs::path>;
  EXPECT_EQ(moskee_mappen(nullptr, nullptr, "/home/a"),
            (V{"/home/a/.local/share/tervalo/moskeeen", "/usr/local/share/tervalo/moskeeen", "/usr/share/tervalo/moskeeen"}));
  EXPECT_EQ(moskee_mappen("/x/data", "/opt/share:relatief::/srv/", "/home/a"),
            (V{"/x/data/tervalo/moskeeen", "/opt/share/tervalo/moskeeen", "/srv/tervalo/moskeeen"}));
  EXPECT_EQ(moskee_mappen("", "", "/home/a")[0], fs::path("/home/a/.local/share/tervalo/moskeeen"));
  EXPECT_EQ(moskee_mappen("relatief", "/d", nullptr), (V{"/d/tervalo/moskeeen"}));
}

// A table rewritten in place can be read while cut at a line end: such a
// reading looks whole. The stock publishes a reading only when the folders
// held still during it, and never a cut table over a whole one.
TEST(Rooster, StockPublishesOnlyAReadingThatHeldStill) {
  TempDir dir;
  std::string heel = KOP, half = KOP;
  for (int d = 1; d <= 28; ++d) {
    char r[80];
    std::snprintf(r, sizeof r, "2026-02-%02d,06:45,08:40,12:40,14:20,16:45,18:30\n", d);
    heel += r;
    if (d <= 10) half += r;
  }
  const fs::path tabel = dir / "moskeeen/m/a.csv";
  moskee(dir / "moskeeen", "m", {{"a.csv", half}});
  const Datum laatste{year{2026} / February / 28};

  // The writer finishes while the first reading runs: it is read again.
  int lezingen = 0;
  tervalo::MoskeeVoorraad voorraad({dir / "moskeeen"}, [&] {
    if (++lezingen == 1) schrijf(tabel, heel);
  });
  auto set = voorraad.herlaad();
  EXPECT_EQ(lezingen, 2);
  ASSERT_EQ(set->moskeeen.size(), 1u);
  EXPECT_EQ(set->moskeeen[0].laatste(), laatste);
  EXPECT_EQ(voorraad.huidig(), set);
  EXPECT_FALSE(voorraad.veranderd());

  // A file that changes during every reading: the whole table stays, and the
  // next check reads again.
  int n = 0;
  tervalo::MoskeeVoorraad onrustig({dir / "moskeeen"}, [&] {
    if (n++ > 0) schrijf(tabel, n % 2 ? heel : half);
  });
  auto eerst = onrustig.herlaad();
  ASSERT_EQ(eerst->moskeeen.size(), 1u);
  EXPECT_EQ(eerst->moskeeen[0].laatste(), laatste);
  auto daarna = onrustig.herlaad();
  EXPECT_EQ(daarna, eerst);
  EXPECT_EQ(onrustig.huidig()->moskeeen[0].laatste(), laatste);
  EXPECT_TRUE(onrustig.veranderd());
}

TEST(Rooster, StockRereadsOnlyWhenChanged) {
  TempDir dir;
  const std::string rij = KOP + "2026-01-05,06:45,08:40,12:40,14:20,16:45,18:30\n";
  tervalo::MoskeeVoorraad voorraad({dir / "moskeeen"});
  auto leeg = voorraad.set();
  EXPECT_TRUE(leeg->moskeeen.empty());
  EXPECT_EQ(voorraad.set(), leeg);

  moskee(dir / "moskeeen", "m", {{"a.csv", rij}});
  auto een = voorraad.set();
  ASSERT_EQ(een->moskeeen.size(), 1u);
  EXPECT_EQ(voorraad.set(), een);

  // Broken: reported, the last good version stays; mended: read again.
  schrijf(dir / "moskeeen/m/moskee.json", "{");
  auto kapot = voorraad.set();
  EXPECT_NE(kapot, een);
  EXPECT_EQ(kapot->problemen.size(), 1u);
  ASSERT_NE(kapot->vind("m"), nullptr);
  EXPECT_EQ(kapot->vind("m")->details()["name"], "Moskee Test");
  schrijf(dir / "moskeeen/m/moskee.json", R"({"name": "Hersteld"})");
  auto hersteld = voorraad.set();
  EXPECT_TRUE(hersteld->problemen.empty());
  EXPECT_EQ(hersteld->vind("m")->details()["name"], "Hersteld");
}

// Announcements (mededelingen.json): what is read, what is refused, and the writer read back.
TEST(Mededelingen, LeestEnWeigert) {
  using namespace tervalo;
  auto lees = [](const std::string& tekst, std::vector<std::string>& problemen) {
    return lees_mededelingen(tekst, problemen);
  };
  auto een = [](const std::string& lid) {
    return R"({"mededelingen": [{"id": "a1", "tekst": "Iftar vrijdag", "van": "2026-12-01", "tot": "2026-12-02")" + lid +
           "}]}";
  };
  std::vector<std::string> problemen;
  auto lijst = lees(een(""), problemen);
  ASSERT_TRUE(problemen.empty()) << problemen[0];
  ASSERT_EQ(lijst.size(), 1u);
  EXPECT_EQ(lijst[0].tekst, "Iftar vrijdag");
  EXPECT_EQ(datum_tekst(lijst[0].tot), "2026-12-02");
  // 280 characters of two bytes each are within the limit; 281 are not.
  std::string lang;
  for (int i = 0; i < 280; ++i) lang += "\xC3\xA9";
  EXPECT_EQ(mededeling_fout(lang), "");
  EXPECT_NE(mededeling_fout(lang + "x"), "");

  const std::vector<std::string> fout = {
      "geen json",
      R"({"mededelingen": {}})",
      R"({"mededelingen": [{"id": "A!", "tekst": "x", "van": "2026-12-01", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": "", "van": "2026-12-01", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": "regel\neen", "van": "2026-12-01", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": "x", "van": "2026-12-32", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": "x", "van": "2026-12-02", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": "x", "van": "2026-12-01", "tot": "2026-12-01"},
                           {"id": "a", "tekst": "y", "van": "2026-12-01", "tot": "2026-12-01"}]})",
      R"({"mededelingen": [{"id": "a", "tekst": ")" + lang + R"(x", "van": "2026-12-01", "tot": "2026-12-01"}]})",
  };
  for (const auto& tekst : fout) {
    std::vector<std::string> p;
    lees(tekst, p);
    EXPECT_EQ(p.size(), 1u) << tekst;
  }

  // The writer's text is read back as it was.
  std::vector<std::string> p;
  EXPECT_EQ(lees(mededelingen_tekst(lijst), p), lijst);
  EXPECT_TRUE(p.empty());
}
