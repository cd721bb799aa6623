// One mosque folder: moskee.json and the timetables beside it.
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "kern/vouwen.h"
#include "prive/csv_tabel.h"
#include "prive/intern.h"
#include "prive/kolommen.h"
#include "rooster/tijdtekst.h"

namespace tervalo {

namespace fs = std::filesystem;

namespace {

// A congregation time of moskee.json's "iqamah": minutes after the start
// ("+20") or a fixed time ("13:45").
struct IqamahRegel {
  enum { geen, relatief, vast } soort = geen;
  // For relatief the minutes after the prayer's start, for vast the minutes since midnight: "+20"
  // gives 20, "13:45" gives 825.
  int minuten = 0;
};
using IqamahRegels = std::array<IqamahRegel, AANTAL_TIJDEN>;

// The longest congregation after its start, "+180".
constexpr int MAX_IQAMAH_NA = 180;

// "+N" (N minutes, 0 to MAX_IQAMAH_NA); nothing for anything else.
std::optional<int> lees_relatief(std::string_view t) {
  t = bijgesneden(t);
  // At most three characters follow the plus, so n cannot go above 999 and needs no overflow check
  // before the limit is applied.
  if (t.size() < 2 || t.size() > 4 || t[0] != '+') return std::nullopt;
  int n = 0;
  for (char c : t.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > MAX_IQAMAH_NA) return std::nullopt;
  return n;
}

// A row as read, with where it came from (to report a date given twice).
struct GelezenDag {
  RoosterDag dag;
  // Index into the list of tables in lees_moskee_map, used to name the file when a date comes
  // twice.
  std::uint32_t bestand;
  int regel;
};

bool is_tekst_of_leeg(const Json& d, const char* naam) {
  auto it = d.find(naam);
  return it == d.end() || it->is_null() || it->is_string();
}

// The line where arrays and objects nest deeper than `max`, or 0. (Deeper
// nesting would exhaust the stack of whoever copies or writes the details.)
int te_diep(std::string_view tekst, int max) {
  // Works on the raw text, because it has to run before Json::parse. Brackets inside strings do
  // not count towards the depth.
  int diepte = 0, regel = 1;
  bool in_tekst = false;
  for (size_t i = 0; i < tekst.size(); ++i) {
    char c = tekst[i];
    if (c == '\n') {
      ++regel;
    } else if (in_tekst) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_tekst = false;
    } else if (c == '"') {
      in_tekst = true;
    } else if (c == '[' || c == '{') {
      if (++diepte > max) return regel;
    } else if (c == ']' || c == '}') {
      --diepte;
    }
  }
  return 0;
}

// A wrong entry gives a reason and the rest is still read, so the mistakes in the object come out
// together.
void lees_iqamah(const Json& iqamah, IqamahRegels& regels, const std::function<void(std::string)>& fout) {
  if (!iqamah.is_object()) return fout("\"iqamah\" is geen object");
  for (const auto& [sleutel, waarde] : iqamah.items()) {
    const int t = tijd_soort(sleutel);
    if (t < 0 || t == tijd::zonsopgang) {
      fout("\"iqamah\": onbekend gebed \"" + kort(sleutel) + "\"");
      continue;
    }
    const std::string* tekst = waarde.is_string() ? &waarde.get_ref<const std::string&>() : nullptr;
    IqamahRegel& r = regels[static_cast<size_t>(t)];
    if (const auto na = tekst ? lees_relatief(*tekst) : std::nullopt) {
      r = {IqamahRegel::relatief, *na};
    } else if (const auto vast = tekst && tekst->size() == 5 ? lees_tijd(*tekst) : std::nullopt) {
      // A fixed time must have five characters, so "7:30" is refused here and has to be written
      // "07:30".
      r = {IqamahRegel::vast, *vast};
    } else {
      fout("\"iqamah\": \"" + kort(sleutel) + "\" is geen tijd HH:MM en geen +minuten (0 tot " +
           std::to_string(MAX_IQAMAH_NA) + ")");
    }
  }
}

// What moskee.json says about reading the tables.
struct TabelRegels {
  Keuzes keuzes;
  IqamahRegels iqamah{};
  ImsakRegel imsak;
};

// Reads moskee.json into data and regels. Text that is nested too deep, no JSON or no object ends
// the reading at once; after that each check adds its reason and the next still runs, so data is
// filled even when something is wrong, and it is the caller that rejects it.
void lees_details(const fs::path& pad, const std::string& inhoud, Moskee::Data& data, TabelRegels& regels,
                  std::vector<Probleem>& problemen) {
  if (int regel = te_diep(inhoud, 64)) {
    problemen.push_back({pad, regel, "JSON dieper genest dan 64 niveaus"});
    return;
  }
  Json d;
  try {
    d = Json::parse(inhoud);
  } catch (const Json::parse_error& e) {
    size_t tot = std::min(inhoud.size(), e.byte > 0 ? static_cast<size_t>(e.byte - 1) : size_t{0});
    int regel = 1 + static_cast<int>(std::count(inhoud.begin(), inhoud.begin() + static_cast<std::ptrdiff_t>(tot), '\n'));
    problemen.push_back({pad, regel, "geen geldige JSON"});
    return;
  }
  if (!d.is_object()) {
    problemen.push_back({pad, 0, "geen JSON-object"});
    return;
  }
  auto fout = [&](std::string reden) { problemen.push_back({pad, 0, std::move(reden)}); };
  auto naam = d.find("name");
  if (naam == d.end() || naam->is_null()) {
    fout("\"name\" ontbreekt");
  } else if (!naam->is_string()) {
    fout("\"name\" is geen tekst");
  } else if (bijgesneden(naam->get_ref<const std::string&>()).empty()) {
    fout("\"name\" is leeg");
  }
  for (const char* lid : {"label", "city"})
    if (!is_tekst_of_leeg(d, lid)) fout(std::string("\"") + lid + "\" is geen tekst");
  lees_zaal_details(d, data, regels.imsak, fout);
  auto graad = [&](const char* lid, double grens, const char* reden) {
    auto it = d.find(lid);
    if (it == d.end() || it->is_null()) return;
    if (!it->is_number() || !(std::abs(it->get<double>()) <= grens)) fout(reden);
  };
  graad("lat", 90, "\"lat\" is geen breedtegraad (-90 tot 90)");
  graad("lng", 180, "\"lng\" is geen lengtegraad (-180 tot 180)");
  auto kolommen = d.find("kolommen");
  if (kolommen != d.end())
    for (auto& reden : lees_keuzes(*kolommen, regels.keuzes)) fout(std::move(reden));
  if (auto iqamah = d.find("iqamah"); iqamah != d.end() && !iqamah->is_null())
    lees_iqamah(*iqamah, regels.iqamah, fout);

  // Builds the search text from the folded name, label and city, separated by a space. Parts that
  // are no string or fold to nothing are left out and add no space.
  for (const char* lid : {"name", "label", "city"}) {
    auto it = d.find(lid);
    if (it == d.end() || !it->is_string()) continue;
    std::string gevouwen = vouw(it->get_ref<const std::string&>());
    if (gevouwen.empty()) continue;
    if (!data.zoektekst.empty()) data.zoektekst += ' ';
    data.zoektekst += gevouwen;
    // Comparing as string_view compares the characters; two char pointers would compare addresses.
    if (lid == std::string_view("name")) data.naam_gevouwen = gevouwen;
  }
  // Moved last, since the iterators and references above point into d.
  data.details = std::move(d);
}

// Expects the required times to be present; just sunrise may be -1 and is then skipped, which
// compares Dhuhr with Fajr. Equal times are refused too.
std::string oplopend(const RoosterDag& d) {
  const auto& m = d.minuten;
  auto tekst = [&](size_t i) { return std::string(TIJD_SOORTEN[i].key) + " " + tijd_tekst(m[i]); };
  // Fajr to Maghrib in order; Isha after Maghrib, or past midnight (before Fajr).
  int vorige = -1;
  for (size_t i = tijd::fajr; i < tijd::isha; ++i) {
    if (m[i] < 0) continue;
    if (vorige >= 0 && m[i] <= m[static_cast<size_t>(vorige)])
      return "tijden lopen niet op: " + tekst(i) + " niet na " + tekst(static_cast<size_t>(vorige));
    vorige = static_cast<int>(i);
  }
  // Maghrib 21:30 (1290) with Isha 00:15 (15) passes if Fajr is 03:30 (210), because 15 lies
  // before 210. Isha 21:00 (1260) is neither after 1290 nor before 210 and is refused.
  if (!(m[tijd::isha] > m[tijd::maghrib] || m[tijd::isha] < m[tijd::fajr]))
    return "tijden lopen niet op: " + tekst(tijd::isha) + " niet na " + tekst(tijd::maghrib) + " en niet voor " +
           tekst(tijd::fajr);
  return {};
}

// The congregation of each prayer of a day: its column where the row gives
// one (a note there: none that day), else moskee.json's rule. Isha's congregation written before its start
// by more than half a day lies past midnight. The reasons of what is wrong.
void lees_iqamah_velden(const CsvRecord& r, const Indeling& indeling, const IqamahRegels& regels, RoosterDag& dag,
                        const std::function<void(std::string)>& fout, bool& goed) {
  for (int t = 0; t < AANTAL_TIJDEN; ++t) {
    if (t == tijd::zonsopgang) continue;
    const auto i = static_cast<size_t>(t);
    const int begin = dag.minuten[i];
    std::optional<int> iqamah;
    const int kolom = indeling[static_cast<size_t>(kolom::van_iqamah(t))];
    std::string_view veld = kolom >= 0 ? r.veld(static_cast<size_t>(kolom)) : std::string_view();
    // A cell without a digit is a note ("na zonsopgang", "geen"): the table
    // speaks for this day, and its word holds over moskee.json's rule, so the
    // prayer has no congregation time that day.
    if (veld.find_first_not_of(" \t") == std::string_view::npos) veld = {};
    if (!veld.empty() && veld.find_first_of("0123456789") == std::string_view::npos) continue;
    if (!veld.empty()) {
      if (const auto na = lees_relatief(veld)) {
        // May pass 1440: Isha at 23:50 (1430) with "+20" gives 1450, ten minutes past midnight.
        iqamah = begin + *na;
      } else if (const auto m = lees_tijd(veld)) {
        iqamah = *m;
      } else {
        fout(std::string("onbekende iqamah-tijd voor ") + TIJD_SOORTEN[i].key + ": \"" + kort(veld) + "\"");
        goed = false;
        continue;
      }
    } else if (regels[i].soort == IqamahRegel::relatief) {
      iqamah = begin + regels[i].minuten;
    } else if (regels[i].soort == IqamahRegel::vast) {
      iqamah = regels[i].minuten;
    }
    if (!iqamah || begin < 0) continue;
    // Isha at 23:30 (1410) with 00:15 (15) differs by 1395, more than 720, and the congregation
    // becomes 1455. One at 21:00 (1260) differs by 150, stays as it is and is refused below.
    if (t == tijd::isha && *iqamah < begin && begin - *iqamah > 12 * 60) *iqamah += 24 * 60;
    if (*iqamah < begin) {
      fout(std::string("iqamah van ") + TIJD_SOORTEN[i].key + " " + tijd_tekst(*iqamah) + " ligt voor het begin " +
           tijd_tekst(begin));
      goed = false;
      continue;
    }
    dag.iqamah[i] = static_cast<std::int16_t>(*iqamah);
  }
}

// The day's Imsak: its column where the row gives a time there, else
// moskee.json's rule; at or before Fajr. False with the reason when wrong.
bool lees_imsak_veld(const CsvRecord& r, const Indeling& indeling, const ImsakRegel& regel, RoosterDag& dag,
                     const std::function<void(std::string)>& fout) {
  const int kolom = indeling[static_cast<size_t>(kolom::IMSAK)];
  std::string_view veld = kolom >= 0 ? bijgesneden(r.veld(static_cast<size_t>(kolom))) : std::string_view();
  // A cell without a digit ("-", "geen") says nothing: the rule holds.
  if (veld.find_first_of("0123456789") == std::string_view::npos) veld = {};
  const int fajr = dag.minuten[tijd::fajr];
  // -1 means no Imsak; it also passes the comparison with Fajr below.
  int imsak = -1;
  if (!veld.empty()) {
    const auto m = lees_tijd(veld);
    if (!m) {
      fout("onbekende imsak-tijd: \"" + kort(veld) + "\"");
      return false;
    }
    imsak = *m;
  } else if (regel.voor_fajr >= 0 && fajr >= regel.voor_fajr) {
    // Fajr 05:10 (310) with 10 minutes gives 300, 05:00. Where Fajr lies fewer minutes after
    // midnight than the rule takes off, the day gets no Imsak instead of a negative time.
    imsak = fajr - regel.voor_fajr;
  }
  if (imsak > fajr) {
    fout("imsak " + tijd_tekst(imsak) + " ligt na fajr " + tijd_tekst(fajr));
    return false;
  }
  dag.imsak = static_cast<std::int16_t>(imsak);
  return true;
}

// Reads one table in two steps: the header alone to choose the separator, then the records. A row
// is added to rijen if its date and times pass the checks; otherwise its reasons go to problemen
// with its line number.
void lees_tabel(const fs::path& pad, std::string_view inhoud, const TabelRegels& regels, std::uint32_t bestand,
                std::vector<GelezenDag>& rijen, std::vector<Probleem>& problemen) {
  std::string_view kop = kopregel(inhoud);
  if (kop.empty()) {
    problemen.push_back({pad, 0, "geen kopregel met kolomnamen"});
    return;
  }
  // The separator that splits the header into the most recognised columns.
  char scheiding = ',';
  int beste = -1;
  for (char kandidaat : {',', ';', '\t'}) {
    int n = herkende_kolommen(velden_van(kop, kandidaat));
    // A tie keeps the earlier candidate, the comma first. For "datum;fajr;dhuhr" the comma leaves
    // one field, which counts once at most, and the semicolon gives 3.
    if (n > beste) {
      beste = n;
      scheiding = kandidaat;
    }
  }
  bool kop_gelezen = false;
  bool bruikbaar = false;
  Indeling indeling{};
  bool gelukt = lees_csv(inhoud, scheiding, [&](const CsvRecord& r) {
    if (!kop_gelezen) {
      kop_gelezen = true;
      std::vector<std::string> koppen(r.velden->begin(), r.velden->begin() + static_cast<std::ptrdiff_t>(r.aantal));
      auto redenen = deel_in(koppen, regels.keuzes, indeling);
      for (auto& reden : redenen) problemen.push_back({pad, r.regel, std::move(reden)});
      // Without a sound header the rows cannot be read; they are passed over so that one mistake
      // does not return on each line.
      bruikbaar = redenen.empty();
      return;
    }
    if (!bruikbaar) return;
    auto fout = [&](std::string reden) { problemen.push_back({pad, r.regel, std::move(reden)}); };
    // Date and times are all looked at before the row is dropped, so its mistakes are reported
    // together.
    bool goed = true;
    GelezenDag g{{}, bestand, r.regel};
    std::string_view datum_veld = r.veld(static_cast<size_t>(indeling[kolom::DATUM]));
    Datum datum{};
    switch (lees_datum(datum_veld, datum, TABEL_DATUM)) {
      case DatumFout::geen:
        g.dag.dag = static_cast<std::int32_t>(std::chrono::sys_days(datum).time_since_epoch().count());
        break;
      case DatumFout::onbekende_vorm:
        fout(datum_veld.empty() ? std::string("geen datum") : "onbekende datumvorm: \"" + kort(datum_veld) + "\"");
        goed = false;
        break;
      case DatumFout::bestaat_niet:
        fout("datum bestaat niet: \"" + kort(datum_veld) + "\"");
        goed = false;
        break;
    }
    for (int t = 0; t < AANTAL_TIJDEN; ++t) {
      int kolom = indeling[static_cast<size_t>(kolom::van_tijd(t))];
      // -1 marks a time that is absent. In a row that passes the tests below this can be just
      // sunrise, its column missing or left empty.
      g.dag.minuten[static_cast<size_t>(t)] = -1;
      if (kolom < 0) continue;
      std::string_view veld = r.veld(static_cast<size_t>(kolom));
      if (veld.empty()) {
        if (t == tijd::zonsopgang) continue;
        fout(std::string("geen tijd voor ") + TIJD_SOORTEN[static_cast<size_t>(t)].key);
        goed = false;
        continue;
      }
      auto minuten = lees_tijd(veld);
      if (!minuten) {
        fout(std::string("onbekende tijd voor ") + TIJD_SOORTEN[static_cast<size_t>(t)].key + ": \"" + kort(veld) +
             "\"");
        goed = false;
        continue;
      }
      g.dag.minuten[static_cast<size_t>(t)] = static_cast<std::int16_t>(*minuten);
    }
    // The order check needs the required times, so an incomplete row leaves here.
    if (!goed) return;
    if (auto reden = oplopend(g.dag); !reden.empty()) {
      fout(std::move(reden));
      return;
    }
    lees_iqamah_velden(r, indeling, regels.iqamah, g.dag, fout, goed);
    // lees_imsak_veld stands first so that it runs, and reports, even when a congregation time was
    // wrong.
    if (!lees_imsak_veld(r, indeling, regels.imsak, g.dag, fout) || !goed) return;
    rijen.push_back(g);
  });
  if (!gelukt) problemen.push_back({pad, 0, "niet te lezen: te weinig geheugen"});
}

bool is_csv(const std::string& naam) {
  // Five characters means at least one before ".csv"; names that start with a dot are skipped.
  if (naam.size() < 5 || naam[0] == '.') return false;
  std::string staart = naam.substr(naam.size() - 4);
  for (auto& c : staart) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return staart == ".csv";
}

}  // namespace

// Reads one mosque as a whole or not at all: any reason added here makes the result null. It still
// goes on after a failure, so that one call reports on moskee.json, the announcements and the
// tables. moskee.json comes first, because its column choices and its rules for congregation and
// Imsak are needed to read the rows.
std::shared_ptr<const Moskee::Data> lees_moskee_map(const fs::path& map, const std::string& slug,
                                                    const fs::path& basis_echt, std::vector<Probleem>& problemen) {
  // problemen may already hold entries from before this call, so success is judged by what is
  // added after this count.
  const size_t eerder = problemen.size();
  auto data = std::make_shared<Moskee::Data>();
  data->slug = slug;
  TabelRegels regels;
  std::string inhoud;

  fs::path json_pad = map / "moskee.json";
  if (std::string reden = lees_bestand(json_pad, basis_echt, inhoud); !reden.empty()) {
    problemen.push_back({json_pad, 0, std::move(reden)});
  } else {
    lees_details(json_pad, inhoud, *data, regels, problemen);
  }

  std::vector<fs::path> tabellen;
  std::vector<std::string> namen;
  if (!namen_in(map, namen)) problemen.push_back({map, 0, "map niet te lezen"});
  // The announcements are optional: a reason arises if the file is there and wrong, not if it is
  // missing.
  if (std::find(namen.begin(), namen.end(), MEDEDELINGEN_BESTAND) != namen.end()) {
    const fs::path pad = map / MEDEDELINGEN_BESTAND;
    if (std::string reden = lees_bestand(pad, basis_echt, inhoud); !reden.empty()) {
      problemen.push_back({pad, 0, std::move(reden)});
    } else {
      std::vector<std::string> redenen;
      data->mededelingen = lees_mededelingen(inhoud, redenen);
      for (auto& r : redenen) problemen.push_back({pad, 0, std::move(r)});
    }
  }
  for (const auto& naam : namen)
    if (is_csv(naam)) tabellen.push_back(map / naam);

  std::vector<GelezenDag> rijen;
  const size_t voor_tabellen = problemen.size();
  for (std::uint32_t i = 0; i < tabellen.size(); ++i) {
    if (std::string reden = lees_bestand(tabellen[i], basis_echt, inhoud); !reden.empty()) {
      problemen.push_back({tabellen[i], 0, std::move(reden)});
      continue;
    }
    lees_tabel(tabellen[i], inhoud, regels, i, rijen, problemen);
  }

  // A date given twice must have the same times.
  auto eerder_dan = [](const GelezenDag& a, const GelezenDag& b) { return a.dag.dag < b.dag.dag; };
  // Equal dates come together, and the stable sort keeps them in reading order, so the first row
  // read is the one kept and later ones are compared with it.
  if (!std::is_sorted(rijen.begin(), rijen.end(), eerder_dan)) std::stable_sort(rijen.begin(), rijen.end(), eerder_dan);
  data->dagen.reserve(rijen.size());
  for (const auto& r : rijen) {
    for (const auto m : r.dag.iqamah)
      if (m >= 0) data->iqamah = true;
    if (r.dag.imsak >= 0) data->imsak = true;
  }
  // The extra list is made as soon as one row has a congregation time or Imsak, and then gets an
  // entry for each day; Moskee::dag relies on the equal indexes.
  const bool aanvullen = data->iqamah || data->imsak;
  if (aanvullen) data->aanvulling.reserve(rijen.size());
  for (size_t i = 0; i < rijen.size(); ++i) {
    if (!data->dagen.empty() && data->dagen.back().dag == rijen[i].dag.dag) {
      // Steps back to the first row of this date, the one that went into dagen.
      size_t eerste = i;
      while (eerste > 0 && rijen[eerste - 1].dag.dag == rijen[i].dag.dag) --eerste;
      // A double with the same times is dropped without a reason.
      if (rijen[eerste].dag.minuten != rijen[i].dag.minuten || rijen[eerste].dag.iqamah != rijen[i].dag.iqamah ||
          rijen[eerste].dag.imsak != rijen[i].dag.imsak) {
        const GelezenDag& e = rijen[eerste];
        std::string waar = e.bestand == rijen[i].bestand
                               ? "op regel " + std::to_string(e.regel)
                               : "in " + kort(tabellen[e.bestand].filename().string()) + ":" + std::to_string(e.regel);
        Datum d{std::chrono::sys_days{std::chrono::days{e.dag.dag}}};
        problemen.push_back({tabellen[rijen[i].bestand], rijen[i].regel,
                             "datum " + datum_tekst(d) + " staat al " + waar + " met andere tijden"});
      }
      continue;
    }
    data->dagen.push_back({rijen[i].dag.dag, rijen[i].dag.minuten});
    if (aanvullen) data->aanvulling.push_back({rijen[i].dag.iqamah, rijen[i].dag.imsak});
  }
  data->dagen.shrink_to_fit();
  // Where a table already gave a reason, that explains the lack of days, and no second one is
  // added.
  if (problemen.size() == voor_tabellen && data->dagen.empty())
    problemen.push_back({map, 0, tabellen.empty() ? "geen rooster (*.csv)" : "rooster zonder dagen"});
  if (problemen.size() != eerder) return nullptr;
  return data;
}

}  // namespace tervalo
