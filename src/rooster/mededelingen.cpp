/*
 * Reads and writes the JSON list of a mosque's announcements and checks their text.
 * lees_mededelingen goes through the entries in order, keeps those that pass and adds one Dutch
 * reason for each that fails; mededeling_fout holds the rules for the text, and mededelingen_tekst
 * writes a list back in the same form. Lengths are counted in UTF-8 characters, not bytes.
 */
#include <algorithm>

#include "rooster/rooster.h"

namespace tervalo {

namespace {

bool geldige_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// UTF-8 characters, or -1 when the text is no valid UTF-8.
long tekens(std::string_view t) {
  long n = 0;
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    // The top bits of the first byte give the length: 0xC3 shifted by 5 is 6, so "é" (C3 A9) takes
    // two bytes and counts once. A continuation byte in first place gives 0 and ends in -1.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > t.size()) return -1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return -1;
    i += len;
    ++n;
  }
  return n;
}

}  // namespace

// An empty result means accepted. A tab counts as blank in the first check and as a control
// character in the last, so it is refused anywhere in a text.
std::string mededeling_fout(std::string_view tekst) {
  if (tekst.find_first_not_of(" \t") == std::string_view::npos) return "de mededeling is leeg";
  const long n = tekens(tekst);
  if (n < 0) return "de mededeling is geen UTF-8";
  if (static_cast<std::size_t>(n) > MAX_MEDEDELING)
    return "de mededeling is langer dan " + std::to_string(MAX_MEDEDELING) + " tekens";
  for (char c : tekst)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "de mededeling bevat een stuurteken";
  return {};
}

std::vector<Mededeling> lees_mededelingen(std::string_view tekst, std::vector<std::string>& problemen) {
  std::vector<Mededeling> uit;
  Json j;
  try {
    j = Json::parse(tekst);
  } catch (const std::exception&) {
    problemen.push_back("geen geldige JSON");
    return uit;
  }
  if (!j.is_object() || !j.contains("mededelingen") || !j["mededelingen"].is_array()) {
    problemen.push_back("\"mededelingen\" ontbreekt of is geen lijst");
    return uit;
  }
  std::size_t nr = 0;
  for (const auto& e : j["mededelingen"]) {
    ++nr;
    const std::string waar = "mededeling " + std::to_string(nr) + ": ";
    auto tekst_lid = [&](const char* lid) -> std::string {
      // An entry that is no object gives empty texts and so is refused for its "id".
      auto it = e.is_object() ? e.find(lid) : e.end();
      return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    Mededeling m;
    m.id = tekst_lid("id");
    m.tekst = tekst_lid("tekst");
    if (!geldige_id(m.id)) {
      problemen.push_back(waar + "\"id\" ontbreekt of is ongeldig");
      continue;
    }
    if (std::string r = mededeling_fout(m.tekst); !r.empty()) {
      problemen.push_back(waar + r);
      continue;
    }
    if (lees_datum(tekst_lid("van"), m.van) != DatumFout::geen || lees_datum(tekst_lid("tot"), m.tot) != DatumFout::geen) {
      problemen.push_back(waar + "\"van\" of \"tot\" is geen datum JJJJ-MM-DD");
      continue;
    }
    // Equal dates pass: an announcement may last one day.
    if (std::chrono::sys_days{m.tot} < std::chrono::sys_days{m.van}) {
      problemen.push_back(waar + "\"tot\" ligt voor \"van\"");
      continue;
    }
    // Compared with the accepted entries, so an id used earlier by a refused entry is still free.
    if (std::any_of(uit.begin(), uit.end(), [&](const Mededeling& a) { return a.id == m.id; })) {
      problemen.push_back(waar + "\"id\" staat er twee keer in");
      continue;
    }
    uit.push_back(std::move(m));
  }
  return uit;
}

std::string mededelingen_tekst(const std::vector<Mededeling>& lijst) {
  Json a = Json::array();
  for (const auto& m : lijst)
    a.push_back(Json{{"id", m.id}, {"tekst", m.tekst}, {"van", datum_tekst(m.van)}, {"tot", datum_tekst(m.tot)}});
  return Json{{"mededelingen", a}}.dump(2) + "\n";
}

}  // namespace tervalo
