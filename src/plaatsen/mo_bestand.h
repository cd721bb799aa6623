#pragma once
// Reading a GNU gettext message catalogue (.mo file): the names of places in
// other languages that libgeonames ships beside its data.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tervalo {

// The pairs (original, translation) of the catalogue, the header entry left
// out. Nothing for a file that is missing, unreadable, over 16 MiB or not a
// catalogue; an entry that points outside the file is skipped. Never throws
// for the file's content.
std::vector<std::pair<std::string, std::string>> lees_mo(const std::filesystem::path& pad);

}  // namespace tervalo
