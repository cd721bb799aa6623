#pragma once
// A part of the workbook read as XML with expat, streamed from the archive.
// Element and attribute names are given without their namespace (the
// spreadsheet's parts are read in any namespace and with any prefix). A
// document type declaration is refused: nothing is declared, so no entity is
// expanded and nothing outside the archive is ever loaded.
#include <string>
#include <string_view>

#include "werkblad/archief.h"

namespace tervalo::werkblad_detail {

// What one part's reading does with the elements met.
class XmlLezer {
 public:
  virtual ~XmlLezer() = default;
  // `attributen`: names and values, alternating, ending in null.
  virtual void begin(std::string_view naam, const char** attributen) = 0;
  virtual void einde(std::string_view naam) = 0;
  virtual void tekst(std::string_view) {}
  // Set by a reader to stop the reading with this Dutch reason.
  std::string fout;
};

// The value of the attribute with that name (any namespace); null when absent.
const char* attribuut(const char** attributen, std::string_view naam);

// Reads the part `naam` of `archief` into `lezer`. An empty text on success,
// else the Dutch reason (`lezer.fout` when the reader stopped).
std::string lees_xml(Archief& archief, const std::string& naam, XmlLezer& lezer);

// A text from the file fit to quote in a reason: control characters as '?',
// at most 40 bytes (cut at a character boundary, then "…").
std::string kort(std::string_view tekst);

}  // namespace tervalo::werkblad_detail
