/*
 * Reads a zip archive held in memory through libzip and reports failures as Dutch sentences, an
 * empty string meaning success. A successful open comes first: it refuses other formats and adds
 * up the sizes the entries declare before anything is inflated. lees then inflates one part to a
 * callback in pieces of at most 64 KiB, counting the real bytes per part and in a total kept
 * across calls.
 */
#include "werkblad/archief.h"

#include <zip.h>

#include <array>

#include "werkblad/werkblad.h"
#include "werkblad/xml.h"

namespace tervalo::werkblad_detail {

namespace {

const std::string TE_GROOT = "bestand is uitgepakt groter dan 50 MiB (een zip-bom?)";

std::string reden_van(int fout) {
  switch (fout) {
    case ZIP_ER_NOZIP: return "geen xlsx-bestand: het is geen zip-archief";
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ZLIB: return "beschadigd zip-archief";
    case ZIP_ER_MEMORY: return "te weinig geheugen";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return "versleuteld bestand (met een wachtwoord): niet te lezen";
    default: return "zip-archief niet te lezen";
  }
}

}  // namespace

Archief::~Archief() {
  if (zip_) zip_discard(zip_);
}

std::string Archief::open(std::string_view bytes) {
  // An older Excel file (.xls), or any Office file with a password, is a
  // compound document, not a zip archive.
  if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
    return "geen xlsx-bestand maar een ouder Excel-bestand (.xls) of een bestand met een wachtwoord: "
           "sla het op als Excel-werkmap (.xlsx) zonder wachtwoord";
  // The smallest archive is its end record alone.
  if (bytes.size() < 22) return reden_van(ZIP_ER_NOZIP);
  zip_error_t fout;
  zip_error_init(&fout);
  // The 0 keeps ownership of the bytes with the caller: libzip reads them in place and does not
  // free them.
  zip_source_t* bron = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &fout);
  if (!bron) {
    zip_error_fini(&fout);
    return reden_van(ZIP_ER_MEMORY);
  }
  zip_ = zip_open_from_source(bron, ZIP_RDONLY | ZIP_CHECKCONS, &fout);
  if (!zip_) {
    // A failed open leaves the source ours to free; after a successful one the archive owns it,
    // and zip_discard releases both.
    zip_source_free(bron);
    std::string reden = reden_van(zip_error_code_zip(&fout));
    zip_error_fini(&fout);
    return reden;
  }
  zip_error_fini(&fout);
  const zip_int64_t aantal = zip_get_num_entries(zip_, 0);
  if (aantal < 0) return reden_van(ZIP_ER_INCONS);
  if (static_cast<std::size_t>(aantal) > werkblad_grens::DELEN)
    return "zip-archief met meer dan " + std::to_string(werkblad_grens::DELEN) + " delen";
  std::size_t opgegeven = 0;
  for (zip_int64_t i = 0; i < aantal; ++i) {
    zip_stat_t st;
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0) return reden_van(ZIP_ER_INCONS);
    if (!(st.valid & ZIP_STAT_SIZE)) continue;
    // Subtracting keeps the sum from overflowing: opgegeven never passes the limit, so the
    // difference cannot wrap. With a limit of 50 and 30 counted, a part of 21 is refused because
    // 21 > 20.
    if (st.size > werkblad_grens::UITGEPAKT - opgegeven) return TE_GROOT;
    opgegeven += static_cast<std::size_t>(st.size);
  }
  return {};
}

long long Archief::index(const std::string& naam) const {
  if (!zip_) return -1;
  zip_int64_t i = zip_name_locate(zip_, naam.c_str(), ZIP_FL_ENC_RAW);
  // An exact match wins; only without one does a name differing in case count.
  if (i < 0) i = zip_name_locate(zip_, naam.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  return i;
}

bool Archief::heeft(const std::string& naam) const { return index(naam) >= 0; }

std::string Archief::lees(const std::string& naam, const std::function<bool(std::string_view)>& stuk) {
  const long long i = index(naam);
  if (i < 0) return "deel " + kort(naam) + " ontbreekt";
  const auto idx = static_cast<zip_uint64_t>(i);
  zip_stat_t st;
  if (zip_stat_index(zip_, idx, 0, &st) != 0) return reden_van(ZIP_ER_INCONS);
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return reden_van(ZIP_ER_ENCRNOTSUPP);
  // What the part says it holds; more than that is refused while inflating.
  const std::size_t opgegeven = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::size_t>(st.size) : werkblad_grens::UITGEPAKT;
  zip_file_t* bestand = zip_fopen_index(zip_, idx, 0);
  if (!bestand) return reden_van(zip_error_code_zip(zip_get_error(zip_)));
  std::array<char, 1 << 16> buffer;
  std::size_t gelezen = 0;
  std::string reden;
  for (;;) {
    const zip_int64_t n = zip_fread(bestand, buffer.data(), buffer.size());
    if (n < 0) {
      reden = reden_van(zip_error_code_zip(zip_file_get_error(bestand)));
      break;
    }
    if (n == 0) break;
    const auto m = static_cast<std::size_t>(n);
    gelezen += m;
    uitgepakt_ += m;
    // Checked before the piece is handed on, so the callback never gets bytes beyond a limit.
    // uitgepakt_ is not reset, so reading the same part twice counts it twice.
    if (gelezen > opgegeven || uitgepakt_ > werkblad_grens::UITGEPAKT) {
      reden = gelezen > opgegeven ? "deel " + kort(naam) + " pakt groter uit dan het opgeeft (een zip-bom?)" : TE_GROOT;
      break;
    }
    // reden stays empty here, so a caller that stops early must remember why itself.
    if (!stuk(std::string_view(buffer.data(), m))) break;
  }
  zip_fclose(bestand);
  return reden;
}

}  // namespace tervalo::werkblad_detail
