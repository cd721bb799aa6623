// Bibliotheken: tervalo_rooster
// The timetable reader on what a mosque folder holds: the input is a
// timetable (rooster.csv) beside a fixed moskee.json, or, when it holds a NUL
// byte, moskee.json before it and the timetable after, so the columns and
// congregation rules moskee.json may choose are fuzzed with the table. Read
// through the reader's one way in (lees_moskeeen on a folder), then listed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "rooster/rooster.h"
#include "tempdir.h"

namespace {

const std::string_view DETAILS = R"({"name": "Moskee", "city": "Stad", "jumua": "13:30", "iqamah": {"fajr": "+20"}})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t grootte) {
  static testhulp::TempDir map;
  static const bool gemaakt = std::filesystem::create_directory(map / "m");
  (void)gemaakt;
  std::string_view invoer(reinterpret_cast<const char*>(data), grootte);
  std::string_view details = DETAILS, tabel = invoer;
  if (const size_t nul = invoer.find('\0'); nul != std::string_view::npos) {
    details = invoer.substr(0, nul);
    tabel = invoer.substr(nul + 1);
  }
  testhulp::schrijf(map / "m" / "moskee.json", std::string(details));
  testhulp::schrijf(map / "m" / "rooster.csv", std::string(tabel));
  const tervalo::MoskeeSet set = tervalo::lees_moskeeen({map.pad()});
  (void)tervalo::controle_tekst(set);
  if (const tervalo::Moskee* m = set.vind("m")) {
    // Every day it holds is there to be asked for.
    if (!m->eerste() || !m->laatste() || !m->dag(*m->eerste()) || !m->dag(*m->laatste())) __builtin_trap();
    (void)m->dag(*m->eerste());
  }
  return 0;
}
