#pragma once
// A spreadsheet as a volunteer saves it from Excel or LibreOffice (.xlsx):
// its first sheet as rows of cell texts, and those rows as the CSV text the
// timetable reader (rooster/rooster.h) reads as it reads a CSV export. Reads
// from memory only, follows no reference outside the archive, and never
// throws for what the bytes hold. No Qt.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// What a workbook may hold at most.
namespace werkblad_grens {
// Bytes unpacked, all parts of the archive together (declared and inflated).
inline constexpr std::size_t UITGEPAKT = 50u << 20;
// Parts (entries) in the archive.
inline constexpr std::size_t DELEN = 10000;
// The last row and the last column that may hold a value (column ALL).
inline constexpr int RIJEN = 100000;
inline constexpr int KOLOMMEN = 1000;
// Cells held, the empty ones before a value in its row included.
inline constexpr std::size_t CELLEN = 2000000;
// Shared strings in the workbook.
inline constexpr std::size_t GEDEELDE_TEKSTEN = 1000000;
// Bytes of cell text held (a shared string counts at every use).
inline constexpr std::size_t TEKST = 50u << 20;
}  // namespace werkblad_grens

// The first sheet: rijen[i] is the sheet's row i + 1 and rijen[i][j] its
// column j + 1 (A = 0), up to the row's last cell with a value; rows without
// values are empty, and there are none after the last row with a value.
//
// A cell's text: a text as written (shared or inline, rich-text runs joined);
// a number as stored ("45352", "0.5"); TRUE/FALSE as "WAAR"/"ONWAAR"; an error
// as its code ("#N/A"); a formula as its last computed value (never computed
// here; empty when the file holds none). A number whose format shows a date or
// a time (built-in formats 14 to 22 and 45 to 47, or a format of its own with a
// day, month, year, hour or second outside quotes and brackets, [h] and [mm]
// counting as time): a date as "YYYY-MM-DD", a time of day as "HH:MM" (rounded
// to the minute), both as "YYYY-MM-DD HH:MM", counted in the workbook's date
// system (1900, or 1904 when it says so); a number no date of the years 1900 to
// 9999 can stand for stays a number. A date cell of ISO 8601 text likewise.
struct Blad {
  std::vector<std::vector<std::string>> rijen;
};

// Reads the first sheet (in the workbook's order) of the .xlsx in `bytes`
// into `blad`. An empty text on success; else the Dutch reason, and `blad`
// empty. Never throws (no memory included: that is a reason too).
std::string lees_xlsx(std::string_view bytes, Blad& blad);

// The rows as CSV: fields separated by ',', quoted ("" inside) when they hold
// a separator (',', ';', a tab) or a quote; a line break inside a cell becomes
// a space; one line per row, empty rows included, so that line N of the text
// is row N of the sheet.
std::string als_csv(const Blad& blad);

}  // namespace tervalo
