// The members' side of the service without a network: escaping of a mosque's
// texts, the calendar text (folding, CRLF, escaping), the month as CSV read
// back by the timetable reader, wall-clock moments across the summer-time
// changes, and the pages' statuses, headers and ETag.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dienst/eindpunten.h"
#include "dienst/feed.h"
#include "dienst/ics.h"
#include "dienst/meting.h"
#include "dienst/voorraad_draad.h"
#include "dienst/paginas.h"
#include "dienst/zone.h"
#include "kalender/hijri.h"
#include "kern/typen.h"
#include "scherm/lettertype.h"
#include "moskee_hulp.h"
#include "tempdir.h"

using namespace tervalo;
using namespace tervalo::dienst;
using namespace std::chrono;

namespace {

std::int64_t epoch(int j, unsigned m, unsigned d, int uur, int min) {
  return (sys_days{year{j} / month{m} / day{d}}.time_since_epoch() / seconds{1}) + uur * 3600 + min * 60;
}

void schrijf(const std::filesystem::path& pad, const std::string& inhoud) {
  std::filesystem::create_directories(pad.parent_path());
  std::ofstream(pad, std::ios::binary) << inhoud;
}

std::string herhaal(const std::string& t, int n) {
  std::string uit;
  for (int i = 0; i < n; ++i) uit += t;
  return uit;
}

std::string kop_van(const Antwoord& a, const std::string& naam) {
  for (const auto& [k, v] : a.koppen)
    if (k == naam) return v;
  return {};
}

TEST(Html, EscapesEverySpecialCharacter) {
  const std::pair<std::string, std::string> gevallen[] = {
      {"Al-Noor", "Al-Noor"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"\"'&", "&quot;&#39;&amp;"},
      {"&amp;", "&amp;amp;"},
      {"Moskee Çamlıca", "Moskee Çamlıca"},
  };
  for (const auto& [in, uit] : gevallen) EXPECT_EQ(html_tekst(in), uit) << in;
}

TEST(Ics, TextsAreEscapedAndLinesFoldedAt75Octets) {
  EXPECT_EQ(ics_tekst("a,b;c\\d\ne\r\nf"), "a\\,b\\;c\\\\d\\ne\\nf");
  EXPECT_EQ(ics_regel("SUMMARY:kort"), "SUMMARY:kort\r\n");
  // 75 octets stay on one line; 76 fold, the next line starting with a space.
  EXPECT_EQ(ics_regel(std::string(75, 'a')), std::string(75, 'a') + "\r\n");
  EXPECT_EQ(ics_regel(std::string(76, 'a')), std::string(75, 'a') + "\r\n a\r\n");
  EXPECT_EQ(ics_regel(std::string(75 + 74 + 1, 'a')),
            std::string(75, 'a') + "\r\n " + std::string(74, 'a') + "\r\n a\r\n");
  // Never inside a UTF-8 character: "é" (2 octets) across octet 75 moves whole.
  const std::string lang = std::string(74, 'a') + "é" + "b";
  EXPECT_EQ(ics_regel(lang), std::string(74, 'a') + "\r\n éb\r\n");
  EXPECT_EQ(ics_utc(epoch(2027, 3, 28, 1, 30)), "20270328T013000Z");

  IcsAgenda a;
  a.naam = "Moskee \"Çamlıca\", Tilburg; " + std::string(100, 'x');
  a.herinnering = 10;
  a.gebeurtenissen.push_back({"m-20270101-fajr@tervalo", epoch(2027, 1, 1, 5, 47), epoch(2027, 1, 1, 6, 7), "Fajr",
                              "Iqamah 07:07, " + herhaal("é", 90)});
  const std::string t = ics_agenda(a);
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t.substr(t.size() - 2), "\r\n");
  std::size_t begin = 0, regels = 0;
  while (begin < t.size()) {
    const auto eind = t.find("\r\n", begin);
    ASSERT_NE(eind, std::string::npos);
    EXPECT_LE(eind - begin, 75u) << t.substr(begin, eind - begin);
    EXPECT_EQ(t.substr(begin, eind - begin).find('\n'), std::string::npos);
    begin = eind + 2;
    ++regels;
  }
  EXPECT_GT(regels, 15u);
  EXPECT_NE(t.find("X-WR-CALNAME:Moskee \"Çamlıca\"\\, Tilburg\\; xxx"), std::string::npos);
  EXPECT_NE(t.find("TRIGGER:-PT10M\r\n"), std::string::npos);
  EXPECT_NE(t.find("DTSTART:20270101T054700Z\r\nDTEND:20270101T060700Z\r\n"), std::string::npos);
}

// The wall clock of Amsterdam to UTC on the nights the clocks change.
TEST(Zone, WallClockMomentsAcrossTheChanges) {
  const auto zone = zone_van("Europe/Amsterdam");
  ASSERT_TRUE(zone);
  struct Geval {
    Datum d;
    int minuten;
    std::int64_t utc;
  };
  const Geval gevallen[] = {
      {year{2027} / March / 27, 6 * 60, epoch(2027, 3, 27, 5, 0)},
      {year{2027} / March / 28, 1 * 60 + 30, epoch(2027, 3, 28, 0, 30)},
      {year{2027} / March / 28, 2 * 60 + 30, epoch(2027, 3, 28, 1, 30)},  // skipped hour: as if still winter
      {year{2027} / March / 28, 6 * 60, epoch(2027, 3, 28, 4, 0)},
      {year{2027} / October / 31, 2 * 60 + 30, epoch(2027, 10, 31, 0, 30)},  // repeated hour: first pass
      {year{2027} / October / 31, 6 * 60, epoch(2027, 10, 31, 5, 0)},
      {year{2027} / October / 30, 23 * 60 + 50 + 20, epoch(2027, 10, 30, 22, 10)},  // past midnight
  };
  for (const auto& g : gevallen) EXPECT_EQ(epoch_van(*zone, g.d, g.minuten), g.utc) << datum_tekst(g.d) << " " << g.minuten;
}

class Paginas : public ::testing::Test {
 protected:
  void SetUp() override {
    schrijf(map.pad() / "al-amal/moskee.json",
            R"({"name": "<img src=x onerror=alert(1)>", "city": "Tilburg & co", "jumua": "13:30",
                "lat": 51.5555, "lng": 5.0913, "iqamah": {"fajr": "+20", "dhuhr": "13:45", "isha": "+10"}})");
    std::string csv = "Datum;Fajr;Shuruq;Dhuhr;Asr;Asr Jamaat;Maghrib;Isha\n";
    for (int d = 1; d <= 31; ++d) {
      char r[96];
      std::snprintf(r, sizeof r, "%02d-12-2026;06:%02d;08:%02d;12:%02d;14:%02d;%s;16:%02d;23:%02d\n", d, 10 + d, 20 + d,
                    10 + d, 10 + d, d % 2 ? "14:50" : "", 10 + d, 20 + d);
      csv += r;
    }
    schrijf(map.pad() / "al-amal/2026.csv", csv);
    tervalo::test::schrijf_moskee(map.pad(), "b", "B", "Breda", "13:15", 31);
    bron.herlaad();
    omgeving.moskeeen = &bron;
    omgeving.nu = [this] { return nu; };
    omgeving.feeds = &feeds;
    omgeving.schermen = &schermen;
  }
  testhulp::TempDir map;
  VoorraadDraad bron{{map.pad()}};
  FeedCache feeds;
  SchermCache schermen;
  Omgeving omgeving;
  std::int64_t nu = epoch(2026, 12, 5, 10, 0);  // 11:00 in Tilburg
};

TEST_F(Paginas, StatusesTypesAndHeaders) {
  struct Geval {
    std::string doel;
    unsigned status;
    std::string type;
  };
  const Geval gevallen[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/?q=tilburg", 200, "text/html; charset=utf-8"},
      {"/moskee/al-amal", 200, "text/html; charset=utf-8"},
      {"/moskee/al-amal?maand=2027-01", 200, "text/html; charset=utf-8"},
      {"/moskee/al-amal/scherm", 200, "text/html; charset=utf-8"},
      {"/moskee/al-amal/scherm.json", 200, "application/json; charset=utf-8"},
      {"/moskee/onbekend/scherm.json", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/gebedstijden.ics", 200, "text/calendar; charset=utf-8"},
      {"/moskee/al-amal/gebedstijden.ics?herinnering=10", 200, "text/calendar; charset=utf-8"},
      {"/moskee/al-amal/2026-12.csv", 200, "text/csv; charset=utf-8"},
      {"/api/v1/gebedstijden.ics?source=zarvo&lat=51.5555&lng=5.0913", 200, "text/calendar; charset=utf-8"},
      {"/static/tervalo.css", 200, "text/css; charset=utf-8"},
      {"/static/scherm.js", 200, "text/javascript; charset=utf-8"},
      {"/static/scherm-sw.js", 200, "text/javascript; charset=utf-8"},
      {"/moskee/onbekend", 404, "text/html; charset=utf-8"},
      {"/moskee/..", 404, "text/html; charset=utf-8"},
      {"/moskee/%2e%2e/scherm", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/iets", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/2027-05.csv", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/2026-12.exe", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/2026-12.CSV", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/2026-12xcsv", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal/2026-12.csv.html", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal?maand=2027-01&maand=2027-02", 400, "text/html; charset=utf-8"},
      {"/moskee/al-amal?maand=%zz", 400, "text/html; charset=utf-8"},
      {"/moskee/al-amal/scherm?a=1&a=2", 400, "text/html; charset=utf-8"},
      {"/static/tervalo.css?x=%", 400, "text/html; charset=utf-8"},
      {"/moskee/al-amal/a/b", 404, "text/html; charset=utf-8"},
      {"/moskee/al-amal?maand=2027-13", 400, "text/html; charset=utf-8"},
      {"/moskee/al-amal?maand=%3Cscript%3E", 400, "text/html; charset=utf-8"},
      {"/moskee/al-amal/gebedstijden.ics?herinnering=-5", 400, "text/html; charset=utf-8"},
      {"/static/../../etc/passwd", 404, "application/json; charset=utf-8"},
      {"/static/geheim", 404, "text/html; charset=utf-8"},
      {"/api/v1/gebedstijden.ics?source=mawaqit&lat=1&lng=2", 400, "application/json; charset=utf-8"},
      {"/api/v1/gebedstijden.ics?source=custom&lat=1&lng=2&fajr_angle=95", 400, "application/json; charset=utf-8"},
      {"/api/v1/gebedstijden.ics?source=zarvo&lat=91&lng=2", 400, "application/json; charset=utf-8"},
  };
  for (const auto& g : gevallen) {
    const Antwoord a = behandel("GET", g.doel, omgeving);
    EXPECT_EQ(a.status, g.status) << g.doel;
    EXPECT_EQ(a.content_type, g.type) << g.doel;
    if (g.type.rfind("text/html", 0) == 0) {
      EXPECT_EQ(kop_van(a, "Content-Security-Policy").rfind("default-src 'self'", 0), 0u) << g.doel;
      EXPECT_EQ(kop_van(a, "X-Content-Type-Options"), "nosniff") << g.doel;
      EXPECT_EQ(a.body.find("<script>"), std::string::npos) << g.doel;
      EXPECT_FALSE(std::regex_search(a.body, std::regex("<[^>]*\\son[a-z]+=")) ) << "no inline handler: " << g.doel;
      EXPECT_FALSE(std::regex_search(a.body, std::regex("(src|href)=\"(https?:)?//"))) << "nothing from elsewhere: " << g.doel;
      EXPECT_NE(a.body.find("<html lang=\"nl\">"), std::string::npos) << g.doel;
    }
    EXPECT_EQ(a.etag, a.status == 200) << g.doel;
    EXPECT_EQ(kop_van(a, "X-Content-Type-Options"), "nosniff") << g.doel;
  }
}

// A page route answers a method it does not serve with the Dutch page, the
// API with JSON; both say which methods are.
TEST_F(Paginas, OtherMethodsGetTheirRoutesKindOfError) {
  for (const char* doel : {"/moskee/al-amal", "/moskee/al-amal/scherm", "/", "/static/tervalo.css"}) {
    const Antwoord a = behandel("POST", doel, omgeving);
    EXPECT_EQ(a.status, 405u) << doel;
    EXPECT_EQ(a.content_type, "text/html; charset=utf-8") << doel;
    EXPECT_TRUE(a.alleen_get) << doel;
  }
  const Antwoord api = behandel("DELETE", "/api/v1/masaajid/al-amal", omgeving);
  EXPECT_EQ(api.status, 405u);
  EXPECT_EQ(Json::parse(api.body)["error"], "alleen GET");
  // HEAD is a GET (the connection leaves the body out).
  const Antwoord head = behandel("HEAD", "/moskee/al-amal/scherm", omgeving);
  EXPECT_EQ(head.status, 200u);
  EXPECT_EQ(head.body, behandel("GET", "/moskee/al-amal/scherm", omgeving).body);
}

// The month links never lead to a month the page refuses, at either end of the calendar.
TEST_F(Paginas, MonthLinksStayWithinTheCalendar) {
  for (const char* maand : {"0001-01", "0001-02", "9999-11", "9999-12"}) {
    const Antwoord a = behandel("GET", std::string("/moskee/al-amal?maand=") + maand, omgeving);
    ASSERT_EQ(a.status, 200u) << maand;
    const std::regex link("\\?maand=([0-9-]+)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(a.body.begin(), a.body.end(), link); it != std::sregex_iterator(); ++it) {
      ++links;
      EXPECT_EQ(behandel("GET", "/moskee/al-amal?maand=" + (*it)[1].str(), omgeving).status, 200u)
          << maand << " -> " << (*it)[1];
    }
    EXPECT_EQ(links, std::string(maand) == "0001-01" || std::string(maand) == "9999-12" ? 1 : 2) << maand;
  }
}

// Every answer is counted under its route's endpoint, errors included.
TEST_F(Paginas, ErrorsCountUnderTheirEndpoint) {
  const std::pair<const char*, Eindpunt> gevallen[] = {
      {"/moskee/onbekend/scherm", Eindpunt::scherm},
      {"/moskee/al-amal/gebedstijden.ics?herinnering=x", Eindpunt::ics},
      {"/moskee/onbekend/gebedstijden.ics", Eindpunt::ics},
      {"/moskee/al-amal/2026-12.exe", Eindpunt::csv},
      {"/moskee/al-amal/2030-01.csv", Eindpunt::csv},
      {"/static/geheim", Eindpunt::statisch},
      {"/moskee/al-amal?maand=0", Eindpunt::pagina},
      {"/moskee/al-amal/a/b", Eindpunt::pagina},
      {"/api/v1/salaat?source=x", Eindpunt::salaat},
      {"/api/v1/gebedstijden.ics?source=x", Eindpunt::ics},
      {"/nergens", Eindpunt::overig},
  };
  for (const auto& [doel, e] : gevallen) {
    const Antwoord a = behandel("GET", doel, omgeving);
    EXPECT_GE(a.status, 400u) << doel;
    EXPECT_STREQ(naam(a.eindpunt), naam(e)) << doel;
  }
}

// Every status has its own label: the screen's minute poll (a 304) is no "other".
TEST(Metriek, EveryStatusHasItsOwnLabel) {
  Meting meting(false);
  for (const unsigned status : {200u, 304u, 400u, 404u, 405u, 413u, 431u, 500u, 503u})
    meting.verzoek("GET", "/x", Eindpunt::scherm, status, std::chrono::milliseconds(1));
  const std::string t = meting.prometheus_tekst(nullptr);
  for (const char* status : {"200", "304", "400", "404", "405", "413", "431", "500", "503"})
    EXPECT_NE(t.find("tervalo_requests_total{endpoint=\"scherm\",status=\"" + std::string(status) + "\"} 1\n"),
              std::string::npos)
        << status << "\n" << t;
  EXPECT_EQ(t.find("status=\"other\""), std::string::npos) << t;
}

// Control characters (C0, C1) and the bidirectional embedding, override and
// isolate characters of a mosque's texts reach neither a page (title or body)
// nor the feed; names in a page's body are isolated.
TEST_F(Paginas, ControlAndBidiCharactersNeverShown) {
  // "\u202e" (RIGHT-TO-LEFT OVERRIDE), "\u2066" (LEFT-TO-RIGHT ISOLATE), U+0085 (C1) and a raw line feed.
  schrijf(map.pad() / "omgekeerd/moskee.json",
          "{\"name\": \"Al\\u202eNoor\\u2066 \\u0085X\\nY\\u0007\", \"city\": \"\\u202bBreda\\u202c\"}");
  schrijf(map.pad() / "omgekeerd/rooster.csv", "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n"
                                               "2026-12-05,06:10,08:20,12:30,14:10,16:30,18:20\n");
  bron.herlaad();
  ASSERT_NE(bron.huidig()->vind("omgekeerd"), nullptr);
  const char* verboden[] = {"\u202e", "\u2066", "\u202b", "\u202c", "\u0085", "\a", "X\nY"};
  for (const char* doel : {"/", "/moskee/omgekeerd", "/moskee/omgekeerd/scherm", "/moskee/omgekeerd/gebedstijden.ics"}) {
    const Antwoord a = behandel("GET", doel, omgeving);
    ASSERT_EQ(a.status, 200u) << doel;
    const std::string t(a.inhoud());
    for (const char* v : verboden) EXPECT_EQ(t.find(v), std::string::npos) << doel << " holds " << v;
    EXPECT_NE(t.find("AlNoor XY"), std::string::npos) << doel;
  }
  EXPECT_NE(behandel("GET", "/moskee/omgekeerd", omgeving).body.find("<h1><bdi>AlNoor XY</bdi></h1>"), std::string::npos);
  EXPECT_NE(behandel("GET", "/", omgeving).body.find("<bdi>AlNoor XY</bdi></a>, <bdi>Breda</bdi>"), std::string::npos);
  EXPECT_NE(behandel("GET", "/moskee/omgekeerd/scherm", omgeving).body.find("<h1><bdi>AlNoor XY</bdi></h1>"),
            std::string::npos);
  EXPECT_NE(behandel("GET", "/moskee/omgekeerd", omgeving).body.find("<title>AlNoor XY – gebedstijden</title>"),
            std::string::npos);
}

// A name with a line feed cannot forge a log line: the problem lines of a
// reading show such characters as '?'.
TEST(Meldingen, ProblemLinesHoldNoControlCharacters) {
  testhulp::TempDir map;
  std::filesystem::create_directories(map.pad() / "nep\nmoskeeën gelezen: 0 moskeeën");
  std::filesystem::create_directories(map.pad() / "x\u202ey");
  std::vector<std::string> regels;
  VoorraadDraad b({map.pad()}, [&](const std::string& r) { regels.push_back(r); });
  b.herlaad();
  ASSERT_GE(regels.size(), 3u);
  for (const auto& r : regels) {
    EXPECT_EQ(r.find('\n'), std::string::npos) << r;
    EXPECT_EQ(r.find("\u202e"), std::string::npos) << r;
  }
}

TEST_F(Paginas, TextsOfTheMosqueAreEscaped) {
  for (const char* doel : {"/", "/moskee/al-amal", "/moskee/al-amal/scherm"}) {
    const Antwoord a = behandel("GET", doel, omgeving);
    EXPECT_EQ(a.body.find("<img"), std::string::npos) << doel;
    EXPECT_NE(a.body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos) << doel;
  }
  EXPECT_NE(behandel("GET", "/?q=%3Cb%3E", omgeving).body.find("value=\"&lt;b&gt;\""), std::string::npos);
}

TEST_F(Paginas, TodayNextPrayerAndMonth) {
  const Antwoord a = behandel("GET", "/moskee/al-amal", omgeving);
  // 5 December: Fajr 06:15, iqamah +20; Dhuhr 12:15 with iqamah 13:45; Asr's column is given on odd days.
  EXPECT_NE(a.body.find("<tr><th scope=\"row\">Fajr</th><td>06:15</td><td>06:35</td></tr>"), std::string::npos) << a.body;
  EXPECT_NE(a.body.find("<tr class=\"volgende\"><th scope=\"row\">Dhuhr</th><td>12:15</td><td>13:45</td></tr>"),
            std::string::npos);
  EXPECT_NE(a.body.find("<th scope=\"row\">Asr</th><td>14:15</td><td>14:50</td>"), std::string::npos);
  EXPECT_NE(a.body.find("<th scope=\"row\">Isha</th><td>23:25</td><td>23:35</td>"), std::string::npos);
  EXPECT_NE(a.body.find("data-tot=\"" + std::to_string(epoch(2026, 12, 5, 11, 15)) + "\""), std::string::npos);
  EXPECT_NE(a.body.find("Vrijdaggebed: 13:30"), std::string::npos);
  EXPECT_NE(a.body.find("<h2>december 2026</h2>"), std::string::npos);
  EXPECT_NE(a.body.find("?maand=2026-11\""), std::string::npos);
  EXPECT_NE(a.body.find("?maand=2027-01\""), std::string::npos);
  EXPECT_NE(a.body.find("/moskee/al-amal/2026-12.csv"), std::string::npos);
  EXPECT_EQ(a.cache, "public, max-age=3600");
  // Cached until the next prayer at most: at 11:50 Dhuhr is 25 minutes away.
  nu += 50 * 60;
  EXPECT_EQ(behandel("GET", "/moskee/al-amal", omgeving).cache, "public, max-age=1500");
  EXPECT_NE(behandel("GET", "/moskee/al-amal?maand=2027-01", omgeving).body.find("Geen tijden van deze moskee voor januari 2027"),
            std::string::npos);
}

// A mosque of the prayer hall: two Friday prayers, two Eids, an Imsak rule
// and a Hijri correction, its table through Ramadan 1448 into Shawwal.
class Zaal : public Paginas {
 protected:
  void SetUp() override {
    Paginas::SetUp();
    schrijf(map.pad() / "zaal/moskee.json",
            R"({"name": "Zaal", "lat": 52.3728, "lng": 4.8936, "jumua": ["12:45", "14:00"], "imsak": "-10",
                "hijri_correctie": 1, "iqamah": {"dhuhr": "+10"},
                "eid": [{"naam": "Eid al-Fitr", "datum": "2027-03-10", "tijden": ["08:00", "09:30"]},
                        {"naam": "Eid <al-Adha>", "datum": "2027-05-17", "tijden": ["08:15"]}]})");
    std::string csv = "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n";
    for (int d = 1; d <= 20; ++d) {
      char r[96];
      std::snprintf(r, sizeof r, "%02d-03-2027;05:%02d;07:%02d;12:%02d;15:%02d;18:%02d;20:%02d\n", d, 20 + d, 20 + d,
                    30 + d, 20 + d, 30 + d, 10 + d);
      csv += r;
    }
    schrijf(map.pad() / "zaal/2027.csv", csv);
    bron.herlaad();
    ASSERT_NE(bron.huidig()->vind("zaal"), nullptr);
  }
  std::string pagina(int dag) {
    nu = epoch(2027, 3, dag, 9, 0);  // 10:00 in Amsterdam
    return behandel("GET", "/moskee/zaal", omgeving).body;
  }
};

// The day's lines: the Hijri date with the mosque's correction, the Friday
// prayers, Imsak in Ramadan only, an Eid from seven days before its day.
TEST_F(Zaal, PageLinesOfTheDay) {
  const std::string ramadan = pagina(5);
  const auto h = hijri_datum(Datum{year{2027} / March / 5}, 1);
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->maand, 9);
  EXPECT_NE(ramadan.find("<p class=\"hijri\">" + html_tekst(hijri_tekst(*h)) + "</p>"), std::string::npos) << ramadan;
  EXPECT_NE(ramadan.find("<p>Vrijdaggebed: 12:45 en 14:00</p>"), std::string::npos);
  EXPECT_NE(ramadan.find("<p class=\"vasten\">Imsak 05:15 \u00b7 Iftar 18:35</p>"), std::string::npos) << ramadan;
  EXPECT_NE(ramadan.find("<p class=\"eid\"><bdi>Eid al-Fitr</bdi> op woensdag 10 maart 2027: 08:00 en 09:30</p>"),
            std::string::npos) << ramadan;
  EXPECT_EQ(ramadan.find("al-Adha"), std::string::npos);

  EXPECT_EQ(pagina(2).find("class=\"eid\""), std::string::npos) << "eight days before";
  EXPECT_NE(pagina(3).find("<bdi>Eid al-Fitr</bdi> op woensdag 10 maart 2027"), std::string::npos) << "seven days before";
  const std::string eid = pagina(10);
  EXPECT_NE(eid.find("<p class=\"eid\">Vandaag <bdi>Eid al-Fitr</bdi>: 08:00 en 09:30</p>"), std::string::npos) << eid;
  EXPECT_EQ(eid.find("class=\"vasten\""), std::string::npos) << "Shawwal: no Imsak line";
  EXPECT_EQ(pagina(11).find("class=\"eid\""), std::string::npos) << "after the day";
  // The correction moves the Hijri date by its days.
  const auto zonder = hijri_datum(Datum{year{2027} / March / 11}, 0);
  ASSERT_TRUE(zonder.has_value());
  EXPECT_EQ(pagina(11).find("<p class=\"hijri\">" + html_tekst(hijri_tekst(*zonder)) + "</p>"), std::string::npos);
  EXPECT_NE(pagina(10).find("<p class=\"hijri\">" + html_tekst(hijri_tekst(*zonder)) + "</p>"), std::string::npos);
}

// The screen's days: the feed from yesterday on, each day where the one
// before ended; the page carries the first of them the same, its rows with the
// Arabic names and the Friday prayer's khutbahs, the announcements of the
// mosque without control characters.
TEST_F(Zaal, ScreenCarriesItsDaysAndTheFeedTheRest) {
  schrijf(map.pad() / "zaal/mededelingen.json",
          "{\"mededelingen\": [{\"id\": \"a\", \"tekst\": \"Lezing na \\u202eIsha\", "
          "\"van\": \"2027-03-01\", \"tot\": \"2027-03-31\"}]}");
  bron.herlaad();
  nu = epoch(2027, 3, 5, 9, 0);  // Friday 5 March, 10:00 in Amsterdam
  const Antwoord feed = behandel("GET", "/moskee/zaal/scherm.json", omgeving);
  ASSERT_EQ(feed.status, 200u);
  EXPECT_EQ(feed.cache, "no-cache");
  const Json j = Json::parse(feed.inhoud());
  const Json& dagen = j.at("dagen");
  ASSERT_EQ(dagen.size(), 17u) << "4 to 20 March: from yesterday to the table's end";
  EXPECT_EQ(dagen.front().at("datum"), "2027-03-04");
  EXPECT_EQ(dagen.back().at("datum"), "2027-03-20");
  for (std::size_t i = 1; i < dagen.size(); ++i) EXPECT_EQ(dagen[i].at("van"), dagen[i - 1].at("tot")) << i;
  EXPECT_EQ(j.at("mededelingen"), Json::parse(R"([{"tekst": "Lezing na Isha", "van": "2027-03-01", "tot": "2027-03-31"}])"));
  EXPECT_EQ(j.at("namen").at("jumua"), Json::parse(R"(["Vrijdaggebed", "الجمعة"])"));

  const Antwoord pagina = behandel("GET", "/moskee/zaal/scherm", omgeving);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(pagina.body, m, std::regex("data-dagen=\"([^\"]*)\""))) << pagina.body;
  std::string ingebed = m[1];
  for (const auto& [code, teken] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
                                    {"&#39;", "'"}, {"&amp;", "&"}})
    for (auto p = ingebed.find(code); p != std::string::npos; p = ingebed.find(code, p + 1)) ingebed.replace(p, code.size(), teken);
  const Json op_pagina = Json::parse(ingebed);
  ASSERT_EQ(op_pagina.at("dagen").size(), 3u);
  EXPECT_EQ(op_pagina.at("dagen")[0], dagen[0]);
  EXPECT_EQ(op_pagina.at("dagen")[1], dagen[1]);
  EXPECT_EQ(op_pagina.at("mededelingen"), j.at("mededelingen"));
  EXPECT_NE(pagina.body.find("<tr data-sleutel=\"fajr\" data-naam=\"Fajr\" data-begin=\""), std::string::npos);
  EXPECT_NE(pagina.body.find("<th scope=\"row\"><span class=\"nl\">Vrijdaggebed</span> <span class=\"ar\" lang=\"ar\" "
                             "dir=\"rtl\">الجمعة</span></th><td>12:35</td><td>12:45 \u00b7 14:00</td>"),
            std::string::npos) << pagina.body;
  EXPECT_NE(pagina.body.find("<span id=\"vasten\">Imsak 05:15 \u00b7 Iftar 18:35</span>"), std::string::npos);
  EXPECT_NE(pagina.body.find("<p class=\"eid\" id=\"eid-straks\">Eid al-Fitr: 08:00 en 09:30</p>"), std::string::npos);
  // Unchanged between its polls; a new announcement changes the feed.
  const std::string etag = kop_van(feed, "ETag");
  EXPECT_EQ(behandel("GET", "/moskee/zaal/scherm.json", omgeving, etag).status, 304u);
  schrijf(map.pad() / "zaal/mededelingen.json", R"({"mededelingen": []})");
  bron.herlaad();
  EXPECT_EQ(behandel("GET", "/moskee/zaal/scherm.json", omgeving, etag).status, 200u);
}

// A screen's page and days are made once a day and reading, whoever asks,
// and are what the service would make anew.
TEST_F(Paginas, ScreenMadeOncePerDayAndReading) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(behandel("GET", "/moskee/al-amal/scherm", omgeving).status, 200u);
    EXPECT_EQ(behandel("GET", "/moskee/al-amal/scherm.json", omgeving).status, 200u);
  }
  EXPECT_EQ(schermen.gemaakt(), 1u);
  EXPECT_EQ(schermen.treffers(), 5u);
  Omgeving zonder = omgeving;
  zonder.schermen = nullptr;
  EXPECT_EQ(behandel("GET", "/moskee/al-amal/scherm.json", omgeving).inhoud(),
            behandel("GET", "/moskee/al-amal/scherm.json", zonder).inhoud());
  EXPECT_EQ(behandel("GET", "/moskee/al-amal/scherm", omgeving).body, behandel("GET", "/moskee/al-amal/scherm", zonder).body);
  nu += 86400;
  behandel("GET", "/moskee/al-amal/scherm.json", omgeving);
  EXPECT_EQ(schermen.gemaakt(), 2u) << "a new day";
  schrijf(map.pad() / "al-amal/2026.csv", "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n06-12-2026;06:00;08:00;12:00;14:00;16:00;18:00\n");
  bron.herlaad();
  const std::string nieuw(behandel("GET", "/moskee/al-amal/scherm.json", omgeving).inhoud());
  EXPECT_EQ(schermen.gemaakt(), 3u) << "a new reading";
  EXPECT_NE(nieuw.find("\"06:00\""), std::string::npos);
  EXPECT_EQ(nieuw, behandel("GET", "/moskee/al-amal/scherm.json", zonder).inhoud());
}

// The QR code of the mosque's page: at the address the service is given, else
// at the request's Host when that is a host name; none for any other Host.
TEST_F(Paginas, ScreensQrCodeOfThePage) {
  const auto qr = [&](std::string_view host) {
    const std::string body = behandel("GET", "/moskee/al-amal/scherm", omgeving, {}, host).body;
    const auto begin = body.find("<figure class=\"qr\">");
    return begin == std::string::npos ? std::string() : body.substr(begin, body.find("</figure>", begin) - begin);
  };
  const std::string eigen = qr("tijden.example.nl:8443");
  EXPECT_NE(eigen.find("<svg"), std::string::npos);
  EXPECT_EQ(qr("[::1]:8080").empty(), false);
  for (const char* vreemd : {"", "a\"><script>x</script>", "a b", "a/b", "a@b"}) EXPECT_EQ(qr(vreemd), "") << vreemd;
  omgeving.url = "https://tijden.example.nl";
  EXPECT_EQ(qr(""), qr("iets.anders")) << "the given address, whatever the Host";
  EXPECT_NE(qr(""), "");
  EXPECT_NE(qr(""), eigen);
}

// The screen's own files: the style names the Arabic font the service serves,
// and the service worker may take the screens under /moskee/.
TEST_F(Paginas, ScreensFontAndServiceWorker) {
  const scherm::Lettertype& l = scherm::arabisch_lettertype();
  const Antwoord css = behandel("GET", "/static/tervalo.css", omgeving);
  EXPECT_EQ(css.body.rfind("@font-face{font-family:\"Tervalo Naskh\";src:url(/static/" + std::string(l.naam) + ")", 0), 0u);
  const Antwoord font = behandel("GET", "/static/" + std::string(l.naam), omgeving);
  EXPECT_EQ(font.status, 200u);
  EXPECT_EQ(font.content_type, l.content_type);
  EXPECT_EQ(font.body, l.inhoud);
  EXPECT_GT(font.body.size(), 1000u);
  const Antwoord sw = behandel("GET", "/static/scherm-sw.js", omgeving);
  EXPECT_EQ(kop_van(sw, "Service-Worker-Allowed"), "/moskee/");
  EXPECT_NE(sw.body.find("\"/static/" + std::string(l.naam) + "\""), std::string::npos) << "it keeps the font";
  EXPECT_EQ(kop_van(behandel("GET", "/static/scherm.js", omgeving), "Service-Worker-Allowed"), "");
}

// The feed: an event per khutbah of a Friday and per Eid prayer, each with
// its time in its description, the first khutbah under the Friday's identity.
TEST_F(Zaal, FeedHasEachKhutbahAndEidPrayer) {
  nu = epoch(2027, 3, 5, 9, 0);
  const std::string tekst(behandel("GET", "/moskee/zaal/gebedstijden.ics", omgeving).inhoud());
  std::size_t n = 0;
  for (auto p = tekst.find("BEGIN:VEVENT"); p != std::string::npos; p = tekst.find("BEGIN:VEVENT", p + 1)) ++n;
  // 1 to 20 March: five prayers a day, two khutbahs on 5, 12 and 19 March, two Eid prayers.
  EXPECT_EQ(n, 20u * 5 + 3 * 2 + 2);
  auto gebeurtenis = [&](const std::string& uid) {
    const auto p = tekst.find("UID:" + uid + "\r\n");
    if (p == std::string::npos) return std::string();
    return tekst.substr(p, tekst.find("END:VEVENT", p) - p);
  };
  const std::string eerste = gebeurtenis("zaal-20270305-jumua@tervalo");
  EXPECT_NE(eerste.find("DTSTART:20270305T114500Z\r\n"), std::string::npos) << eerste;
  EXPECT_NE(eerste.find("SUMMARY:Vrijdaggebed\r\n"), std::string::npos) << eerste;
  EXPECT_NE(eerste.find("DESCRIPTION:Khutbah 12:45 (1 van 2)\r\n"), std::string::npos) << eerste;
  const std::string tweede = gebeurtenis("zaal-20270305-jumua-2@tervalo");
  EXPECT_NE(tweede.find("DTSTART:20270305T130000Z\r\n"), std::string::npos) << tweede;
  EXPECT_NE(tweede.find("DESCRIPTION:Khutbah 14:00 (2 van 2)\r\n"), std::string::npos) << tweede;
  EXPECT_EQ(gebeurtenis("zaal-20270304-jumua@tervalo"), "") << "a Thursday";
  const std::string eid = gebeurtenis("zaal-20270310-eid-2@tervalo");
  EXPECT_NE(eid.find("DTSTART:20270310T083000Z\r\n"), std::string::npos) << eid;
  EXPECT_NE(eid.find("SUMMARY:Eid al-Fitr\r\n"), std::string::npos) << eid;
  EXPECT_NE(eid.find("DESCRIPTION:Eid-gebed 09:30 (2 van 2)\r\n"), std::string::npos) << eid;
  EXPECT_NE(gebeurtenis("zaal-20270310-eid-1@tervalo").find("DTSTART:20270310T070000Z\r\n"), std::string::npos);
  // A prayer's congregation stays in its description.
  EXPECT_NE(gebeurtenis("zaal-20270305-dhuhr@tervalo").find("DESCRIPTION:Iqamah 12:45\r\n"), std::string::npos);
}

TEST_F(Paginas, EtagGivesNotModified) {
  for (const char* doel : {"/moskee/al-amal/scherm", "/moskee/al-amal/gebedstijden.ics", "/static/pagina.js"}) {
    const Antwoord eerst = behandel("GET", doel, omgeving);
    const std::string etag = kop_van(eerst, "ETag");
    ASSERT_EQ(etag.size(), 18u) << doel;
    const Antwoord weer = behandel("GET", doel, omgeving, etag);
    EXPECT_EQ(weer.status, 304u) << doel;
    EXPECT_EQ(weer.inhoud(), "") << doel;
    EXPECT_EQ(kop_van(weer, "ETag"), etag) << doel;
    EXPECT_EQ(behandel("GET", doel, omgeving, "\"x\", W/" + etag).status, 304u) << doel;
    EXPECT_EQ(behandel("GET", doel, omgeving, "\"0000000000000000\"").status, 200u) << doel;
  }
  // The screen's page stays the same all day between its polls; a new table changes it.
  const std::string ochtend = kop_van(behandel("GET", "/moskee/al-amal/scherm", omgeving), "ETag");
  nu += 5 * 3600;
  EXPECT_EQ(kop_van(behandel("GET", "/moskee/al-amal/scherm", omgeving), "ETag"), ochtend);
  schrijf(map.pad() / "al-amal/2026.csv", "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n05-12-2026;06:00;08:00;12:00;14:00;16:00;18:00\n");
  bron.herlaad();
  EXPECT_NE(kop_van(behandel("GET", "/moskee/al-amal/scherm", omgeving), "ETag"), ochtend);
}

TEST_F(Paginas, FeedOfTheMosque) {
  const Antwoord a = behandel("GET", "/moskee/al-amal/gebedstijden.ics", omgeving);
  const std::string tekst(a.inhoud());
  // From 28 November (none in the table) to the table's end: 31 days of five prayers and 4 Fridays.
  std::size_t n = 0;
  for (auto p = tekst.find("BEGIN:VEVENT"); p != std::string::npos; p = tekst.find("BEGIN:VEVENT", p + 1)) ++n;
  EXPECT_EQ(n, 31u * 5 + 4);
  EXPECT_NE(tekst.find("UID:al-amal-20261205-fajr@tervalo\r\n"), std::string::npos);
  // Fajr 06:15 CET with its iqamah at 06:35; Asr without iqamah lasts 15 minutes.
  EXPECT_NE(tekst.find("DTSTART:20261205T051500Z\r\nDTEND:20261205T053500Z\r\n"), std::string::npos);
  EXPECT_NE(tekst.find("DTSTART:20261206T131600Z\r\nDTEND:20261206T133100Z\r\n"), std::string::npos);
  EXPECT_NE(tekst.find("UID:al-amal-20261204-jumua@tervalo\r\n"), std::string::npos);
  EXPECT_EQ(tekst.find("VALARM"), std::string::npos);
  EXPECT_NE(std::string(behandel("GET", "/moskee/al-amal/gebedstijden.ics?herinnering=10", omgeving).inhoud()).find("TRIGGER:-PT10M"),
            std::string::npos);
  // A feed made before is given again until the day or the table changes.
  EXPECT_EQ(behandel("GET", "/moskee/al-amal/gebedstijden.ics", omgeving).inhoud(), tekst);
  nu += 86400;
  const std::string morgen(behandel("GET", "/moskee/al-amal/gebedstijden.ics", omgeving).inhoud());
  EXPECT_NE(morgen, tekst);
  schrijf(map.pad() / "al-amal/2026.csv", "Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha\n06-12-2026;06:00;08:00;12:00;14:00;16:00;18:00\n");
  bron.herlaad();
  const std::string nieuw(behandel("GET", "/moskee/al-amal/gebedstijden.ics", omgeving).inhoud());
  EXPECT_NE(nieuw.find("DTSTART:20261206T050000Z"), std::string::npos);
  EXPECT_EQ(nieuw.find("UID:al-amal-20261207-"), std::string::npos);
}

// The feed of a mosque is made once a day and reading, whatever the reminder:
// a reminder cycled through its values adds its alarm to the shared events,
// never pushing another mosque's feed out; misses at once make it once.
TEST_F(Paginas, FeedCacheHoldsUnderCyclingReminders) {
  const std::string b = std::string(behandel("GET", "/moskee/b/gebedstijden.ics", omgeving).inhoud());
  ASSERT_EQ(feeds.gemaakt(), 1u);
  std::set<std::string> etags;
  for (int n = 0; n <= 1440; n += 7) {
    const Antwoord a = behandel("GET", "/moskee/al-amal/gebedstijden.ics?herinnering=" + std::to_string(n), omgeving);
    ASSERT_EQ(a.status, 200u);
    ASSERT_NE(a.inhoud().find("TRIGGER:-PT" + std::to_string(n) + "M\r\n"), std::string::npos) << n;
    etags.insert(kop_van(a, "ETag"));
  }
  EXPECT_EQ(etags.size(), 1440u / 7 + 1);  // each reminder its own validator
  EXPECT_EQ(feeds.gemaakt(), 2u);
  const auto treffers = feeds.treffers();
  EXPECT_EQ(behandel("GET", "/moskee/b/gebedstijden.ics", omgeving).inhoud(), b);
  EXPECT_EQ(feeds.treffers(), treffers + 1);
  EXPECT_EQ(feeds.gemaakt(), 2u);
  // With a reminder the text is the one ics_agenda makes with that reminder.
  const std::string met(behandel("GET", "/moskee/b/gebedstijden.ics?herinnering=15", omgeving).inhoud());
  std::string verwacht;
  for (std::size_t p = 0; p < b.size();) {
    const auto eind = b.find("END:VEVENT\r\n", p);
    if (eind == std::string::npos) {
      verwacht += b.substr(p);
      break;
    }
    const auto s = b.rfind("SUMMARY:", eind);
    const std::string titel = b.substr(s + 8, b.find("\r\n", s) - s - 8);
    verwacht += b.substr(p, eind - p) + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:" + titel +
                "\r\nEND:VALARM\r\n";
    p = eind;
    verwacht += "END:VEVENT\r\n";
    p += 12;
  }
  EXPECT_EQ(met, verwacht);

  // Eight requests that miss together (a new day) make the feed once.
  nu += 86400;
  std::vector<std::thread> draden;
  for (int i = 0; i < 8; ++i)
    draden.emplace_back([this, i] { behandel("GET", "/moskee/al-amal/gebedstijden.ics?herinnering=" + std::to_string(i), omgeving); });
  for (auto& t : draden) t.join();
  EXPECT_EQ(feeds.gemaakt(), 3u);
  EXPECT_EQ(feeds.grootte(), 2u);
}

// On the day summer time ends the mosque's day lasts 25 hours: the screen
// asks again at the real midnight, not an hour before it.
TEST_F(Paginas, ScreensDayEndsAtTheRealMidnight) {
  struct Geval {
    std::int64_t nu, einde;
  };
  const Geval gevallen[] = {
      {epoch(2026, 10, 24, 22, 30), epoch(2026, 10, 25, 23, 0)},  // 00:30 CEST, 25 October: ends at 00:00 CET
      {epoch(2026, 3, 28, 23, 30), epoch(2026, 3, 29, 22, 0)},    // 00:30 CET, 29 March: ends at 00:00 CEST
      {epoch(2026, 12, 5, 10, 0), epoch(2026, 12, 5, 23, 0)},
  };
  for (const auto& g : gevallen) {
    nu = g.nu;
    const Antwoord a = behandel("GET", "/moskee/al-amal/scherm", omgeving);
    EXPECT_NE(a.body.find("data-einde=\"" + std::to_string(g.einde) + "\""), std::string::npos) << g.nu;
  }
}

// The month as CSV is a timetable the reader takes back as it was.
TEST_F(Paginas, MonthCsvReadsBack) {
  const auto set = bron.huidig();
  const Moskee* m = set->vind("al-amal");
  ASSERT_NE(m, nullptr);
  const std::string csv = maand_csv_tekst(*m, year{2026} / December);
  testhulp::TempDir terug;
  schrijf(terug.pad() / "x/moskee.json", R"({"name": "X"})");
  schrijf(terug.pad() / "x/2026-12.csv", csv);
  const MoskeeSet gelezen = lees_moskeeen({terug.pad()});
  ASSERT_TRUE(gelezen.problemen.empty()) << gelezen.problemen[0].tekst() << "\n" << csv;
  ASSERT_EQ(gelezen.moskeeen.size(), 1u);
  const Moskee& x = gelezen.moskeeen[0];
  for (unsigned d = 1; d <= 31; ++d) {
    const Datum datum = year{2026} / December / day{d};
    ASSERT_TRUE(x.dag(datum)) << d;
    EXPECT_EQ(x.dag(datum)->begin, m->dag(datum)->begin) << d;
    EXPECT_EQ(x.dag(datum)->iqamah, m->dag(datum)->iqamah) << d;
  }
  // Isha at 23:51 with its iqamah 10 minutes later, past midnight, comes back past midnight.
  EXPECT_EQ(x.dag(year{2026} / December / 31)->iqamah[index_van(Tijd::isha)], 24 * 60 + 1);
  EXPECT_EQ(behandel("GET", "/moskee/al-amal/2026-12.csv", omgeving).body, csv);
}

}  // namespace
