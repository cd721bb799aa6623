/*
 * Prepares the two records posix_spawn takes for a child with a clean signal state. The
 * constructor fills them, the descriptor methods add actions that the child carries out in the
 * order they were added, and the destructor releases what was initialised.
 */
#include "core/kindproces.h"

#include <signal.h>

#include <initializer_list>

namespace tervalo {

SpawnOpties::SpawnOpties() {
  acties_ok_ = posix_spawn_file_actions_init(&acties_) == 0;
  attr_ok_ = posix_spawnattr_init(&attr_) == 0;
  if (!acties_ok_ || !attr_ok_) return;
  sigset_t leeg, standaard;
  sigemptyset(&leeg);
  sigemptyset(&standaard);
  for (int s : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD}) sigaddset(&standaard, s);
  // Without the two flags posix_spawn would ignore both signal sets.
  ok_ = posix_spawnattr_setsigmask(&attr_, &leeg) == 0 &&
        posix_spawnattr_setsigdefault(&attr_, &standaard) == 0 &&
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
}

// Destroying a record whose init failed is undefined, hence a flag for each.
SpawnOpties::~SpawnOpties() {
  if (acties_ok_) posix_spawn_file_actions_destroy(&acties_);
  if (attr_ok_) posix_spawnattr_destroy(&attr_);
}

bool SpawnOpties::naar_null(int fd, int flags) {
  return posix_spawn_file_actions_addopen(&acties_, fd, "/dev/null", flags, 0) == 0;
}

bool SpawnOpties::kopie(int van, int fd) {
  return posix_spawn_file_actions_adddup2(&acties_, van, fd) == 0;
}

}  // namespace tervalo
