#pragma once
// The configuration file config.json and the typed readers of single settings.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "toestand/fouttekst.h"
#include "kern/instellingen.h"
#include "toestand/state.h"

namespace tervalo {

// Builds cfg from the defaults and CONFIG_FILE. Never fails.
void laad_config();
// The one write of config.json: the whole of cfg as it is now, under a hold
// of it, to CONFIG_FILE atomically (temporary file beside it, then rename).
// wijzig_instellingen calls it inside its hold, after its change. Throws
// SchrijfFout (a std::runtime_error) on failure; the previous file then
// stays as it was.
void sla_config_op();

// The typed reader of a declared setting (kern/instellingen.h) on the
// program's record, under one hold of it.
template <class I>
auto lees(const I& i) -> decltype(lees(std::declval<const Json&>(), i)) {
  return cfg_met([&i](const Json& c) { return lees(c, i); });
}

// The typed changes of one write: each sets a declared setting; a number
// outside its declared range throws BuitenBereik and the whole write is undone.
class Wijziging {
 public:
  explicit Wijziging(Json& record) : record_(record) {}
  void zet(const TekstInstelling& i, const std::string& waarde);
  void zet(const GetalInstelling& i, double waarde);
  void zet(const GeheelInstelling& i, long long waarde);
  void zet(const AanInstelling& i, bool waarde);
  // The declared default, in the form the file holds it.
  template <class I>
  void herstel(const I& i) {
    record_[i.key] = standaard_waarde(i);
  }

 private:
  Json& record_;
};

struct BuitenBereik : std::out_of_range {
  using std::out_of_range::out_of_range;
};

// How the program changes its settings: changes cfg with `wijzig` and writes
// it with sla_config_op, under one hold of cfg, so that no other thread sees a
// change that is not on disk. When the write fails, cfg is put back as it was
// before the change and the error is thrown on: memory and disk agree.
void wijzig_instellingen(const std::function<void(Wijziging&)>& wijzig);

// Loading and writing on an explicit record and path (laad_config and
// sla_config_op are built on them; tests).
Json laad_config_uit(const std::filesystem::path& pad);
void schrijf_config(const std::filesystem::path& pad, const Json& c);

// Replaces the whole content of `pad` atomically: a temporary file beside it
// (mkstemp), written, flushed (fsync), given the replaced file's mode or else
// 0666 & ~umask, then renamed over `pad`; a symlink to an existing file has its
// target replaced. The directory is not created. On failure the temporary file
// is removed, `pad` is untouched, and SchrijfFout says why: the error number
// about `pad`, and in what() the system's description (strerror). After a
// successful rename the temporary files that saves killed midway left beside
// `pad` ("." + name + "." + six characters [A-Za-z0-9], regular files only,
// unchanged for more than a minute: a newer one is another writer's) are removed.
void schrijf_atomair(const std::filesystem::path& pad, const std::string& inhoud);

}  // namespace tervalo
