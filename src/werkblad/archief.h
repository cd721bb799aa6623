#pragma once
// The zip archive of a workbook, read from memory with libzip, within the
// limits of werkblad.h: the sizes its parts declare are counted before any is
// read, and what each part inflates to is counted again while it is read.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

struct zip;

namespace tervalo::werkblad_detail {

class Archief {
 public:
  Archief() = default;
  ~Archief();
  Archief(const Archief&) = delete;
  Archief& operator=(const Archief&) = delete;

  // Opens the archive in `bytes` (which must outlive this object). An empty
  // text on success, else the Dutch reason.
  std::string open(std::string_view bytes);
  // Whether a part of that name is there.
  bool heeft(const std::string& naam) const;
  // Inflates the part `naam`, giving it to `stuk` piece by piece (false from
  // `stuk` stops the reading; its reason is the caller's). An empty text on
  // success (or when `stuk` stopped), else the Dutch reason.
  std::string lees(const std::string& naam, const std::function<bool(std::string_view)>& stuk);

 private:
  long long index(const std::string& naam) const;

  zip* zip_ = nullptr;
  std::size_t uitgepakt_ = 0;  // inflated so far, all parts together
};

}  // namespace tervalo::werkblad_detail
