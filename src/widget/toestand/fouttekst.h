#pragma once
// Why a file could not be written, in the words the user reads (Dutch). The
// system's English description stays in what(), for standard error.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tervalo {

// A failed write of a file (the configuration, the autostart entry): the
// system's error number and the file or directory that was being written,
// created or removed; what() is the English detail.
class SchrijfFout : public std::runtime_error {
 public:
  SchrijfFout(const std::string& detail, int foutnummer, std::filesystem::path pad)
      : std::runtime_error(detail), foutnummer_(foutnummer), pad_(std::move(pad)) {}
  int foutnummer() const { return foutnummer_; }
  const std::filesystem::path& pad() const { return pad_; }

 private:
  int foutnummer_;
  std::filesystem::path pad_;
};

// The reason in Dutch for error number `foutnummer` (errno) while writing,
// creating or removing `pad`; {map} is the directory that holds pad:
//   EACCES, EPERM   "geen schrijfrechten in {map}"
//   ENOSPC, EDQUOT  "de schijf is vol"
//   EFBIG           "het bestand is te groot"
//   ENOENT          "de map {map} bestaat niet"
//   ENOTDIR         "{p} is geen map", p the part of pad that is a file
//                   (as ENOENT when no such part is found)
//   EISDIR          "{pad} is een map"
//   EROFS           "het bestandssysteem is alleen-lezen"
//   anything else   "onbekende fout ({foutnummer})"
std::string reden_tekst(int foutnummer, const std::filesystem::path& pad);

// The same for what a write threw: a SchrijfFout, a
// std::filesystem::filesystem_error (its first path) or another
// std::system_error (no path); "onbekende fout" for anything else.
std::string reden_tekst(const std::exception& e);

}  // namespace tervalo
