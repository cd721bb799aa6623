// The .xlsx reader: workbooks written by openpyxl, or part by part as Excel
// and LibreOffice write them (tests/unit/data/werkblad/maak_werkmappen.py,
// run once for these tests), read as the oracle says; what it refuses; and
// its rows read by the timetable reader as a volunteer's CSV export.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "kern/typen.h"
#include "rooster/rooster.h"
#include "tempdir.h"
#include "werkblad/werkblad.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono;
using tervalo::Blad;
using tervalo::lees_xlsx;
using testhulp::lees;
using testhulp::schrijf;
using testhulp::TempDir;

namespace {

// The workbooks, made once by the generator with Debian's Python and openpyxl.
class Werkmappen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    map_ = std::make_unique<TempDir>();
    const std::string script = std::string(TERVALO_SOURCE_DIR) + "/tests/unit/data/werkblad/maak_werkmappen.py";
    const std::string doel = map_->pad().string();
    char* argv[] = {const_cast<char*>(TERVALO_DEBIAN_PYTHON), const_cast<char*>(script.c_str()),
                    const_cast<char*>(doel.c_str()), nullptr};
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    gemaakt_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void TearDownTestSuite() { map_.reset(); }
  void SetUp() override { ASSERT_TRUE(gemaakt_) << "maak_werkmappen.py failed"; }

  static std::string bytes(const std::string& naam) { return lees(map_->pad() / (naam + ".xlsx")); }
  static std::vector<std::vector<std::string>> verwacht(const std::string& naam) {
    return tervalo::Json::parse(lees(map_->pad() / (naam + ".json"))).at("rijen");
  }

  static inline std::unique_ptr<TempDir> map_;
  static inline bool gemaakt_ = false;
};

// The text of a cell "B2" of the sheet; "(geen)" outside the rows.
std::string cel(const Blad& blad, const std::string& ref) {
  const size_t kolom = static_cast<size_t>(ref[0] - 'A');
  const size_t rij = std::stoul(ref.substr(1)) - 1;
  if (rij >= blad.rijen.size() || kolom >= blad.rijen[rij].size()) return "(geen)";
  return blad.rijen[rij][kolom];
}

}  // namespace

TEST_F(Werkmappen, ReadsTheFirstSheetAsTheOracleWroteIt) {
  struct Geval {
    const char* naam;
    std::vector<std::pair<const char*, const char*>> cellen;
  };
  const Geval gevallen[] = {
      // Serial dates and day fractions in built-in and own formats (rounded
      // to the minute); numbers in formats that show no date stay numbers.
      {"datums",
       {{"A2", "2024-03-01"}, {"B2", "05:30"}, {"F2", "19:00"}, {"A7", "2024-03-06"}, {"A8", "2024-03-31 03:00"},
        {"C8", "45352"}, {"B8", "0.5"}}},
      // The same dates in a workbook of the 1904 date system.
      {"datums1904", {{"A2", "2024-03-01"}, {"A4", "2024-03-03"}, {"A8", "2024-03-31 03:00"}}},
      // Shared strings (runs joined, phonetic runs left out, escapes undone),
      // inline strings, truths, an error value; a row without values is empty.
      {"teksten",
       {{"B1", "Fajr begin"}, {"C1", "東京"}, {"B2", "rijk"}, {"D2", "WAAR"}, {"E2", "ONWAAR"}, {"F2", "#N/A"},
        {"A3", "(geen)"}, {"A4", "regel\rtwee_x0041_"}}},
      // Formulas give the value computed last, never one of their own.
      {"formules", {{"A3", "2024-03-02"}, {"A4", "2024-03-03"}, {"B3", "05:31"}, {"B4", ""}, {"C3", "na zonsopgang"}}},
      // The first sheet of the workbook's order is sheet3.xml.
      {"tweede_blad", {{"A1", "Datum"}, {"A2", "2024-12-31"}, {"B2", "06:00"}}},
      // Saved by LibreOffice Calc, in either date system.
      {"libreoffice", {{"A2", "2024-03-01"}, {"B2", "05:30"}, {"H3", "#VALUE!"}}},
      {"libreoffice1904", {{"A2", "2024-03-01"}, {"A3", "2024-03-02"}, {"G3", "20:16"}}},
  };
  for (const auto& g : gevallen) {
    SCOPED_TRACE(g.naam);
    Blad blad;
    ASSERT_EQ(lees_xlsx(bytes(g.naam), blad), "");
    for (const auto& [ref, tekst] : g.cellen) EXPECT_EQ(cel(blad, ref), tekst) << ref;
    EXPECT_EQ(blad.rijen, verwacht(g.naam));
  }
}

TEST_F(Werkmappen, RefusesWithADutchReason) {
  const std::pair<const char*, const char*> gevallen[] = {
      // Declared larger than 50 MiB unpacked.
      {"zip_bom", "uitgepakt groter dan 50 MiB"},
      // A part declaring 1000 bytes and inflating to 40 MiB: stopped there.
      {"zip_bom_verzwegen", "pakt groter uit dan het opgeeft"},
      {"geen_zip", "geen xlsx-bestand: het is geen zip-archief"},
      {"leeg", "geen zip-archief"},
      // A compound document: an .xls, or an .xlsx with a password.
      {"xls", "ouder Excel-bestand (.xls) of een bestand met een wachtwoord"},
      {"afgebroken", "zip-archief"},
      {"geen_werkmap", "geen werkmap"},
      // An entity from outside is never loaded: the declaration is refused.
      {"doctype", "DOCTYPE"},
      {"extern_blad", "verwijst naar buiten het bestand"},
      {"rij_te_ver", "cel A100001: voorbij de grens van 100000 rijen"},
      // Past the last row a spreadsheet has, the next one numbered by counting on.
      {"rijnummer_te_groot", "ongeldig rijnummer \"9223372036854775807\""},
      {"gedeelde_tekst_ontbreekt", "cel A1: gedeelde tekst \"3\" bestaat niet"},
      {"ongeldige_xml", "ongeldige XML in xl/worksheets/sheet1.xml"},
  };
  for (const auto& [naam, reden] : gevallen) {
    SCOPED_TRACE(naam);
    Blad blad;
    blad.rijen = {{"oud"}};
    const std::string fout = lees_xlsx(bytes(naam), blad);
    EXPECT_NE(fout.find(reden), std::string::npos) << fout;
    EXPECT_TRUE(blad.rijen.empty());
  }
}

// The rows as CSV, in a mosque folder: the timetable reader reads them as a
// volunteer's CSV export, with line N of its problems on row N of the sheet.
TEST_F(Werkmappen, TheTimetableReaderReadsTheRowsAsCsv) {
  TempDir dir;
  auto moskee = [&](const std::string& csv) {
    fs::create_directories(dir / "m");
    schrijf(dir / "m" / "moskee.json", R"({"name": "Moskee Test"})");
    schrijf(dir / "m" / "rooster.csv", csv);
    return tervalo::lees_moskeeen({dir.pad()});
  };
  Blad blad;
  ASSERT_EQ(lees_xlsx(bytes("libreoffice"), blad), "");
  auto set = moskee(tervalo::als_csv(blad));
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  const auto* m = set.vind("m");
  ASSERT_NE(m, nullptr);
  const tervalo::Tijden maart1 = {{"fajr", "05:30"}, {"sunrise", "07:10"}, {"dhuhr", "13:30"},
                                  {"asr", "16:05"},  {"maghrib", "19:00"}, {"isha", "20:15"}};
  const auto dag1 = m->dag(tervalo::Datum{year{2024} / March / 1});
  ASSERT_TRUE(dag1);
  EXPECT_EQ(tervalo::tijden_van(*dag1), maart1);
  EXPECT_EQ(m->laatste(), (tervalo::Datum{year{2024} / March / 2}));

  // Headers over two lines in their cells, separators and quotes in a cell,
  // empty rows before the header and between days.
  Blad eigen;
  eigen.rijen = {{},
                 {"Datum", "Opmerking", "Fajr\nbegin", "Zonsopgang", "Dhuhr", "Asr", "Maghrib", "Isha"},
                 {"2024-03-01", "zie \"Rooster\"; ook, dit", "05:30", "07:10", "13:30", "16:05", "19:00", "20:15"},
                 {},
                 {"2024-03-02", "a,b\tc", "05:31", "07:08", "13:30", "16:06", "kwart over 7", "20:16"}};
  set = moskee(tervalo::als_csv(eigen));
  ASSERT_EQ(set.problemen.size(), 1u);
  EXPECT_EQ(set.problemen[0].regel, 5);
  EXPECT_NE(set.problemen[0].reden.find("maghrib"), std::string::npos) << set.problemen[0].reden;
  eigen.rijen[4][6] = "19:02";
  set = moskee(tervalo::als_csv(eigen));
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  const auto dag2 = set.vind("m")->dag(tervalo::Datum{year{2024} / March / 2});
  ASSERT_TRUE(dag2);
  EXPECT_EQ(tervalo::tijden_van(*dag2).at("maghrib"), "19:02");
}
