/*
 * Turns the text of an accounts file into account records and a list of problems, turns records
 * back into text, and caches what was read until the file on disk changes. GebruikersBron::huidig
 * compares stamps and calls lees_gebruikersbestand, which loads the bytes and hands them to
 * lees_gebruikers. That function checks a line's name, mosque list and hash in turn and stops at
 * the first thing wrong. A failure ends up as text in problemen, so a caller must look there to
 * tell an empty file from an unreadable one.
 */
#include "beheer/gebruikers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "beheer/wachtwoord.h"
#include "rooster/rooster.h"

namespace tervalo::beheer {

namespace fs = std::filesystem;

// "*" is a wildcard only as the sole entry. The binary search relies on the sorted order that
// lees_moskeelijst leaves, so a list filled in another way must be sorted first.
bool Gebruiker::mag(std::string_view slug) const {
  if (moskeeen.size() == 1 && moskeeen[0] == ALLE_MOSKEEEN) return true;
  return std::binary_search(moskeeen.begin(), moskeeen.end(), slug);
}

// The pointer aims into lijst: it ends with this object and with any change to the list. For a
// result of huidig(), keep the shared_ptr as long as the pointer is used.
const Gebruiker* Gebruikers::vind(std::string_view naam) const {
  for (const auto& g : lijst)
    if (g.naam == naam) return &g;
  return nullptr;
}

namespace {

bool letter_of_cijfer(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// A piece of a line fit to quote in a reason: printable ASCII only, at most 40 bytes.
std::string aangehaald(std::string_view t) {
  std::string uit;
  for (char c : t.substr(0, 40)) uit += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (t.size() > 40) uit += "...";
  return "\"" + uit + "\"";
}

}  // namespace

std::string naam_fout(std::string_view naam) {
  if (naam.empty()) return "de naam is leeg";
  if (naam.size() > MAX_NAAM) return "de naam is langer dan " + std::to_string(MAX_NAAM) + " tekens";
  if (!letter_of_cijfer(naam[0])) return "een naam begint met een kleine letter of een cijfer";
  for (char c : naam)
    if (!letter_of_cijfer(c) && c != '.' && c != '-' && c != '_' && c != '@')
      return "een naam bestaat uit a-z, 0-9, '.', '-', '_' en '@'";
  return {};
}

std::string gewone_naam(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  std::string uit(t);
  for (auto& c : uit)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return uit;
}

std::vector<std::string> lees_moskeelijst(std::string_view tekst, std::string& fout) {
  fout.clear();
  if (tekst == ALLE_MOSKEEEN) return {std::string(ALLE_MOSKEEEN)};
  std::vector<std::string> uit;
  // Ends after the last piece, not on empty text, so "a," also puts the empty piece behind the
  // comma before geldige_slug.
  while (true) {
    const size_t komma = tekst.find(',');
    const std::string_view slug = tekst.substr(0, komma);
    if (slug == ALLE_MOSKEEEN) {
      fout = "'*' (alle moskeeën) staat alleen";
      return {};
    }
    if (!geldige_slug(slug)) {
      fout = "geen moskee: " + aangehaald(slug) + " (a-z, 0-9, '-', '_' en '.')";
      return {};
    }
    uit.emplace_back(slug);
    if (komma == std::string_view::npos) break;
    tekst.remove_prefix(komma + 1);
  }
  // unique drops only equal neighbours, hence the sort first: "b,a,b" becomes a, b.
  std::sort(uit.begin(), uit.end());
  uit.erase(std::unique(uit.begin(), uit.end()), uit.end());
  return uit;
}

Gebruikers lees_gebruikers(std::string_view tekst) {
  Gebruikers uit;
  std::map<std::string, int, std::less<>> eerste_regel;  // name → its first line
  std::vector<std::string> dubbel;
  int regel = 0;
  while (!tekst.empty()) {
    ++regel;
    const size_t eind = tekst.find('\n');
    std::string_view lijn = tekst.substr(0, eind);
    // A last line without a newline takes all the remaining text, which ends the loop.
    tekst.remove_prefix(eind == std::string_view::npos ? tekst.size() : eind + 1);
    if (!lijn.empty() && lijn.back() == '\r') lijn.remove_suffix(1);
    if (lijn.empty() || lijn[0] == '#') continue;
    auto probleem = [&](const std::string& reden) {
      uit.problemen.push_back("regel " + std::to_string(regel) + ": " + reden);
    };
    const size_t a = lijn.find(':');
    const size_t b = a == std::string_view::npos ? a : lijn.find(':', a + 1);
    // Exactly two colons are allowed. In "jan:a,b:HASH" a is 3 and b is 7, so the mosque list is
    // the three bytes from 4.
    if (b == std::string_view::npos || lijn.find(':', b + 1) != std::string_view::npos) {
      probleem("verwacht naam:moskeeën:hash");
      continue;
    }
    Gebruiker g;
    g.naam = std::string(lijn.substr(0, a));
    if (std::string reden = naam_fout(g.naam); !reden.empty()) {
      probleem(reden + ": " + aangehaald(g.naam));
      continue;
    }
    std::string reden;
    g.moskeeen = lees_moskeelijst(lijn.substr(a + 1, b - a - 1), reden);
    if (!reden.empty()) {
      probleem(reden);
      continue;
    }
    g.hash = std::string(lijn.substr(b + 1));
    if (!geldige_hash(g.hash)) {
      probleem("geen argon2id-hash (crypto_pwhash_str, hoogstens 256 MiB en 16 passen)");
      continue;
    }
    // Reached only by lines that passed every check, so a broken line does not claim its name.
    // emplace leaves an existing entry alone, so `it` still gives the first line's number, also
    // for a third line with that name.
    if (auto [it, nieuw] = eerste_regel.emplace(g.naam, regel); !nieuw) {
      probleem("de naam " + aangehaald(g.naam) + " staat al op regel " + std::to_string(it->second) +
               "; geen van beide geldt");
      dubbel.push_back(g.naam);
      continue;
    }
    uit.lijst.push_back(std::move(g));
  }
  // The first line with a doubled name is already in the list by the time the second one is met,
  // so it is taken out here.
  std::erase_if(uit.lijst, [&](const Gebruiker& g) {
    return std::find(dubbel.begin(), dubbel.end(), g.naam) != dubbel.end();
  });
  return uit;
}

// Nothing is escaped: a ':' or newline in a field would change how the line reads back. Comment
// lines of an earlier file are not carried over, since reading skips them.
std::string gebruikers_tekst(const std::vector<Gebruiker>& lijst) {
  std::string uit =
      "# tervalo-gebruikers: naam:moskeeën:wachtwoordhash (argon2id), een account per regel.\n"
      "# Wijzig met tervalo-dienst --gebruikers BESTAND --gebruiker NAAM --moskee SLUG[,SLUG...].\n";
  for (const auto& g : lijst) {
    uit += g.naam + ':';
    for (size_t i = 0; i < g.moskeeen.size(); ++i) uit += (i ? "," : "") + g.moskeeen[i];
    uit += ':' + g.hash + '\n';
  }
  return uit;
}

Gebruikers lees_gebruikersbestand(const fs::path& pad, bool* bestaat) {
  Gebruikers uit;
  // Stays true for every failure except ENOENT, so a file that is there but unreadable is not
  // taken for a missing one.
  if (bestaat) *bestaat = true;
  auto fout = [&](std::string reden) {
    uit.problemen.push_back(pad.string() + ": " + reden);
    return uit;
  };
  // Non-blocking: a FIFO put in its place must not hold the reader.
  const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Copied at once, because later library calls may overwrite errno.
    const int e = errno;
    if (e == ENOENT && bestaat) *bestaat = false;
    return fout(e == ENOENT ? "bestaat niet" : std::string("niet te lezen: ") + std::strerror(e));
  }
  struct stat st {};
  std::string inhoud;
  std::string reden;
  // Asks the open descriptor, not the path, so the check is about the very file that is read
  // below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reden = "geen gewoon bestand";
  } else if (static_cast<std::uint64_t>(st.st_size) > MAX_GEBRUIKERSBESTAND) {
    reden = "groter dan 1 MiB";
  } else {
    char buf[65536];
    while (true) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reden = std::string("niet te lezen: ") + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      inhoud.append(buf, static_cast<size_t>(n));
      // The file can grow after fstat, so the limit is checked again on the bytes really read.
      if (inhoud.size() > MAX_GEBRUIKERSBESTAND) {
        reden = "groter dan 1 MiB";
        break;
      }
    }
  }
  ::close(fd);
  if (!reden.empty()) return fout(reden);
  return lees_gebruikers(inhoud);
}

Stempel stempel_van(const fs::path& pad) {
  struct stat st {};
  Stempel s;
  // A failed stat gives the default stamp. Two of those are equal, so a file that stays missing is
  // not read again at each call.
  if (::stat(pad.c_str(), &st) != 0) return s;
  s.bestaat = true;
  s.apparaat = st.st_dev;
  s.inode = st.st_ino;
  s.grootte = static_cast<std::uint64_t>(st.st_size);
  s.gewijzigd_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // A change of mode or owner (chmod, chown) shows in the change time only.
  s.veranderd_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
}

GebruikersBron::GebruikersBron(fs::path pad) : pad_(std::move(pad)) {}

// The lock is held during the reading, so simultaneous callers wait for one read instead of each
// doing their own. A caller keeps its own snapshot alive through the shared_ptr after a newer one
// replaces it here.
std::shared_ptr<const Gebruikers> GebruikersBron::huidig() {
  std::lock_guard slot(mutex_);
  const Stempel nu = stempel_van(pad_);
  // gelezen_ is needed because the initial stempel_ equals the stamp of a missing file: without it
  // a first call on a missing file would return a null pointer.
  if (!gelezen_ || !(nu == stempel_)) {
    // The stamp before the reading: a change during it is seen at the next call.
    gebruikers_ = std::make_shared<const Gebruikers>(lees_gebruikersbestand(pad_));
    stempel_ = nu;
    gelezen_ = true;
  }
  return gebruikers_;
}

}  // namespace tervalo::beheer
