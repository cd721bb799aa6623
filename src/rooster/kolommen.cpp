/*
 * Works out which column of a timetable holds the date, each prayer's start, each congregation
 * time and Imsak. Headers are folded with vouw and matched word by word against a table; herken
 * turns one header into a kind and a mark for whether it names nothing else, and deel_in uses
 * these to give each kind a column number or a Dutch reason. The choices read by lees_keuzes are
 * stored folded and go before recognition.
 */
#include "prive/kolommen.h"

#include <algorithm>

#include "kern/vouwen.h"
#include "prive/intern.h"

namespace tervalo {
namespace {

struct Naam {
  std::string_view woord;
  int soort;
};

constexpr int DATUM = kolom::DATUM, FAJR = kolom::van_tijd(tijd::fajr),
              ZONSOPGANG = kolom::van_tijd(tijd::zonsopgang), DHUHR = kolom::van_tijd(tijd::dhuhr),
              ASR = kolom::van_tijd(tijd::asr), MAGHRIB = kolom::van_tijd(tijd::maghrib),
              ISHA = kolom::van_tijd(tijd::isha);
// The words are compared exactly with folded text, so a new spelling must be entered in the form
// vouw gives it.
constexpr Naam NAMEN[] = {
    {"datum", DATUM},     {"date", DATUM},                                                         //
    {"fajr", FAJR},       {"fajar", FAJR},   {"subh", FAJR},                                       //
    {"shuruq", ZONSOPGANG}, {"shurooq", ZONSOPGANG}, {"shuruk", ZONSOPGANG}, {"sunrise", ZONSOPGANG},
    {"zonsopgang", ZONSOPGANG},                                                                    //
    {"dhuhr", DHUHR},     {"zuhr", DHUHR},   {"zuhar", DHUHR}, {"duhr", DHUHR}, {"dhur", DHUHR},
    {"dhuhur", DHUHR},                                                                             //
    {"asr", ASR},         {"asar", ASR},     {"aser", ASR},                                        //
    {"maghrib", MAGHRIB}, {"magrib", MAGHRIB}, {"maghreb", MAGHRIB},                               //
    {"isha", ISHA},       {"ishaa", ISHA},   {"esha", ISHA},                                       //
    {"imsak", kolom::IMSAK}, {"suhoor", kolom::IMSAK}, {"suhur", kolom::IMSAK}, {"sahur", kolom::IMSAK},
    {"sehri", kolom::IMSAK},
};

// Sought as parts of the header with its spaces removed, so a word that vouw splits is still
// found.
constexpr std::string_view GEMEENTE[] = {"jamaat", "jamah", "jamaah", "iqamah", "iqama", "cemaat"};
constexpr std::string_view BEGIN[] = {"begins", "start", "adhan", "azan"};

int soort_van_woord(std::string_view w) {
  for (const auto& n : NAMEN)
    if (n.woord == w) return n.soort;
  return -1;
}

// The views point into t, so the folded string must outlive the list.
std::vector<std::string_view> woorden(std::string_view t) {
  std::vector<std::string_view> uit;
  while (!t.empty()) {
    size_t spatie = t.find(' ');
    uit.push_back(t.substr(0, spatie));
    if (spatie == std::string_view::npos) break;
    t.remove_prefix(spatie + 1);
  }
  return uit;
}

// What a header names: the kind (-1: nothing), and whether it names only
// that (possibly with a word for the start of the prayer).
struct Herkenning {
  int soort = -1;
  bool zuiver = false;
};

// Whether a word is (a piece of) a congregation word: "jama'at" folds to "jama at".
bool gemeente_stuk(std::string_view w) {
  for (auto g : GEMEENTE)
    if (g.find(w) != std::string_view::npos) return true;
  return false;
}

// A congregation word in the header changes the kind from the prayer's start to its congregation.
// "Fajr Jama'at" folds to "fajr jama at", joined "fajrjamaat": this holds "jamaat", "fajr" sets
// the kind, "jama" and "at" pass as pieces, and the result is Fajr's congregation, zuiver.
Herkenning herken(const std::string& kop) {
  std::string gevouwen = vouw(kop);
  std::string aaneen;
  for (char c : gevouwen)
    if (c != ' ') aaneen += c;
  bool gemeente = false;
  for (auto g : GEMEENTE)
    if (aaneen.find(g) != std::string::npos) gemeente = true;
  Herkenning h;
  bool ander = false;
  for (auto w : woorden(gevouwen)) {
    int s = soort_van_woord(w);
    if (s >= 0 && h.soort < 0) {
      // The first known word decides; a second one, as in "fajr isha", lands in the next branch,
      // so the header is not zuiver.
      h.soort = s;
    } else if (gemeente ? !gemeente_stuk(w)
                        : std::find(std::begin(BEGIN), std::end(BEGIN), w) == std::end(BEGIN)) {
      ander = true;
    }
  }
  if (gemeente) {
    // A prayer's congregation; sunrise, Imsak and the date have none.
    if (!kolom::is_tijd(h.soort) || h.soort == kolom::van_tijd(tijd::zonsopgang)) return {};
    h.soort = kolom::van_iqamah(kolom::tijd_van(h.soort));
  }
  h.zuiver = h.soort >= 0 && !ander;
  return h;
}

}  // namespace

// Takes exactly two words, the prayer first: "fajr iqamah" is accepted, "iqamah fajr" gives -1, as
// does sunrise.
int iqamah_soort(std::string_view naam) {
  const std::string gevouwen = vouw(naam);
  const auto w = woorden(gevouwen);
  if (w.size() != 2 || (w[1] != "iqamah" && w[1] != "iqama" && w[1] != "jamaat")) return -1;
  const int s = soort_van_woord(w[0]);
  if (!kolom::is_tijd(s) || s == kolom::van_tijd(tijd::zonsopgang)) return -1;
  return kolom::van_iqamah(kolom::tijd_van(s));
}

// The whole folded name must be one known word; the date and Imsak give -1, sunrise does not.
int tijd_soort(std::string_view naam) {
  const int s = soort_van_woord(vouw(naam));
  return kolom::is_tijd(s) ? kolom::tijd_van(s) : -1;
}

std::string kolom_naam(int i) {
  if (i == kolom::DATUM) return "datum";
  if (i == kolom::IMSAK) return "imsak";
  const std::string tijd = TIJD_SOORTEN[static_cast<size_t>(kolom::tijd_van(i))].key;
  return kolom::is_iqamah(i) ? "iqamah " + tijd : tijd;
}

// The start columns only: the choice of separator stays what it was before
// congregation columns were read.
int herkende_kolommen(const std::vector<std::string>& koppen) {
  int n = 0;
  for (const auto& k : koppen) {
    const int s = herken(k).soort;
    if (s >= 0 && !kolom::is_iqamah(s)) ++n;
  }
  return n;
}

// Each kind is settled on its own: first the mosque's choice, then recognition. An empty result
// means the table can be used; otherwise lees_tabel skips its rows.
std::vector<std::string> deel_in(const std::vector<std::string>& koppen, const Keuzes& keuzes, Indeling& uit) {
  std::vector<std::string> redenen;
  std::vector<Herkenning> herkend;
  std::vector<std::string> gevouwen;
  for (const auto& k : koppen) {
    herkend.push_back(herken(k));
    gevouwen.push_back(vouw(k));
  }
  std::vector<std::string> ontbrekend;
  for (int s = 0; s < AANTAL_KOLOMMEN; ++s) {
    uit[static_cast<size_t>(s)] = -1;
    const std::string& keuze = keuzes[static_cast<size_t>(s)];
    if (!keuze.empty()) {
      auto it = std::find(gevouwen.begin(), gevouwen.end(), keuze);
      if (it == gevouwen.end()) {
        redenen.push_back(std::string("kolom voor ") + kolom_naam(s) + " uit moskee.json ontbreekt: \"" +
                          kort(keuze) + "\"");
      } else {
        uit[static_cast<size_t>(s)] = static_cast<int>(it - gevouwen.begin());
      }
      // A choice that is not found does not fall back to recognition, so a misspelt choice is
      // reported rather than replaced by another column.
      continue;
    }
    // The pure names first; only without one, the others.
    for (bool zuiver : {true, false}) {
      std::vector<int> kandidaten;
      // With headers "Fajr" and "Fajr Mekka" the first round finds just the former, so the latter
      // does not count as a second candidate.
      for (size_t i = 0; i < koppen.size(); ++i)
        if (herkend[i].soort == s && herkend[i].zuiver == zuiver) kandidaten.push_back(static_cast<int>(i));
      if (kandidaten.empty()) continue;
      if (kandidaten.size() > 1 && kolom::is_iqamah(s)) break;  // optional: none rather than a guess
      if (kandidaten.size() > 1) {
        redenen.push_back(std::string("twee kolommen voor ") + kolom_naam(s) + ": \"" +
                          kort(koppen[static_cast<size_t>(kandidaten[0])]) + "\" en \"" +
                          kort(koppen[static_cast<size_t>(kandidaten[1])]) +
                          "\"; kies er een met \"kolommen\" in moskee.json");
      }
      // Set even when two candidates were reported, which keeps the same column from being listed
      // as missing as well.
      uit[static_cast<size_t>(s)] = kandidaten[0];
      break;
    }
    // Sunrise, congregation times and Imsak may be absent; the date and the other five times may
    // not.
    if (uit[static_cast<size_t>(s)] < 0 && s != kolom::van_tijd(tijd::zonsopgang) && !kolom::is_iqamah(s) &&
        s != kolom::IMSAK)
      ontbrekend.push_back(kolom_naam(s));
  }
  if (!ontbrekend.empty()) {
    std::string reden = ontbrekend.size() == 1 ? "ontbrekende kolom: " : "ontbrekende kolommen: ";
    for (size_t i = 0; i < ontbrekend.size(); ++i) reden += (i ? ", " : "") + ontbrekend[i];
    redenen.push_back(reden);
  }
  return redenen;
}

std::vector<std::string> lees_keuzes(const Json& kolommen, Keuzes& uit) {
  std::vector<std::string> redenen;
  if (!kolommen.is_object()) return {"\"kolommen\" is geen object"};
  for (const auto& [sleutel, waarde] : kolommen.items()) {
    int s = iqamah_soort(sleutel);
    if (s < 0) s = soort_van_woord(vouw(sleutel));
    if (s < 0) {
      redenen.push_back("\"kolommen\": onbekende kolom \"" + kort(sleutel) + "\"");
    } else if (!waarde.is_string() || vouw(waarde.get<std::string>()).empty()) {
      // A name that folds to nothing is refused because an empty entry in Keuzes means that no
      // choice was made.
      redenen.push_back("\"kolommen\": \"" + kort(sleutel) + "\" is geen kolomnaam");
    } else {
      // Two spellings of one prayer, such as "fajr" and "fajar", share an entry, and the one read
      // last stays.
      uit[static_cast<size_t>(s)] = vouw(waarde.get<std::string>());
    }
  }
  return redenen;
}

}  // namespace tervalo
