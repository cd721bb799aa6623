#include "programma/enkele_instantie.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "toestand/state.h"

namespace tervalo {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t MAX_DISPLAY_TEKENS = 64;  // of the display in the file name; the hash holds all

// FNV-1a, 64 bits: the same directory gives the same name in every build.
std::uint64_t fnv1a(std::string_view tekst, std::uint64_t h = 0xcbf29ce484222325ULL) {
  for (unsigned char c : tekst) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

bool leesbaar_teken(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

struct Poging {
  Instantie uitslag;
  int fd;
  std::string fout;
};

Poging probeer(const fs::path& pad) {
  // O_NOFOLLOW: a symbolic link planted at this name (in a shared /tmp) is not
  // followed. O_RDWR: opening a FIFO planted there does not wait for a writer.
  // O_CLOEXEC: programs started later do not inherit the lock.
  const int fd = ::open(pad.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                        S_IRUSR | S_IWUSR);
  if (fd < 0) return {Instantie::onbewaakt, -1, pad.string() + ": " + std::strerror(errno)};
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return {Instantie::onbewaakt, -1, pad.string() + ": " + std::strerror(e)};
  }
  // A file someone else made at this name could be locked by them for ever.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return {Instantie::onbewaakt, -1, pad.string() + ": geen gewoon bestand van deze gebruiker"};
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if (e == EINTR) continue;
    ::close(fd);
    if (e == EWOULDBLOCK) return {Instantie::draait_al, -1, {}};
    return {Instantie::onbewaakt, -1, pad.string() + ": " + std::strerror(e)};
  }
  return {Instantie::enige, fd, {}};
}

}  // namespace

InstantieSlot::InstantieSlot(Instantie uitslag, int fd, fs::path pad, std::string fout)
    : uitslag_(uitslag), fd_(fd), pad_(std::move(pad)), fout_(std::move(fout)) {}

InstantieSlot::~InstantieSlot() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
}

InstantieSlot::InstantieSlot(InstantieSlot&& ander) noexcept
    : uitslag_(ander.uitslag_),
      fd_(std::exchange(ander.fd_, -1)),
      pad_(std::move(ander.pad_)),
      fout_(std::move(ander.fout_)) {}

InstantieSlot& InstantieSlot::operator=(InstantieSlot&& ander) noexcept {
  if (this != &ander) {
    if (fd_ >= 0) ::close(fd_);
    uitslag_ = ander.uitslag_;
    fd_ = std::exchange(ander.fd_, -1);
    pad_ = std::move(ander.pad_);
    fout_ = std::move(ander.fout_);
  }
  return *this;
}

std::string display_sleutel(std::string_view display) {
  // host:display.screen; the host may hold dots, the screen follows the last colon.
  const auto dubbelepunt = display.rfind(':');
  if (dubbelepunt == std::string_view::npos) return std::string(display);
  const auto punt = display.find('.', dubbelepunt);
  if (punt == std::string_view::npos || punt + 1 == display.size()) return std::string(display);
  for (char c : display.substr(punt + 1))
    if (c < '0' || c > '9') return std::string(display);
  return std::string(display.substr(0, punt));
}

std::string slot_naam(std::string_view display, const fs::path& programma_map, bool gedeeld) {
  const std::string sleutel = display_sleutel(display);
  std::string leesbaar;
  for (char c : sleutel.substr(0, MAX_DISPLAY_TEKENS)) leesbaar += leesbaar_teken(c) ? c : '_';
  if (leesbaar.empty()) leesbaar = "geen-display";
  // The readable part may be shortened or changed: the hash tells them apart.
  const std::uint64_t h = fnv1a(programma_map.string(), fnv1a(std::string(sleutel) + '\0'));
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  std::string naam = "tervalo-";
  if (gedeeld) naam += std::to_string(::geteuid()) + "-";
  return naam + leesbaar + "-" + hex + ".lock";
}

InstantieSlot neem_instantie_slot(std::string_view display, const fs::path& programma_map,
                                  const fs::path& runtime_map, const fs::path& tmp_map) {
  std::string fouten;
  fs::path pad;
  for (const bool gedeeld : {false, true}) {
    const fs::path& map = gedeeld ? tmp_map : runtime_map;
    if (map.empty()) continue;
    pad = map / slot_naam(display, programma_map, gedeeld);
    Poging p = probeer(pad);
    if (p.uitslag != Instantie::onbewaakt) return InstantieSlot(p.uitslag, p.fd, pad, {});
    fouten += (fouten.empty() ? "" : "; ") + p.fout;
  }
  return InstantieSlot(Instantie::onbewaakt, -1, pad, fouten);
}

InstantieSlot neem_instantie_slot() {
  const char* display = std::getenv("DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative runtime directory is invalid and would depend on the working directory.
  fs::path runtime_map;
  if (runtime != nullptr && fs::path(runtime).is_absolute()) runtime_map = runtime;
  return neem_instantie_slot(display ? display : "", BASE_DIR(), runtime_map, "/tmp");
}

}  // namespace tervalo
