// Reading one file of a mosque folder safely: inside the folders given, a
// regular file, not too large.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "prive/intern.h"

namespace tervalo {

namespace fs = std::filesystem;

// Compares whole path components, so /a/bc does not lie inside /a/b, while a path equal to the
// base does. Both paths must already be resolved: a ".." or a link in them is compared as plain
// text.
bool binnen(const fs::path& echt, const fs::path& basis_echt) {
  auto b = basis_echt.begin();
  auto e = echt.begin();
  for (; b != basis_echt.end(); ++b, ++e) {
    if (b->empty()) continue;  // a trailing separator
    if (e == echt.end() || *e != *b) return false;
  }
  return true;
}

namespace {

std::string reden_van(int fout) {
  switch (fout) {
    case ELOOP: return "symbolische link in een lus";
    case ENOENT: return "bestand ontbreekt";
    case EACCES:
    case EPERM: return "niet te lezen: geen toegang";
    default: return "niet te lezen";
  }
}

}  // namespace

// Returns an empty string on success, else the reason in Dutch. The returns before the file is
// open leave inhoud as it was, so callers must test the reason before using the text.
std::string lees_bestand(const fs::path& pad, const fs::path& basis_echt, std::string& inhoud) {
  std::error_code ec;
  auto soort = fs::symlink_status(pad, ec);
  if (ec) return reden_van(ec.value());
  fs::path te_openen = pad;
  if (fs::is_symlink(soort)) {
    fs::path echt = fs::canonical(pad, ec);
    if (ec) return ec.value() == ENOENT ? "link wijst naar niets" : reden_van(ec.value());
    if (!binnen(echt, basis_echt)) return "link wijst buiten de map";
    te_openen = echt;
  }
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the fstat on the open
  // descriptor then refuses everything but a regular file.
  int fd = ::open(te_openen.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return reden_van(errno);
  struct stat st{};
  std::string reden;
  if (::fstat(fd, &st) != 0) {
    reden = reden_van(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reden = "geen gewoon bestand";
  } else if (st.st_size > static_cast<off_t>(MAX_BESTAND)) {
    reden = "bestand groter dan 8 MiB";
  } else {
    // The extra byte lets the end be seen without growing the buffer: a file of 100 bytes gets
    // 101, the reads fill 100 and the next one returns 0.
    inhoud.resize(static_cast<size_t>(st.st_size) + 1);
    size_t gelezen = 0;
    while (gelezen < inhoud.size()) {
      ssize_t n = ::read(fd, inhoud.data() + gelezen, inhoud.size() - gelezen);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        reden = reden_van(errno);
        break;
      }
      if (n == 0) break;
      gelezen += static_cast<size_t>(n);
      // The file grew while it was read.
      if (gelezen == inhoud.size() && gelezen <= MAX_BESTAND) inhoud.resize(std::min(inhoud.size() * 2, MAX_BESTAND + 1));
    }
    if (reden.empty() && gelezen > MAX_BESTAND) reden = "bestand groter dan 8 MiB";
    inhoud.resize(gelezen);
  }
  ::close(fd);
  if (!reden.empty()) inhoud.clear();
  return reden;
}

std::string kort(std::string_view tekst) {
  constexpr size_t MAX = 40;
  std::string uit;
  size_t eind = tekst.size();
  bool afgekapt = false;
  if (eind > MAX) {
    // Byte 40, counted from 0, may lie inside a UTF-8 character; stepping back over continuation
    // bytes cuts before it. A two-byte character at bytes 39 and 40 is dropped whole, leaving 39
    // bytes.
    eind = MAX;
    while (eind > 0 && (static_cast<unsigned char>(tekst[eind]) & 0xC0) == 0x80) --eind;
    afgekapt = true;
  }
  for (size_t i = 0; i < eind; ++i) {
    unsigned char c = static_cast<unsigned char>(tekst[i]);
    uit += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  if (afgekapt) uit += "…";
  return uit;
}

}  // namespace tervalo
