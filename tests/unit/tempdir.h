/*
 * Gives tests a private directory plus helpers to read, write and list files in it. The
 * constructor creates the directory, callers build paths with pad() or the slash operator, and the
 * destructor deletes the tree.
 */
#pragma once
// A fresh temporary directory for one test, removed with everything in it.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testhulp {

class TempDir {
 public:
  TempDir() {
    std::string sjabloon = (std::filesystem::temp_directory_path() / "tervalo-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer ending in a
    // null byte.
    std::vector<char> buf(sjabloon.begin(), sjabloon.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    pad_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    // Make everything removable again (tests take write permission away).
    for (auto it = std::filesystem::recursive_directory_iterator(pad_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // is_directory follows links, so without the symlink test a link would change permissions on
      // its target, possibly outside this tree. The rights are added before increment descends
      // into the directory.
      if (it->is_directory(ec) && !it->is_symlink(ec))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(pad_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(pad_, ec);
  }
  // A copy would delete the same directory a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& pad() const { return pad_; }
  std::filesystem::path operator/(const std::string& naam) const { return pad_ / naam; }

 private:
  std::filesystem::path pad_;
};

// A file that cannot be opened gives "", just like an empty one.
inline std::string lees(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void schrijf(const std::filesystem::path& p, const std::string& inhoud) {
  std::ofstream uit(p, std::ios::binary | std::ios::trunc);
  uit << inhoud;
}

// Names in a directory (to see that no temporary file stayed behind).
inline std::vector<std::string> namen(const std::filesystem::path& dir) {
  std::vector<std::string> uit;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) uit.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with a fixed list.
  std::sort(uit.begin(), uit.end());
  return uit;
}

}  // namespace testhulp
