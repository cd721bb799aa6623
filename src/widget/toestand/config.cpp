#include "toestand/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "toestand/fouttekst.h"
#include "kern/json_text.h"

namespace tervalo {

namespace fs = std::filesystem;

// ---- loading -------------------------------------------------------------------

namespace {

// The whole content of a regular file (or what a symlink points at), or nothing.
std::optional<std::string> lees_bestand(const fs::path& pad) {
  const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::string inhoud;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    inhoud.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return inhoud;
}

}  // namespace

Json laad_config_uit(const fs::path& pad) {
  Json c = DEFAULT_CONFIG();
  try {
    auto tekst = lees_bestand(pad);
    if (!tekst) return c;
    auto doc = lees_json(*tekst);
    if (!doc || !doc->is_object()) return c;
    // Known keys keep their place and take the file's value; others are appended.
    for (auto& [sleutel, waarde] : doc->items()) c[sleutel] = waarde;
  } catch (...) {
    return DEFAULT_CONFIG();  // e.g. out of memory: the defaults, silently
  }
  return c;
}

void laad_config() {
  Json c = laad_config_uit(CONFIG_FILE());
  cfg_vervang(std::move(c));
}

// ---- saving --------------------------------------------------------------------

namespace {

// The English detail names the step's own path (the temporary file, the
// directory); the error is about `doel`, the file being replaced.
[[noreturn]] void fout(const std::string& wat, const fs::path& pad, int err, const fs::path& doel) {
  throw SchrijfFout(wat + " " + pad.string() + ": " + std::strerror(err), err, doel);
}

// The process's umask, read without changing it (umask(2) would race with other threads).
mode_t huidige_umask() {
  std::ifstream status("/proc/self/status");
  std::string regel;
  while (std::getline(status, regel)) {
    if (regel.rfind("Umask:", 0) == 0) {
      try {
        return static_cast<mode_t>(std::stoul(regel.substr(6), nullptr, 8));
      } catch (...) {
        break;
      }
    }
  }
  return 022;
}

// The temporary files this process is writing right now: another save's
// clean-up must leave them alone.
std::mutex g_onderweg_mutex;
std::set<std::string> g_onderweg;

struct Onderweg {
  std::string naam;
  explicit Onderweg(std::string n) : naam(std::move(n)) {
    std::lock_guard<std::mutex> hold(g_onderweg_mutex);
    g_onderweg.insert(naam);
  }
  ~Onderweg() {
    std::lock_guard<std::mutex> hold(g_onderweg_mutex);
    g_onderweg.erase(naam);
  }
  Onderweg(const Onderweg&) = delete;
  Onderweg& operator=(const Onderweg&) = delete;
};

// Whether `naam` is a temporary file of a save of `bestand`: "." + bestand +
// "." + the six characters mkstemp puts in place of XXXXXX.
bool is_tijdelijk_van(const std::string& naam, const std::string& bestand) {
  const std::string begin = "." + bestand + ".";
  if (naam.size() != begin.size() + 6 || naam.compare(0, begin.size(), begin) != 0) return false;
  for (std::size_t i = begin.size(); i < naam.size(); ++i) {
    const char ch = naam[i];
    const bool past = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
    if (!past) return false;
  }
  return true;
}

// A temporary file untouched for this long belongs to a save that was killed:
// a live one writes a few hundred bytes and renames them at once.
constexpr time_t VERLATEN_NA_SEC = 60;

// Removes what earlier saves of `bestand` left behind when they were killed
// midway: regular files of exactly the temporary name's pattern in the
// directory `dfd`, last changed more than a minute ago. Newer ones may be
// another instance's save under way (another display, the same program
// directory), which would fail without its file. Symlinks and everything
// else stay; failures are ignored, the save itself has succeeded.
void ruim_tijdelijke_op(int dfd, const std::string& bestand) {
  const int lees_fd = ::dup(dfd);
  if (lees_fd < 0) return;
  DIR* dir = ::fdopendir(lees_fd);
  if (!dir) {
    ::close(lees_fd);
    return;
  }
  std::vector<std::string> weg;
  while (const dirent* e = ::readdir(dir)) {
    const std::string naam = e->d_name;
    if (is_tijdelijk_van(naam, bestand)) weg.push_back(naam);
  }
  ::closedir(dir);
  std::lock_guard<std::mutex> hold(g_onderweg_mutex);
  for (const auto& naam : weg) {
    struct stat st {};
    if (::fstatat(dfd, naam.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime > ::time(nullptr) - VERLATEN_NA_SEC) continue;
    bool eigen = false;
    for (const auto& o : g_onderweg) eigen = eigen || fs::path(o).filename() == naam;
    if (!eigen) ::unlinkat(dfd, naam.c_str(), 0);
  }
}

}  // namespace

void schrijf_atomair(const fs::path& pad_in, const std::string& inhoud) {
  fs::path pad = pad_in;
  // A symlink to an existing file: replace the file it points at, not the link.
  std::error_code ec;
  if (fs::is_symlink(pad, ec)) {
    auto doel = fs::canonical(pad, ec);
    if (!ec) pad = doel;
  }
  fs::path map = pad.parent_path();
  if (map.empty()) map = ".";

  // The new file's mode: that of the file it replaces, else the default for new files.
  mode_t modus = 0666 & ~huidige_umask();
  struct stat st {};
  if (::stat(pad.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) fout("cannot write", pad, EISDIR, pad);
    modus = st.st_mode & 07777;
  }

  std::string tijdelijk_naam = ".";
  tijdelijk_naam.append(pad.filename().string()).append(".XXXXXX");
  std::string sjabloon = (map / tijdelijk_naam).string();
  std::vector<char> naam(sjabloon.begin(), sjabloon.end());
  naam.push_back('\0');
  const int fd = ::mkstemp(naam.data());
  if (fd < 0) fout("cannot create a temporary file in", map, errno, pad);
  const fs::path tijdelijk(naam.data());
  const Onderweg onderweg(tijdelijk.string());

  const auto mislukt = [&](const std::string& wat, int err) {
    ::close(fd);
    ::unlink(tijdelijk.c_str());
    fout(wat, tijdelijk, err, pad);
  };

  const char* p = inhoud.data();
  std::size_t rest = inhoud.size();
  while (rest > 0) {
    const ssize_t n = ::write(fd, p, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      mislukt("cannot write", errno);
    }
    if (n == 0) mislukt("cannot write", ENOSPC);
    p += n;
    rest -= static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, modus) != 0) mislukt("cannot set the mode of", errno);
  if (::fsync(fd) != 0) mislukt("cannot flush", errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tijdelijk.c_str());
    fout("cannot close", tijdelijk, err, pad);
  }
  if (::rename(tijdelijk.c_str(), pad.c_str()) != 0) {
    const int err = errno;
    ::unlink(tijdelijk.c_str());
    fout("cannot rename the temporary file to", pad, err, pad);
  }
  // Clear away the temporary files of saves that were killed midway, then make
  // the rename (and those removals) durable; a failure here changes nothing
  // that was written.
  const int dfd = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ruim_tijdelijke_op(dfd, pad.filename().string());
    ::fsync(dfd);
    ::close(dfd);
  }
}

void schrijf_config(const fs::path& pad, const Json& c) {
  schrijf_atomair(pad, schrijf_json(c));
}

void sla_config_op() {
  // The hold lasts through the write, so the file never gets an older
  // record than one a write that came after it; inside wijzig_instellingen
  // this thread holds cfg already and takes the hold again.
  cfg_met([](const Json& c) {
    maak_instellingen_map();
    schrijf_config(CONFIG_FILE(), c);
  });
}

void Wijziging::zet(const TekstInstelling& i, const std::string& waarde) { record_[i.key] = waarde; }

void Wijziging::zet(const GetalInstelling& i, double waarde) {
  if (!(waarde >= i.min && waarde <= i.max))
    throw BuitenBereik(std::string(i.key) + " ligt buiten het bereik");
  record_[i.key] = waarde;
}

void Wijziging::zet(const GeheelInstelling& i, long long waarde) { record_[i.key] = waarde; }

void Wijziging::zet(const AanInstelling& i, bool waarde) { record_[i.key] = waarde; }

void wijzig_instellingen(const std::function<void(Wijziging&)>& wijzig) {
  // The hold lasts through the write: a reader on another thread waits for
  // the outcome instead of using values that may be taken back.
  cfg_transactie(
      [&wijzig](Json& c) {
        Wijziging w(c);
        wijzig(w);
      },
      sla_config_op);
}

}  // namespace tervalo
