#include "toestand/autostart.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "toestand/state.h"
#include "toestand/config.h"

namespace tervalo {

namespace fs = std::filesystem;

namespace {

fs::path thuismap() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // No HOME at all: the account's home directory.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

}  // namespace

fs::path autostart_pad() {
  return thuismap() / ".config" / "autostart" / "tervalo-widget.desktop";
}

bool is_autostart_actief() {
  std::error_code ec;
  return fs::exists(autostart_pad(), ec);  // follows a symlink: a dangling one is no entry
}

std::string desktop_exec_waarde(const std::string& pad) {
  // Desktop Entry Specification, "The Exec key": an argument holding a reserved
  // character is enclosed in double quotes, with ", `, $ and \ escaped by a
  // backslash inside; a literal % is written %% (field codes).
  static constexpr std::string_view GERESERVEERD = " \t\n\"'\\><~|&;$*?#()`";
  const bool quoten = pad.find_first_of(GERESERVEERD) != std::string::npos;
  std::string arg;
  if (quoten) arg += '"';
  for (char c : pad) {
    if (quoten && (c == '"' || c == '`' || c == '$' || c == '\\')) arg += '\\';
    if (c == '%') arg += '%';
    arg += c;
  }
  if (quoten) arg += '"';
  // "Possible value types": the string escapes \\ \n \t \r are undone before
  // the quoting, so they are applied last (a literal backslash in a quoted
  // argument becomes four).
  std::string waarde;
  for (char c : arg) {
    switch (c) {
      case '\\': waarde += "\\\\"; break;
      case '\n': waarde += "\\n"; break;
      case '\t': waarde += "\\t"; break;
      case '\r': waarde += "\\r"; break;
      default: waarde += c;
    }
  }
  return waarde;
}

void zet_autostart(bool actief) {
  const fs::path bestand = autostart_pad();
  if (!actief) {
    fs::remove(bestand);  // a missing file is no error; any other failure throws
    return;
  }
  fs::create_directories(bestand.parent_path());  // throws fs::filesystem_error on failure
  const std::string programma = programma_pad().string();
  const std::string inhoud =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Tervalo Widget\n"
      "Exec=" + desktop_exec_waarde(programma) + "\n"
      "Hidden=false\n"
      "NoDisplay=false\n"
      "X-GNOME-Autostart-enabled=true\n";
  schrijf_atomair(bestand, inhoud);
}

}  // namespace tervalo
