/*
 * Does everything that can fail on the contents, mode and owner to a temporary file, and touches
 * the target in the rename alone. Once that file exists, each failing step before the rename
 * completes removes it and returns the reason from errno.
 */
#include "beheer/atomisch.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tervalo::beheer {

namespace fs = std::filesystem;

namespace {

std::string reden(const char* wat, int fout) { return std::string(wat) + ": " + std::strerror(fout); }

}  // namespace

std::string schrijf_atomisch(const fs::path& pad, std::string_view inhoud, mode_t modus, bool eigenaar_behouden) {
  const fs::path map = pad.has_parent_path() ? pad.parent_path() : fs::path(".");
  std::string sjabloon = (map / ("." + pad.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name into its argument, so it gets a writable copy ending in NUL.
  std::vector<char> naam(sjabloon.begin(), sjabloon.end());
  naam.push_back('\0');
  const int fd = ::mkostemp(naam.data(), O_CLOEXEC);
  if (fd < 0) return reden("kan geen tijdelijk bestand maken naast het bestand", errno);
  auto mislukt = [&](const char* wat) {
    // Saved first, because close and unlink may overwrite errno.
    const int fout = errno;
    ::close(fd);
    ::unlink(naam.data());
    return reden(wat, fout);
  };
  if (::fchmod(fd, modus) != 0) return mislukt("kan de rechten niet zetten");
  if (eigenaar_behouden) {
    struct stat oud {};
    if (::stat(pad.c_str(), &oud) == 0) {
      // fchown is skipped when owner and group already match the writer's; a target that does not
      // exist yet (ENOENT) is no error.
      if ((oud.st_uid != ::geteuid() || oud.st_gid != ::getegid()) && ::fchown(fd, oud.st_uid, oud.st_gid) != 0)
        return mislukt("kan de eigenaar van het bestand niet behouden");
    } else if (errno != ENOENT) {
      return mislukt("kan het bestand niet bekijken");
    }
  }
  for (size_t gedaan = 0; gedaan < inhoud.size();) {
    const ssize_t n = ::write(fd, inhoud.data() + gedaan, inhoud.size() - gedaan);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return mislukt("kan niet schrijven");
    gedaan += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return mislukt("kan niet naar schijf schrijven");
  // Does not go through mislukt, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    const int fout = errno;
    ::unlink(naam.data());
    return reden("kan niet schrijven", fout);
  }
  if (::rename(naam.data(), pad.c_str()) != 0) {
    const int fout = errno;
    ::unlink(naam.data());
    return reden("kan het bestand niet vervangen", fout);
  }
  // The rename itself made durable; it has happened either way.
  if (const int dfd = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

}  // namespace tervalo::beheer
