#pragma once
// Writing a file so that a reader sees the old or the new text, never a mix:
// a temporary file beside it, flushed to disk, renamed over it.
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tervalo::beheer {

// Writes `inhoud` to `pad` atomically with the mode `modus` (umask not
// applied): a temporary file ".NAME.XXXXXX" in the same folder, written,
// given the mode and, with `eigenaar_behouden` when `pad` exists, its owner
// and group (so that root rewriting a service's file leaves it the service's;
// when that cannot be done, nothing is written), fsync'ed, renamed over `pad`,
// the folder fsync'ed. Without `eigenaar_behouden` the file becomes the
// writer's. An empty text on success, else the Dutch reason; on failure
// `pad` is unchanged and no temporary file stays behind.
std::string schrijf_atomisch(const std::filesystem::path& pad, std::string_view inhoud, mode_t modus,
                             bool eigenaar_behouden = true);

}  // namespace tervalo::beheer
