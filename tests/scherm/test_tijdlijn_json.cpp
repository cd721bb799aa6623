// The screen's days as JSON: one day's exact shape, and several days chained
// into one line without gap or overlap (an Isha after midnight, the night
// counting down to the next day's Fajr), with the names once.
#include <gtest/gtest.h>

#include "scherm/namen.h"
#include "scherm/tijdlijn_json.h"
#include "scherm_dag_hulp.h"

using namespace scherm_test;

TEST(SchermJson, OneDaysShape) {
  const Datum vrijdag = d(2026, 12, 18);
  Dag dag(vrijdag);
  dag.met("fajr", "06:45", "07:15").met("sunrise", "08:40").met("dhuhr", "12:36");
  dag.in.jumua = {tijd(vrijdag, "13:15"), tijd(vrijdag, "14:30")};
  dag.in.imsak = tijd(vrijdag, "06:35");
  dag.in.eid = {Eid{"Eid al-Fitr", d(2026, 12, 20), {tijd(d(2026, 12, 20), "08:00")}}};
  const Seconden m = middernacht(vrijdag);
  const auto t = [&](const char* hhmm) { return om(vrijdag, hhmm); };
  const Json verwacht = {
      {"datum", "2026-12-18"},
      {"hijri", "9 Rajab 1448"},
      {"ramadan", false},
      {"van", m},
      {"tot", m + 86400},
      {"rijen", Json::parse(R"([["fajr","06:45",["07:15"]],["sunrise","08:40",[]],)"
                            R"(["jumua","12:36",["13:15","14:30"]]])")},
      {"tijdlijn", Json::array({Json::array({m, "voor_gebed", "fajr", "Fajr", t("06:45")}),
                                Json::array({t("06:45"), "iqamah", "fajr", "Fajr", t("07:15")}),
                                Json::array({t("07:15"), "stil", "fajr"}),
                                Json::array({t("07:16"), "gebed", "fajr"}),
                                Json::array({t("07:26"), "voor_gebed", "sunrise", "Shuruq", t("08:40")}),
                                Json::array({t("08:40"), "voor_gebed", "jumua", "Vrijdaggebed", t("12:36")}),
                                Json::array({t("12:36"), "iqamah", "jumua", "Vrijdaggebed", t("13:15")}),
                                Json::array({t("13:15"), "stil", "jumua"}),
                                Json::array({t("13:16"), "gebed", "jumua"}),
                                Json::array({t("13:56"), "voor_gebed"})})},
      {"vasten", {{"regel", "Imsak 06:35"}}},  // no Maghrib that day: no Iftar
      {"eid", Json::array({{{"regel", "Eid al-Fitr: 08:00"}, {"vandaag", false}}})},
  };
  EXPECT_EQ(dag_json(scherm_dag(dag.in, Zaal{})), verwacht);
}

TEST(SchermJson, DaysChainedIntoOneLine) {
  // a summer's Saturday whose Isha is after midnight, then an ordinary Sunday, then a Monday
  std::vector<DagInvoer> dagen;
  Dag za(d(2026, 6, 20));
  za.met("fajr", "03:10", "03:40").met("isha", "00:35", "00:45", 1);
  dagen.push_back(za.in);
  Dag zo(d(2026, 6, 21));
  zo.met("fajr", "03:11", "03:40").met("isha", "23:55", "00:05", 0);
  zo.in.tijden["isha"].iqamah = tijd(d(2026, 6, 21), "00:05", 1);
  dagen.push_back(zo.in);
  Dag ma(d(2026, 6, 22));
  ma.met("fajr", "03:12").met("isha", "22:50");
  dagen.push_back(ma.in);
  Zaal zaal;
  zaal.stil = "Stilte alstublieft";
  const Json uit = dagen_json(dagen, zaal);

  EXPECT_EQ(uit["stil"], "Stilte alstublieft");
  ASSERT_EQ(uit["namen"].size(), NAMEN().size());
  EXPECT_EQ(uit["namen"]["jumua"], Json::array({"Vrijdaggebed", "الجمعة"}));
  EXPECT_EQ(uit["namen"]["sunrise"], Json::array({"Shuruq", "الشروق"}));
  ASSERT_EQ(uit["dagen"].size(), 3u);

  // Saturday lasts until its Isha is over; Sunday starts there
  const Json& j0 = uit["dagen"][0];
  const Json& j1 = uit["dagen"][1];
  const Json& j2 = uit["dagen"][2];
  EXPECT_EQ(j0["tot"], om(d(2026, 6, 20), "00:56", 1));
  EXPECT_EQ(j1["van"], j0["tot"]);
  EXPECT_EQ(j1["tijdlijn"][0], Json::array({om(d(2026, 6, 21), "00:56"), "voor_gebed", "fajr", "Fajr",
                                            om(d(2026, 6, 21), "03:11")}));
  // Sunday's Isha congregation after midnight: Monday starts after its prayer
  EXPECT_EQ(j1["tot"], om(d(2026, 6, 22), "00:16"));
  EXPECT_EQ(j2["van"], j1["tot"]);
  // Monday's night counts down to a Fajr it does not know: nothing ahead
  EXPECT_EQ(j2["tijdlijn"].back(), Json::array({om(d(2026, 6, 22), "23:01"), "voor_gebed"}));

  // one line: each day's intervals in order, the days edge to edge
  Seconden vorige = uit["dagen"][0]["van"].get<Seconden>();
  for (const auto& dag : uit["dagen"]) {
    EXPECT_EQ(dag["van"].get<Seconden>(), vorige);
    for (const auto& stap : dag["tijdlijn"]) {
      EXPECT_GE(stap[0].get<Seconden>(), vorige) << stap.dump();
      vorige = stap[0].get<Seconden>();
    }
    EXPECT_LT(vorige, dag["tot"].get<Seconden>());
    vorige = dag["tot"].get<Seconden>();
  }

  // a night before a known day counts down to that day's Fajr
  Dag zonder_isha(d(2026, 6, 23));
  zonder_isha.met("fajr", "03:12");
  const Json twee = dagen_json({zonder_isha.in, Dag(d(2026, 6, 24)).met("fajr", "03:13").in}, zaal);
  EXPECT_EQ(twee["dagen"][0]["tijdlijn"].back(),
            Json::array({om(d(2026, 6, 23), "03:23"), "voor_gebed", "fajr", "Fajr", om(d(2026, 6, 24), "03:13")}));
}
