#pragma once
// Writing a file of a mosque folder atomically: a temporary file beside it
// (a hidden name the reader and the history pass over), flushed to disk, then
// renamed over the file. Modes follow the process's umask, as for any file the
// program creates.
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo::geschiedenis {

// The prefix of the temporary files (".tervalo-NAAM-XXXXXXXX").
inline constexpr std::string_view TIJDELIJK_VOORVOEGSEL = ".tervalo-";

// Writes `inhoud` to map/naam. Throws Fout with a Dutch reason; no temporary
// file stays behind.
void schrijf_atomisch(const std::filesystem::path& map, const std::string& naam, const std::string& inhoud);
// Removes map/naam; a file that is not there is fine. Throws Fout otherwise.
void verwijder_bestand(const std::filesystem::path& map, const std::string& naam);

}  // namespace tervalo::geschiedenis
