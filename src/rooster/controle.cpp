// The check listing of the mosque folders.
#include "prive/intern.h"
#include "rooster/tijdtekst.h"

namespace tervalo {

namespace {

// Text from the files on one line of a terminal: control characters as '?'.
std::string regelveilig(std::string t) {
  // The cast matters where char is signed: bytes of 0x80 and up, as in "ë", would otherwise be
  // negative and turn into '?'.
  for (auto& c : t)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return t;
}

// A member that is absent or no string gives an empty text, so a missing city just drops out of
// the line.
std::string tekst_lid(const Json& d, const char* lid) {
  auto it = d.find(lid);
  return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "13:15", "13:15 en 14:30", "07:30, 08:30 en 09:30".
std::string opgesomd(const std::vector<int>& tijden) {
  std::string uit;
  for (size_t i = 0; i < tijden.size(); ++i) {
    if (i > 0) uit += i + 1 == tijden.size() ? " en " : ", ";
    uit += tijd_tekst(tijden[i]);
  }
  return uit;
}

}  // namespace

// Lists the mosques first and the problems after them, a line each; without mosques the problems
// still follow the notice that none were found.
std::string controle_tekst(const MoskeeSet& set) {
  std::string uit;
  if (set.moskeeen.empty()) uit += "Geen moskeeën gevonden.\n";
  for (const auto& m : set.moskeeen) {
    std::string regel = m.slug() + ": " + tekst_lid(m.details(), "name");
    if (std::string stad = tekst_lid(m.details(), "city"); !stad.empty()) regel += ", " + stad;
    auto eerste = m.eerste(), laatste = m.laatste();
    regel += eerste && laatste ? ", " + datum_tekst(*eerste) + " t/m " + datum_tekst(*laatste) : ", geen dagen";
    regel += m.jumua().empty() ? ", geen vrijdaggebed" : ", vrijdaggebed " + opgesomd(m.jumua());
    regel += m.heeft_iqamah() ? ", iqamah-tijden" : ", geen iqamah-tijden";
    if (m.heeft_imsak()) regel += ", imsak-tijden";
    for (const auto& e : m.eid()) regel += ", " + e.naam + " " + datum_tekst(e.datum) + " " + opgesomd(e.tijden);
    // The newline is added after regelveilig, so a line break inside a name becomes '?' and cannot
    // split the line.
    uit += regelveilig(std::move(regel)) + "\n";
  }
  for (const auto& p : set.problemen) uit += regelveilig(p.tekst()) + "\n";
  return uit;
}

}  // namespace tervalo
