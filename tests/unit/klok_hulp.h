#pragma once
// Test helpers for the clock: a time zone for the length of one scope, and the
// program clock pointed at a settable moment.
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kern/klok.h"

namespace tervalo::test {

// Local wall-clock moment u:m:s on date d (short for moment_op in tables of cases).
inline Moment om(const Datum& d, int u, int m, int s = 0) { return moment_op(d, u, m, s); }

// Sets TZ (and tzset) for the life of the object; the previous TZ, or its
// absence, is put back afterwards.
class MetTijdzone {
 public:
  explicit MetTijdzone(const char* tz) {
    if (const char* oud = std::getenv("TZ")) oud_ = oud;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~MetTijdzone() {
    if (oud_) {
      setenv("TZ", oud_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  MetTijdzone(const MetTijdzone&) = delete;
  MetTijdzone& operator=(const MetTijdzone&) = delete;

 private:
  std::optional<std::string> oud_;
};

// The program's local clock reads a moment the test sets; the real clock is
// back when the object goes.
class VasteKlok {
 public:
  explicit VasteKlok(Moment m) : nu_(m) {
    zet_klok([this] { return nu_; });
  }
  ~VasteKlok() { zet_klok({}); }
  VasteKlok(const VasteKlok&) = delete;
  VasteKlok& operator=(const VasteKlok&) = delete;
  void zet(Moment m) { nu_ = m; }

 private:
  Moment nu_;
};

}  // namespace tervalo::test
