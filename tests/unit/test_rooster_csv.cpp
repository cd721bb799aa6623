// The timetable written as CSV and read back by the timetable reader itself.
#include <gtest/gtest.h>

#include "rooster/rooster_csv.h"
#include "rooster/rooster.h"
#include "tempdir.h"

using namespace tervalo;
using testhulp::TempDir;

namespace {

Datum d(int y, unsigned m, unsigned dag) { return Datum{std::chrono::year(y), std::chrono::month(m), std::chrono::day(dag)}; }

int hm(int h, int m) { return h * 60 + m; }

// The mosque read from a folder holding this moskee.json and rooster.csv.
MoskeeSet lees(const TempDir& t, const std::string& json, const std::string& csv) {
  std::filesystem::create_directories(t / "noor");
  testhulp::schrijf(t / "noor" / "moskee.json", json);
  testhulp::schrijf(t / "noor" / "rooster.csv", csv);
  return lees_moskeeen({t.pad()});
}

}  // namespace

TEST(RoosterCsv, LeestTerugZoalsGeschreven) {
  std::vector<DagTijden> dagen = {
      {d(2027, 3, 1), {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
       {hm(5, 45), -1, hm(13, 15), -1, hm(18, 25), hm(20, 0)}},
      // No sunrise; no congregation at all.
      {d(2027, 3, 2), {hm(5, 28), -1, hm(12, 45), hm(15, 41), hm(18, 22), hm(19, 52)}, {-1, -1, -1, -1, -1, -1}},
      // Summer in the north: isha past midnight, and its congregation after it.
      {d(2027, 6, 20), {hm(3, 5), hm(5, 20), hm(13, 45), hm(18, 0), hm(22, 5), hm(0, 40)},
       {-1, -1, -1, -1, hm(22, 15), hm(0, 50)}},
      // Congregations past midnight: maghrib late, isha before midnight with its congregation after.
      {d(2027, 6, 21), {hm(3, 5), hm(5, 20), hm(13, 45), hm(18, 0), hm(23, 50), hm(23, 55)},
       {-1, -1, -1, -1, 24 * 60 + 10, 24 * 60 + 20}},
  };
  TempDir t;
  const auto set = lees(t, R"({"name": "Noor"})", rooster_csv(dagen));
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  const Moskee* m = set.vind("noor");
  ASSERT_NE(m, nullptr);
  for (const auto& dag : dagen) {
    const auto rij = m->dag(dag.datum);
    ASSERT_TRUE(rij) << datum_tekst(dag.datum);
    EXPECT_EQ(rij->begin, dag.begin) << datum_tekst(dag.datum);
    EXPECT_EQ(rij->iqamah, dag.iqamah) << datum_tekst(dag.datum);
  }
}

TEST(RoosterCsv, LegeIqamahLaatDeRegelVanMoskeeJsonGelden) {
  std::vector<DagTijden> dagen = {
      {d(2027, 3, 1), {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
       {-1, -1, hm(13, 30), -1, -1, -1}}};
  TempDir t;
  const auto set = lees(t, R"({"name": "Noor", "iqamah": {"dhuhr": "+10", "asr": "+15"}})", rooster_csv(dagen));
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  const auto rij = set.vind("noor")->dag(d(2027, 3, 1));
  ASSERT_TRUE(rij);
  EXPECT_EQ(rij->iqamah[2], hm(13, 30));         // the table's own cell wins
  EXPECT_EQ(rij->iqamah[3], hm(15, 55));         // the rule fills the empty cell
}

TEST(RoosterCsv, KoppenDieDeMoskeeKoos) {
  // moskee.json chooses headers; the written table must carry them or the reader refuses it.
  const std::string json = R"j({"name": "Noor", "kolommen": {"fajr": "Subh (begin)", "isha iqamah": "Isha; jamaat"}})j";
  std::vector<DagTijden> dagen = {
      {d(2027, 3, 1), {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
       {-1, -1, -1, -1, -1, hm(20, 5)}}};
  TempDir t;
  const auto set = lees(t, json, rooster_csv(dagen, Json::parse(json)));
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  EXPECT_EQ(set.vind("noor")->dag(d(2027, 3, 1))->iqamah[5], hm(20, 5));
}

TEST(RoosterCsv, WeigertWatDeLezerNietTerugNeemt) {
  const std::array<int, 6> tijden = {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)};
  const std::vector<std::vector<DagTijden>> fout = {
      {{d(2027, 3, 1), {hm(5, 30), hm(7, 10), -1, hm(15, 40), hm(18, 20), hm(19, 50)}, {-1, -1, -1, -1, -1, -1}}},
      {{d(2027, 3, 1), {hm(24, 0), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
        {-1, -1, -1, -1, -1, -1}}},
      {{d(2027, 3, 1), tijden, {hm(5, 0), -1, -1, -1, -1, -1}}},            // before the start
      {{d(2027, 3, 1), tijden, {-1, -1, -1, -1, 24 * 60 + 10, -1}}},        // 5 h 50 after maghrib
  };
  for (const auto& dagen : fout) EXPECT_THROW(rooster_csv(dagen), std::invalid_argument);
}

TEST(RoosterCsv, KopEnRegelsEvenBreed) {
  const std::vector<DagTijden> dagen = {
      {d(2027, 3, 1), {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
       {hm(5, 45), -1, hm(13, 15), -1, hm(18, 25), hm(20, 0)}}};
  const std::string csv = rooster_csv(dagen);
  EXPECT_EQ(csv,
            "datum,fajr,sunrise,dhuhr,asr,maghrib,isha,fajr iqamah,dhuhr iqamah,asr iqamah,maghrib iqamah,isha iqamah\n"
            "2027-03-01,05:30,07:10,12:45,15:40,18:20,19:50,05:45,13:15,,18:25,20:00\n");
}

// A table's own Imsak is written as a column when a day has one, and read back;
// a day without one keeps an empty cell.
TEST(RoosterCsv, ImsakAlsKolom) {
  DagTijden met{d(2027, 3, 1), {hm(5, 30), hm(7, 10), hm(12, 45), hm(15, 40), hm(18, 20), hm(19, 50)},
                {-1, -1, -1, -1, -1, -1}, hm(5, 18)};
  DagTijden zonder{d(2027, 3, 2), {hm(5, 28), hm(7, 8), hm(12, 45), hm(15, 41), hm(18, 22), hm(19, 52)},
                   {-1, -1, -1, -1, -1, -1}};
  const std::string csv = rooster_csv({met, zonder});
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "datum,fajr,sunrise,dhuhr,asr,maghrib,isha,fajr iqamah,dhuhr iqamah,asr iqamah,maghrib iqamah,isha iqamah,imsak");
  TempDir t;
  const auto set = lees(t, R"({"name": "Noor"})", csv);
  ASSERT_TRUE(set.problemen.empty()) << set.problemen[0].tekst();
  const Moskee* m = set.vind("noor");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->dag(met.datum)->imsak, hm(5, 18));
  EXPECT_EQ(m->dag(zonder.datum)->imsak, -1);
  EXPECT_EQ(rooster_csv({zonder}).find("imsak"), std::string::npos) << "no column without an Imsak";
}
