/*
 * Turns an error number, or the exception a failed write threw, into the Dutch sentence shown to
 * the user. The exception overload only extracts a number and a path and passes them on, so the
 * wording for known numbers lives in one switch.
 */
#include "toestand/fouttekst.h"

#include <cerrno>
#include <system_error>

namespace tervalo {

namespace fs = std::filesystem;

namespace {

// The nearest part of pad (pad itself or one of the directories above it)
// that exists and is no directory: what makes "is geen map" true.
fs::path geen_map_in(const fs::path& pad) {
  for (fs::path p = pad; !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (!ec && fs::exists(st) && !fs::is_directory(st)) return p;
    // The root is its own parent, so without this stop an absolute path would loop forever; a
    // relative one ends at the empty path.
    if (p == p.parent_path()) break;
  }
  return {};
}

}  // namespace

std::string reden_tekst(int foutnummer, const fs::path& pad) {
  const std::string map = pad.parent_path().string();
  switch (foutnummer) {
    case EACCES:
    case EPERM:
      return "geen schrijfrechten in " + map;
    case ENOSPC:
    case EDQUOT:
      return "de schijf is vol";
    case EFBIG:
      return "het bestand is te groot";
    case ENOTDIR:
      if (const fs::path bestand = geen_map_in(pad); !bestand.empty()) return bestand.string() + " is geen map";
      [[fallthrough]];
    case ENOENT:
      return "de map " + map + " bestaat niet";
    case EISDIR:
      return pad.string() + " is een map";
    case EROFS:
      return "het bestandssysteem is alleen-lezen";
    default:
      return "onbekende fout (" + std::to_string(foutnummer) + ")";
  }
}

std::string reden_tekst(const std::exception& e) {
  if (const auto* s = dynamic_cast<const SchrijfFout*>(&e)) return reden_tekst(s->foutnummer(), s->pad());
  // filesystem_error derives from system_error, so it has to be tested first, or its path would be
  // lost.
  if (const auto* f = dynamic_cast<const fs::filesystem_error*>(&e)) return reden_tekst(f->code().value(), f->path1());
  if (const auto* s = dynamic_cast<const std::system_error*>(&e)) return reden_tekst(s->code().value(), {});
  return "onbekende fout";
}

}  // namespace tervalo
