#pragma once
// The history of a mosque folder: the folder (a folder per mosque, as the
// timetable reader reads it) is a git repository, and every change to a
// mosque is a commit with its author and a message saying what changed. A
// hand edit the operator commits is a version like any other; hand edits left
// uncommitted are committed as "handmatig" before anything else is written,
// so they are never overwritten. Nothing is ever lost: going back to an
// earlier version is a new version on top. libgit2; no Qt.
//
// Thread-safety: every member takes the archive's own lock, so threads may
// share one Archief. Two Archief objects (or two processes) on one folder are
// not coordinated beyond git's own lock files: a commit that loses that race
// fails with a Fout and writes no version.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::geschiedenis {

// What went wrong, as a Dutch reason for the operator (libgit2's own words
// appended where they help).
struct Fout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The author of a version. An empty email becomes naam@tervalo.invalid.
struct Auteur {
  std::string naam;
  std::string email;
};

// The author of what did not come through the back office: the files found at
// the start, and hand edits the operator left uncommitted.
inline const Auteur HANDMATIG{"handmatig", "handmatig@tervalo.invalid"};

// One version of one mosque: a commit that changed something in its folder.
struct Versie {
  std::string id;                      // the commit's id, 40 hex digits
  std::string auteur;                  // the author's name
  std::int64_t tijd = 0;               // the author's time, seconds since 1970 (UTC)
  std::string bericht;                 // the commit message, without trailing newlines
  std::vector<std::string> bestanden;  // paths changed within the mosque's folder, ordered
};

// Whether `slug` may name a mosque folder the store writes: what the reader
// takes as a mosque folder (a-z, 0-9, '-', '_', '.') and not hidden.
bool geldige_moskeenaam(std::string_view slug);
// Whether `naam` may name a file in a mosque folder: not empty, no '/', no
// control character, not hidden (so not "." or ".."), at most 255 bytes.
bool geldige_bestandsnaam(std::string_view naam);

class Archief {
 public:
  // Opens the repository of the mosque folder `map` (the folder itself holds
  // .git; folders above it are never searched), or makes one when the folder
  // has no .git at all: the files as they are become the first version, by
  // HANDMATIG. `klok` gives the time of new versions (seconds since 1970).
  // Throws Fout when the folder cannot be opened: among others a .git that is
  // no repository, or a folder of another user (libgit2 reports that as an
  // ownership or "safe.directory" error; it is never taken for "no repository").
  static Archief open(const std::filesystem::path& map, std::function<std::int64_t()> klok);

  Archief(Archief&&) noexcept;
  Archief& operator=(Archief&&) noexcept;
  ~Archief();

  const std::filesystem::path& map() const;

  // Commits everything under the folder that differs from the last version
  // (changed, new and removed files; .git, what .gitignore names and the
  // store's own temporary files excluded) as one version by HANDMATIG with
  // the message "handmatig" and the changed paths. True when there was such a
  // change. publiceer() and terugzetten() call it first themselves; call it
  // before listing, so the list shows them.
  bool leg_handwerk_vast();

  // The newest version that changed something in slug/ (nothing when none did).
  std::optional<Versie> laatste(const std::string& slug);
  // The versions that changed something in slug/, newest first, at most `max`.
  std::vector<Versie> geschiedenis(const std::string& slug, std::size_t max);
  // The files directly in slug/ at version `versie` (file name -> bytes);
  // empty when the mosque had no folder then. Throws Fout for an id that is
  // not a version of this repository.
  std::map<std::string, std::string> inhoud(const std::string& slug, const std::string& versie);

  // gelukt: the change is in; versie is the new version (or, when the files
  // already were so, the current one: no empty version is made). Otherwise
  // the change was refused because `basis` was not the current version:
  // nothing was written and versie is the current one (its author and time
  // for "Intussen gewijzigd door ... om ..."; an empty id when the mosque has
  // no version at all).
  struct Uitkomst {
    bool gelukt = false;
    Versie versie;
  };

  // Hand edits first (leg_handwerk_vast); then, when `basis` is the id of
  // laatste(slug) (empty for a mosque without versions), writes the files of
  // slug/ (each atomically: a temporary file beside it, then a rename;
  // nullopt removes the file) and commits them with `auteur` and `bericht`.
  // Throws Fout for an invalid slug or file name (before anything is
  // written) or when git or the file system fails (a file written before the
  // failure is committed as a hand edit by the next call).
  Uitkomst publiceer(const std::string& slug, const std::map<std::string, std::optional<std::string>>& bestanden,
                     const Auteur& auteur, const std::string& bericht, const std::string& basis);

  // Publishes the files of slug/ as they were at `versie` as a new version
  // (files directly in slug/ that were not there then are removed), with the
  // message "Teruggezet naar de versie van AUTEUR (ID7)". The replaced version
  // stays in the history. Same rules for `basis` as publiceer().
  Uitkomst terugzetten(const std::string& slug, const std::string& versie, const Auteur& auteur,
                       const std::string& basis);

  struct Binnen;  // implementation

 private:
  explicit Archief(std::unique_ptr<Binnen> binnen);
  std::unique_ptr<Binnen> binnen_;
};

}  // namespace tervalo::geschiedenis
