#pragma once
// The login autostart entry ~/.config/autostart/tervalo-widget.desktop.
#include <filesystem>
#include <string>

namespace tervalo {

// $HOME/.config/autostart/tervalo-widget.desktop; creates and checks nothing.
std::filesystem::path autostart_pad();
// True when something exists at that path (a symlink only with an existing target).
bool is_autostart_actief();
// true: creates the directories and writes the seven-line entry; false:
// removes the file (a missing file is no error). File-system failures throw
// (std::filesystem::filesystem_error or SchrijfFout: reden_tekst says why in Dutch).
void zet_autostart(bool actief);

// The Exec= value for a program path, quoted and escaped by the Desktop Entry
// rules when it holds reserved characters; a plain path stays as it is.
std::string desktop_exec_waarde(const std::string& pad);

}  // namespace tervalo
