#pragma once
// What every child this program starts gets: posix_spawn's two records,
// released on every way out, and a clean start (no signal blocked, the usual
// dispositions for the signals a library of this process may have changed,
// chosen standard descriptors on /dev/null).
#include <spawn.h>

namespace tervalo {

class SpawnOpties {
 public:
  SpawnOpties();
  ~SpawnOpties();
  SpawnOpties(const SpawnOpties&) = delete;
  SpawnOpties& operator=(const SpawnOpties&) = delete;

  // Both records exist and the signal set-up is in place.
  bool ok() const { return ok_; }
  // Descriptor fd of the child opened on /dev/null (flags: O_RDONLY or O_WRONLY).
  bool naar_null(int fd, int flags);
  // Descriptor fd of the child becomes a copy of this process's descriptor van.
  bool kopie(int van, int fd);

  posix_spawn_file_actions_t* acties() { return &acties_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t acties_;
  posix_spawnattr_t attr_;
  bool acties_ok_ = false;
  bool attr_ok_ = false;
  bool ok_ = false;
};

}  // namespace tervalo
