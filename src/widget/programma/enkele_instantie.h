#pragma once
// One widget per user, display and program directory. Autostart and a start
// by hand would otherwise give two floating windows, every notification twice
// and two writers of one config.json.
//
// The running widget holds an exclusive lock (flock) on a file in the user's
// runtime directory. The kernel drops the lock with the last descriptor of
// the file, so it is released whenever the process ends, by SIGKILL or a
// crash too; the file itself stays and means nothing on its own. The
// descriptor is close-on-exec: programs the widget starts (notify-send, the
// browser) never keep the lock alive.
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

enum class Instantie {
  enige,      // the lock is ours: this is the one widget
  draait_al,  // another process holds it
  onbewaakt,  // no lock file could be used; the widget runs without one
};

// The lock of this process, held from a successful claim until the object is
// destroyed (or the process ends).
class InstantieSlot {
 public:
  InstantieSlot() = default;
  InstantieSlot(Instantie uitslag, int fd, std::filesystem::path pad, std::string fout);
  ~InstantieSlot();
  InstantieSlot(InstantieSlot&& ander) noexcept;
  InstantieSlot& operator=(InstantieSlot&& ander) noexcept;
  InstantieSlot(const InstantieSlot&) = delete;
  InstantieSlot& operator=(const InstantieSlot&) = delete;

  Instantie uitslag() const { return uitslag_; }
  // The lock file tried last (the one held when uitslag() is enige).
  const std::filesystem::path& pad() const { return pad_; }
  // Why no lock file could be used, for onbewaakt.
  const std::string& fout() const { return fout_; }

 private:
  Instantie uitslag_ = Instantie::onbewaakt;
  int fd_ = -1;
  std::filesystem::path pad_;
  std::string fout_;
};

// The display a lock is for: the X display name without its screen number
// (":0.0" and ":0" are one display); empty stays empty.
std::string display_sleutel(std::string_view display);

// The lock file's name for a display and a program directory: readable
// display characters and a hash of both. In a directory shared by all users
// (`gedeeld`) the name also carries the user id.
std::string slot_naam(std::string_view display, const std::filesystem::path& programma_map,
                       bool gedeeld);

// Claims the lock for this display and program directory: in `runtime_map`
// when it is not empty, else (or when no lock file can be used there) in the
// shared `tmp_map`. A lock file is used only when it is a regular file of
// this user, reached without a symbolic link; it is created with mode 0600.
// Waits for nothing: a lock held elsewhere gives draait_al at once.
InstantieSlot neem_instantie_slot(std::string_view display,
                                  const std::filesystem::path& programma_map,
                                  const std::filesystem::path& runtime_map,
                                  const std::filesystem::path& tmp_map);

// The same for this process: $DISPLAY, BASE_DIR(), $XDG_RUNTIME_DIR (when an
// absolute path) and /tmp.
InstantieSlot neem_instantie_slot();

}  // namespace tervalo
