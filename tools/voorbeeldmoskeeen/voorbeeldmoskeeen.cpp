// Writes two fictional mosques for the tests and the demo: a year of days
// computed on the device plus a fixed number of minutes, each in the form a
// volunteer's spreadsheet would export it. Never installed.
//
//   voorbeeldmoskeeen DOELMAP [YYYY-MM-DD]
//
// The days start at the given date (default: the first day of this month).
// The times are those of Europe/Amsterdam, where both mosques stand. After
// writing, the folders are read back with the timetable reader and compared
// day by day; any difference fails the run.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>

#include "kern/klok.h"
#include "kern/berekening.h"
#include "rooster/rooster.h"
#include "rooster/tijdtekst.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr int AANTAL_DAGEN = 365;

struct Voorbeeld {
  const char* slug;
  const char* details;  // moskee.json
  double lat, lng;
  int minuten;          // added to every computed time
  bool nederlands;      // ';', DD-MM-YYYY and a congregation column; else ',' and ISO dates
};

const Voorbeeld VOORBEELDEN[] = {
    {"voorbeeld-al-amal",
     R"json({
  "name": "Voorbeeldmoskee Al-Amal",
  "label": "Al-Amal (fictief voorbeeld)",
  "city": "Tilburg",
  "jumua": "13:30",
  "lat": 51.5555,
  "lng": 5.0913
}
)json",
     51.5555, 5.0913, 3, true},
    {"voorbeeld-ulu-camii",
     R"json({
  "name": "Ulu Voorbeeld Camii",
  "label": "Ulu Camii (fictief voorbeeld)",
  "city": "Eindhoven",
  "jumua": "13:15",
  "lat": 51.4416,
  "lng": 5.4697
}
)json",
     51.4416, 5.4697, -2, false},
};

// Writes beside the target, then renames.
bool schrijf(const fs::path& pad, const std::string& inhoud) {
  fs::path tijdelijk = pad;
  tijdelijk += ".tmp";
  {
    std::ofstream uit(tijdelijk, std::ios::binary | std::ios::trunc);
    uit << inhoud;
    if (!uit.flush()) return false;
  }
  std::error_code ec;
  fs::rename(tijdelijk, pad, ec);
  return !ec;
}

std::string dag_maand_jaar(const tervalo::Datum& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                static_cast<int>(d.year()));
  return buf;
}

// The table of one mosque, and the days as the reader should give them back.
bool maak_tabel(const Voorbeeld& v, const tervalo::Datum& begin, std::string& csv,
                std::vector<tervalo::Tijden>& dagen) {
  auto bron = tervalo::bron_parameters(tervalo::Json{{"methode", "zarvo"}});
  if (!bron) return false;
  for (double& c : bron->correctie) c = v.minuten;
  const char s = v.nederlands ? ';' : ',';
  csv = v.nederlands ? "Datum;Fajr;Fajr Jamaat;Shuruq;Dhuhr;Asr;Maghrib;Isha\r\n"
                     : "date,fajr,sunrise,dhuhr,asr,maghrib,isha\n";
  for (int i = 0; i < AANTAL_DAGEN; ++i) {
    const tervalo::Datum d{sys_days(begin) + days{i}};
    tervalo::Tijden t = tervalo::bereken_tijden(v.lat, v.lng, d, *bron);
    if (t.size() != 6) return false;
    csv += v.nederlands ? dag_maand_jaar(d) : tervalo::datum_tekst(d);
    for (const char* sleutel : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}) {
      csv += s;
      csv += t[sleutel];
      if (v.nederlands && sleutel == std::string_view("fajr")) {
        // The congregation a quarter of an hour later: its iqamah.
        int m = *tervalo::lees_tijd(t[sleutel]) + 15;
        csv += s + tervalo::tijd_tekst(m % 1440);
      }
    }
    csv += v.nederlands ? "\r\n" : "\n";
    dagen.push_back(std::move(t));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "gebruik: voorbeeldmoskeeen DOELMAP [JJJJ-MM-DD]\n";
    return 2;
  }
  ::setenv("TZ", "Europe/Amsterdam", 1);
  ::tzset();
  tervalo::Datum begin;
  if (argc == 3) {
    if (tervalo::lees_datum(argv[2], begin, tervalo::TABEL_DATUM) != tervalo::DatumFout::geen) {
      std::cerr << "voorbeeldmoskeeen: onbekende datum: " << argv[2] << "\n";
      return 2;
    }
  } else {
    const tervalo::Datum vandaag = tervalo::vandaag();
    begin = vandaag.year() / vandaag.month() / day{1};
  }
  const fs::path doel = argv[1];
  std::vector<std::vector<tervalo::Tijden>> verwacht;
  for (const auto& v : VOORBEELDEN) {
    std::string csv;
    verwacht.emplace_back();
    std::error_code ec;
    fs::create_directories(doel / v.slug, ec);
    if (ec || !maak_tabel(v, begin, csv, verwacht.back()) || !schrijf(doel / v.slug / "moskee.json", v.details) ||
        !schrijf(doel / v.slug / "rooster.csv", csv)) {
      std::cerr << "voorbeeldmoskeeen: kan " << (doel / v.slug).string() << " niet schrijven\n";
      return 1;
    }
  }

  // Read back as a user's widget would.
  auto set = tervalo::lees_moskeeen({doel});
  bool goed = set.problemen.empty();
  for (const auto& p : set.problemen) std::cerr << "voorbeeldmoskeeen: " << p.tekst() << "\n";
  for (size_t i = 0; i < std::size(VOORBEELDEN); ++i) {
    const tervalo::Moskee* m = set.vind(VOORBEELDEN[i].slug);
    for (int d = 0; m && d < AANTAL_DAGEN; ++d) {
      const auto dag = m->dag(tervalo::Datum{sys_days(begin) + days{d}});
      if (!dag || tervalo::tijden_van(*dag) != verwacht[i][static_cast<size_t>(d)]) m = nullptr;
    }
    if (!m) {
      std::cerr << "voorbeeldmoskeeen: " << VOORBEELDEN[i].slug << " leest niet terug zoals geschreven\n";
      goed = false;
    }
  }
  return goed ? 0 : 1;
}
