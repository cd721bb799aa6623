// Bibliotheken: tervalo_werkblad zip
// The .xlsx reader on any bytes. An input that starts as a zip archive does
// ("PK") is given as it is; any other is taken as the parts of a workbook,
// separated by NUL bytes, in this order: the first sheet, the shared strings,
// the cell formats, the workbook, the workbook's relationships (a part not
// given is a plain one), and packed here into an archive (stored, with true
// checksums), so that the fuzzer reaches the XML of each part. Whatever is
// read must come out as one CSV line per row.
#include <zip.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "werkblad/werkblad.h"

namespace {

constexpr std::string_view NS = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
constexpr std::string_view REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct Deel {
  const char* naam;
  std::string standaard;
};

const std::array<Deel, 5>& delen() {
  static const std::array<Deel, 5> d = {{
      {"xl/worksheets/sheet1.xml", std::string("<worksheet ") + std::string(NS) + "><sheetData/></worksheet>"},
      {"xl/sharedStrings.xml", std::string("<sst ") + std::string(NS) + "/>"},
      {"xl/styles.xml", std::string("<styleSheet ") + std::string(NS) + "/>"},
      {"xl/workbook.xml", std::string("<workbook ") + std::string(NS) + " xmlns:r=\"" + std::string(REL) +
                              "\"><sheets><sheet name=\"Blad1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + std::string(REL) + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + std::string(REL) + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
       "<Relationship Id=\"rId3\" Type=\"" + std::string(REL) + "/styles\" Target=\"styles.xml\"/></Relationships>"},
  }};
  return d;
}

const std::string PAKKET_RELATIES =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"" + std::string(REL) + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

// The parts packed as a zip archive in memory; empty when libzip fails.
std::string inpakken(const std::vector<std::pair<std::string, std::string>>& inhoud) {
  zip_error_t fout;
  zip_error_init(&fout);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &fout);
  zip_error_fini(&fout);
  if (!buffer) return {};
  zip_source_keep(buffer);
  zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, nullptr);
  std::string uit;
  if (z) {
    for (const auto& [naam, tekst] : inhoud) {
      zip_source_t* s = zip_source_buffer(z, tekst.data(), tekst.size(), 0);
      const zip_int64_t i = s ? zip_file_add(z, naam.c_str(), s, ZIP_FL_OVERWRITE) : -1;
      if (i < 0) {
        zip_source_free(s);
        continue;
      }
      zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) zip_discard(z);
  }
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
    uit.resize(static_cast<size_t>(st.size));
    if (zip_source_read(buffer, uit.data(), uit.size()) != static_cast<zip_int64_t>(uit.size())) uit.clear();
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return uit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  std::string_view invoer(reinterpret_cast<const char*>(data), grootte);
  std::string archief;
  if (invoer.substr(0, 2) != "PK") {
    std::vector<std::pair<std::string, std::string>> inhoud = {{"_rels/.rels", PAKKET_RELATIES}};
    for (const auto& deel : delen()) {
      const size_t nul = invoer.find('\0');
      const std::string_view gegeven = invoer.substr(0, nul);
      inhoud.emplace_back(deel.naam, gegeven.empty() ? deel.standaard : std::string(gegeven));
      invoer = nul == std::string_view::npos ? std::string_view() : invoer.substr(nul + 1);
    }
    archief = inpakken(inhoud);
    invoer = archief;
  }
  tervalo::Blad blad;
  const std::string reden = tervalo::lees_xlsx(invoer, blad);
  if (!reden.empty() && !blad.rijen.empty()) __builtin_trap();
  const std::string csv = tervalo::als_csv(blad);
  if (static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n')) != blad.rijen.size()) __builtin_trap();
  return 0;
}
