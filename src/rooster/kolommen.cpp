#include "rooster/kolommen.h"

#include <algorithm>

#include "kern/vouwen.h"
#include "rooster/intern.h"

namespace tervalo {
namespace {

struct Naam {
  std::string_view woord;
  int soort;
};

constexpr Naam NAMEN[] = {
    {"datum", 0},     {"date", 0},                                                         //
    {"fajr", 1},      {"fajar", 1},   {"subh", 1},                                         //
    {"shuruq", 2},    {"shurooq", 2}, {"shuruk", 2}, {"sunrise", 2}, {"zonsopgang", 2},    //
    {"dhuhr", 3},     {"zuhr", 3},    {"zuhar", 3},  {"duhr", 3},    {"dhur", 3},  {"dhuhur", 3},
    {"asr", 4},       {"asar", 4},    {"aser", 4},                                         //
    {"maghrib", 5},   {"magrib", 5},  {"maghreb", 5},                                      //
    {"isha", 6},      {"ishaa", 6},   {"esha", 6},
};

constexpr std::string_view GEMEENTE[] = {"jamaat", "jamah", "jamaah", "iqamah", "iqama"};
constexpr std::string_view BEGIN[] = {"begins", "start", "adhan", "azan"};

int soort_van_woord(std::string_view w) {
  for (const auto& n : NAMEN)
    if (n.woord == w) return n.soort;
  return -1;
}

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

Herkenning herken(const std::string& kop) {
  std::string gevouwen = vouw(kop);
  std::string aaneen;
  for (char c : gevouwen)
    if (c != ' ') aaneen += c;
  for (auto g : GEMEENTE)
    if (aaneen.find(g) != std::string::npos) return {};
  Herkenning h;
  bool ander = false;
  for (auto w : woorden(gevouwen)) {
    int s = soort_van_woord(w);
    if (s >= 0 && h.soort < 0) {
      h.soort = s;
    } else if (std::find(std::begin(BEGIN), std::end(BEGIN), w) == std::end(BEGIN)) {
      ander = true;
    }
  }
  h.zuiver = h.soort >= 0 && !ander;
  return h;
}

}  // namespace

const char* kolom_naam(int i) { return i == DATUM ? "datum" : TIJD_SLEUTELS[static_cast<size_t>(i - 1)]; }

int herkende_kolommen(const std::vector<std::string>& koppen) {
  int n = 0;
  for (const auto& k : koppen)
    if (herken(k).soort >= 0) ++n;
  return n;
}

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
      continue;
    }
    // The pure names first; only without one, the others.
    for (bool zuiver : {true, false}) {
      std::vector<int> kandidaten;
      for (size_t i = 0; i < koppen.size(); ++i)
        if (herkend[i].soort == s && herkend[i].zuiver == zuiver) kandidaten.push_back(static_cast<int>(i));
      if (kandidaten.empty()) continue;
      if (kandidaten.size() > 1) {
        redenen.push_back(std::string("twee kolommen voor ") + kolom_naam(s) + ": \"" +
                          kort(koppen[static_cast<size_t>(kandidaten[0])]) + "\" en \"" +
                          kort(koppen[static_cast<size_t>(kandidaten[1])]) +
                          "\"; kies er een met \"kolommen\" in moskee.json");
      }
      uit[static_cast<size_t>(s)] = kandidaten[0];
      break;
    }
    if (uit[static_cast<size_t>(s)] < 0 && s != ZONSOPGANG + 1) ontbrekend.push_back(kolom_naam(s));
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
    int s = soort_van_woord(vouw(sleutel));
    if (s < 0) {
      redenen.push_back("\"kolommen\": onbekende kolom \"" + kort(sleutel) + "\"");
    } else if (!waarde.is_string() || vouw(waarde.get<std::string>()).empty()) {
      redenen.push_back("\"kolommen\": \"" + kort(sleutel) + "\" is geen kolomnaam");
    } else {
      uit[static_cast<size_t>(s)] = vouw(waarde.get<std::string>());
    }
  }
  return redenen;
}

}  // namespace tervalo
