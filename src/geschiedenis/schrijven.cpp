// Atomic writes of the files of a mosque folder.
#include "geschiedenis/schrijven.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "geschiedenis/archief.h"

namespace tervalo::geschiedenis {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument because building the message could change errno; callers
// pass errno at once.
[[noreturn]] void faal(const std::string& wat, const fs::path& pad, int fout) {
  throw Fout(wat + " " + pad.string() + ": " + std::strerror(fout));
}

std::string willekeurig_achtervoegsel() {
  // One generator per thread, so concurrent writes need no lock here.
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  static constexpr char hex[] = "0123456789abcdef";
  std::string s(12, '0');
  auto w = gen();
  for (auto& c : s) {
    // Four bits per character: the twelve digits use the low 48 bits of the 64-bit number.
    c = hex[w & 15];
    w >>= 4;
  }
  return s;
}

void schrijf_alles(int fd, const std::string& inhoud, const fs::path& pad) {
  const char* p = inhoud.data();
  std::size_t rest = inhoud.size();
  while (rest > 0) {
    // write() may take fewer bytes than asked, so p and rest move on by what it took.
    ssize_t n = ::write(fd, p, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      faal("kan niet schrijven:", pad, errno);
    }
    p += n;
    rest -= static_cast<std::size_t>(n);
  }
}

void sync_map(const fs::path& map) {
  int fd = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The rename is already done when this runs, so a folder that cannot be opened or flushed is not
  // reported as a failed write.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void schrijf_atomisch(const fs::path& map, const std::string& naam, const std::string& inhoud) {
  const fs::path doel = map / naam;
  fs::path tijdelijk;
  int fd = -1;
  // Created with O_EXCL and mode 0666: the umask decides who may read it, as it
  // does for every other file (mkstemp would make it 0600).
  for (int poging = 0; fd < 0; ++poging) {
    tijdelijk = map / (std::string(TIJDELIJK_VOORVOEGSEL) + naam + "-" + willekeurig_achtervoegsel());
    fd = ::open(tijdelijk.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    // Only a name already taken is worth a new suffix, up to ten attempts (poging 0 to 9); another
    // error stops at once.
    if (fd < 0 && (errno != EEXIST || poging > 8)) faal("kan niet schrijven in", map, errno);
  }
  try {
    schrijf_alles(fd, inhoud, doel);
    // Flushed before the rename, so that after a crash the final name does not point at contents
    // that never reached the disk.
    if (::fsync(fd) != 0) faal("kan niet schrijven:", doel, errno);
    if (::close(fd) != 0) {
      // Marked as closed before faal() throws, so the handler below does not close the same number
      // again.
      fd = -1;
      faal("kan niet schrijven:", doel, errno);
    }
    fd = -1;
    if (::rename(tijdelijk.c_str(), doel.c_str()) != 0) faal("kan niet vervangen:", doel, errno);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(tijdelijk.c_str());
    throw;
  }
  sync_map(map);
}

void verwijder_bestand(const fs::path& map, const std::string& naam) {
  const fs::path pad = map / naam;
  if (::unlink(pad.c_str()) != 0 && errno != ENOENT) faal("kan niet verwijderen:", pad, errno);
}

}  // namespace tervalo::geschiedenis
