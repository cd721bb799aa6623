#pragma once
// A CSV text as spreadsheets write it, read with libcsv: fields quoted or not
// ("" inside quotes), CRLF or LF, a UTF-8 byte-order mark at the start.
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tervalo {

// One record: the line it starts on (counted from 1, as in the file) and its
// fields, spaces and tabs at either end removed.
struct CsvRecord {
  int regel = 0;
  const std::vector<std::string>* velden = nullptr;  // valid during the call only
  size_t aantal = 0;                                  // fields in this record
  std::string_view veld(size_t i) const { return i < aantal ? std::string_view((*velden)[i]) : std::string_view(); }
};

// Calls `per_record` for every record that holds a non-empty field (blank
// lines, and lines of only separators, are skipped) with `scheiding` as the
// separator. The byte-order mark is skipped. False when the parser ran out of
// memory.
template <class F>
bool lees_csv(std::string_view tekst, char scheiding, F&& per_record);

// The first line that holds anything besides spaces, separators and CR; an
// empty text when there is none.
std::string_view kopregel(std::string_view tekst);

// The fields of one line (the header) split at `scheiding`.
std::vector<std::string> velden_van(std::string_view regel, char scheiding);

// ---- implementation ---------------------------------------------------------
namespace csv_detail {
struct Lezer {
  std::vector<std::string> velden;
  size_t aantal = 0;
  int regel = 1;
  bool iets = false;  // a non-empty field in this record
  void* doel = nullptr;
  void (*roep)(void* doel, const CsvRecord& r) = nullptr;
};
bool parse(std::string_view tekst, char scheiding, Lezer& lezer);
}  // namespace csv_detail

template <class F>
bool lees_csv(std::string_view tekst, char scheiding, F&& per_record) {
  csv_detail::Lezer lezer;
  lezer.doel = &per_record;
  lezer.roep = [](void* doel, const CsvRecord& r) { (*static_cast<std::remove_reference_t<F>*>(doel))(r); };
  return csv_detail::parse(tekst, scheiding, lezer);
}

}  // namespace tervalo
