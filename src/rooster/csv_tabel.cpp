/*
 * Splits delimited text into records with libcsv and finds a table's header line. parse passes the
 * text to the library, whose callbacks veld and einde_record collect fields in the caller's Lezer
 * and hand each record that has content to its roep function. The field strings are reused for the
 * next record, so a receiver must copy what it keeps and go by aantal, not by the size of the
 * vector.
 */
#include "prive/csv_tabel.h"

#include <csv.h>

#include <algorithm>

#include "rooster/tijdtekst.h"

namespace tervalo {
namespace csv_detail {
namespace {

// With a tab as the separator only the space is trimmed by the parser: libcsv
// would otherwise swallow empty tab-separated fields.
int is_spatie(unsigned char c) { return c == ' '; }

void veld(void* s, size_t lengte, void* data) {
  auto* l = static_cast<Lezer*>(data);
  if (l->aantal == l->velden.size()) l->velden.emplace_back();
  std::string& v = l->velden[l->aantal++];
  std::string_view inhoud = bijgesneden(std::string_view(s ? static_cast<const char*>(s) : "", s ? lengte : 0));
  v.assign(inhoud.data(), inhoud.size());
  if (!v.empty()) l->iets = true;
}

void einde_record(int c, void* data) {
  auto* l = static_cast<Lezer*>(data);
  if (l->iets) {
    // regel still holds the line on which the record starts; it moves on after the call.
    CsvRecord r{l->regel, &l->velden, l->aantal};
    l->roep(l->doel, r);
  }
  // Line breaks inside quoted fields belong to this record's lines.
  for (size_t i = 0; i < l->aantal; ++i)
    l->regel += static_cast<int>(std::count(l->velden[i].begin(), l->velden[i].end(), '\n'));
  l->aantal = 0;
  l->iets = false;
  // With CSV_REPALL_NL a "\r\n" leads to two calls: '\r' delivers the record and '\n', with no
  // fields, counts the line.
  if (c == '\n') ++l->regel;
}

}  // namespace

bool parse(std::string_view tekst, char scheiding, Lezer& lezer) {
  if (tekst.substr(0, 3) == "\xEF\xBB\xBF") tekst.remove_prefix(3);
  csv_parser p;
  if (csv_init(&p, CSV_REPALL_NL) != 0) return false;
  csv_set_delim(&p, static_cast<unsigned char>(scheiding));
  if (scheiding == '\t') csv_set_space_func(&p, is_spatie);
  bool goed = csv_parse(&p, tekst.data(), tekst.size(), veld, einde_record, &lezer) == tekst.size();
  // Delivers a last record that has no line break after it.
  if (goed) goed = csv_fini(&p, veld, einde_record, &lezer) == 0;
  csv_free(&p);
  return goed;
}

}  // namespace csv_detail

std::string_view kopregel(std::string_view tekst) {
  if (tekst.substr(0, 3) == "\xEF\xBB\xBF") tekst.remove_prefix(3);
  while (!tekst.empty()) {
    size_t eind = tekst.find('\n');
    std::string_view lijn = tekst.substr(0, eind);
    // Lines of nothing but blanks, commas and semicolons are passed over, such as empty rows above
    // the header.
    if (lijn.find_first_not_of(" \t\r,;") != std::string_view::npos) {
      if (!lijn.empty() && lijn.back() == '\r') lijn.remove_suffix(1);
      return lijn;
    }
    if (eind == std::string_view::npos) break;
    tekst.remove_prefix(eind + 1);
  }
  return {};
}

std::vector<std::string> velden_van(std::string_view regel, char scheiding) {
  std::vector<std::string> uit;
  bool eerste = true;
  lees_csv(regel, scheiding, [&](const CsvRecord& r) {
    if (!eerste) return;
    eerste = false;
    uit.assign(r.velden->begin(), r.velden->begin() + static_cast<std::ptrdiff_t>(r.aantal));
  });
  return uit;
}

}  // namespace tervalo
