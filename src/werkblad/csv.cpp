// A sheet's rows as the CSV text of a spreadsheet's export.
#include "werkblad/werkblad.h"

namespace tervalo {

std::string als_csv(const Blad& blad) {
  std::string uit;
  for (const auto& rij : blad.rijen) {
    for (size_t k = 0; k < rij.size(); ++k) {
      if (k > 0) uit += ',';
      std::string veld = rij[k];
      // The timetable's header is found line by line: a cell stays on one.
      for (auto& c : veld)
        if (c == '\n' || c == '\r') c = ' ';
      if (veld.find_first_of(",;\t\"") == std::string::npos) {
        uit += veld;
        continue;
      }
      uit += '"';
      for (char c : veld) {
        if (c == '"') uit += '"';
        uit += c;
      }
      uit += '"';
    }
    uit += '\n';
  }
  return uit;
}

}  // namespace tervalo
