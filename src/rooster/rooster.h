#pragma once
// Mosque timetables: a folder per mosque, named by its slug, holding moskee.json
// (the details, as the service gives them) and one or more CSV timetables as a
// volunteer exports them from a spreadsheet. Read into an immutable set that
// any number of threads may use at once. No Qt.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/dag.h"
#include "kern/klok.h"
#include "kern/typen.h"

namespace tervalo {

// The largest file read (moskee.json or a timetable): 8 MiB.
inline constexpr std::size_t MAX_BESTAND = 8u << 20;

// Whether `naam` may name a mosque folder: only a-z, 0-9, '-', '_' and '.',
// not empty, not "." or "..".
bool geldige_slug(std::string_view naam);

// One problem in a mosque folder, shown as "pad:regel: reden" (Dutch), or
// "pad: reden" when it belongs to no line (regel 0).
struct Probleem {
  std::filesystem::path pad;
  int regel = 0;
  std::string reden;
  std::string tekst() const;
};

// An announcement of a mosque for its members: a plain text (at most
// MAX_MEDEDELING characters, no control characters) shown from `van` to
// `tot`, both days included. Kept in the mosque's folder in mededelingen.json:
//   {"mededelingen": [{"id": "…", "tekst": "…", "van": "YYYY-MM-DD", "tot": "YYYY-MM-DD"}]}
struct Mededeling {
  std::string id;  // 1 to 64 of a-z, 0-9, '-'
  std::string tekst;
  Datum van{};
  Datum tot{};
  bool operator==(const Mededeling&) const = default;
};
inline constexpr std::size_t MAX_MEDEDELING = 280;
inline constexpr const char* MEDEDELINGEN_BESTAND = "mededelingen.json";

// Reads the text of mededelingen.json; the Dutch reason of each thing wrong in
// `problemen` (an announcement that breaks a rule is left out). Never throws
// for what the text holds.
std::vector<Mededeling> lees_mededelingen(std::string_view tekst, std::vector<std::string>& problemen);
// The text of mededelingen.json holding these (each valid), in their order.
std::string mededelingen_tekst(const std::vector<Mededeling>& lijst);
// An empty text when the text may be an announcement's, else the Dutch reason.
std::string mededeling_fout(std::string_view tekst);

// An Eid as moskee.json gives it ("eid"): its name, its date and its prayers
// in minutes after that date's midnight, ascending.
struct EidDag {
  std::string naam;
  Datum datum{};
  std::vector<int> tijden;
  bool operator==(const EidDag&) const = default;
};

// The prayer hall's choices in moskee.json ("scherm"): only what the mosque
// gave; the screen keeps its own defaults for the rest (scherm/tijdlijn.h).
struct SchermKeuzes {
  std::optional<std::string> stil;  // the text that asks for silence
  std::optional<int> stil_min;      // minutes it shows (0 to 30)
  // minutes of the prayer's dark screen (0 to 120) by key: "fajr", "dhuhr",
  // "asr", "maghrib", "isha", "jumua", "eid"
  std::map<std::string, int, std::less<>> gebed_min;
  bool operator==(const SchermKeuzes&) const = default;
};

// One mosque: its details and its days.
class Moskee {
 public:
  const std::string& slug() const;
  // moskee.json as written (members in their order; unknown members kept).
  const Json& details() const;
  // The details as the widget and the service's API give them: as written,
  // but "jumua" the first Friday time as a text (or absent without one).
  Json details_api() const;
  // The search item: slug, name, label, city (the members present).
  Json item() const;
  // The row of that date: each time and its congregation in minutes after
  // that day's midnight (kern/dag.h), and its Imsak: the table's own, else
  // moskee.json's rule (Fajr minus its minutes); nothing for a date without a row. An
  // Isha past midnight is stored as the table writes it (00:15 is 15 minutes
  // of that date), and momenten_van places it on the night after that date's
  // Maghrib, its iqamah with it.
  std::optional<DagTijden> dag(const Datum& d) const;
  // Whether any day has a congregation time.
  bool heeft_iqamah() const;
  // Whether any day has an Imsak (the table's column or moskee.json's rule).
  bool heeft_imsak() const;
  // The Friday prayer's khutbahs in minutes after midnight, ascending: none
  // to three ("jumua", a time or a list). The first is the widget's Friday time.
  const std::vector<int>& jumua() const;
  // The Eids of "eid", ordered by date.
  const std::vector<EidDag>& eid() const;
  // The prayer hall's choices ("scherm").
  const SchermKeuzes& scherm() const;
  // Days to move the Hijri date by ("hijri_correctie", -2 to 2; 0 without it).
  int hijri_correctie() const;
  // Whether both are the same reading of a mosque (a reload makes a new one).
  bool zelfde_lezing(const Moskee& ander) const { return data_ == ander.data_; }
  // First and last date covered; nothing when the tables hold no rows.
  std::optional<Datum> eerste() const;
  std::optional<Datum> laatste() const;
  // Its announcements (mededelingen.json), all of them, in the file's order.
  const std::vector<Mededeling>& mededelingen() const;
  // Implementation-defined representation below.
  struct Data;
  explicit Moskee(std::shared_ptr<const Data> data);
 private:
  friend struct MoskeeSet;
  std::shared_ptr<const Data> data_;
};

// The mosques found in one or more folders, and the problems met on the way.
struct MoskeeSet {
  std::vector<Moskee> moskeeen;      // ordered by slug
  std::vector<Probleem> problemen;   // in the order met
  // The mosque with that slug, or null.
  const Moskee* vind(std::string_view slug) const;
  // Search over name, label and city, folded (case and accents ignored,
  // punctuation as a space): every word of the query must occur; matches at
  // the start of a word first, then by name. At most `max` results.
  std::vector<const Moskee*> zoek(std::string_view zoekterm, size_t max = 50) const;
};

// Reads every mosque folder in `mappen` (each a folder of slug folders); a slug
// found in an earlier folder wins. A mosque with any problem is left out, unless
// `vorige` holds a version of it: then that version stays (a reload with a broken
// file keeps serving what worked). Never throws for what is in the files.
MoskeeSet lees_moskeeen(const std::vector<std::filesystem::path>& mappen,
                        const MoskeeSet* vorige = nullptr);

// A stamp of the folders' contents (names, sizes, change times), to tell
// whether anything changed since the last read.
std::uint64_t stempel(const std::vector<std::filesystem::path>& mappen);

// The folders a user's mosques are read from, in order: $XDG_DATA_HOME/tervalo/moskeeen
// (default ~/.local/share, from `home`), then each folder of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) + /tervalo/moskeeen. Values that are
// unset (null) or empty take the default; relative paths are skipped.
std::vector<std::filesystem::path> moskee_mappen(const char* xdg_data_home, const char* xdg_data_dirs,
                                                 const char* home);

// The mosques of some folders, kept read: one immutable snapshot that any
// thread may take at any time, replaced as a whole by each new reading (a
// mosque that broke keeps its last good version). The one way both programs
// keep their mosques; they differ only in who reads and when:
//  - the widget reads on the thread that asks: set() reads first when the
//    folders' stamp changed since the last reading, or at the first call;
//  - the service reads on a thread of its own (dienst/voorraad_draad.h): herlaad()
//    when asked or when veranderd(), and its answering threads take huidig().
// One reading at a time; any thread may call any member.
class MoskeeVoorraad {
 public:
  // `na_lezen`, for tests, runs after each reading and before the stamp that
  // tells whether the folders held still during it.
  explicit MoskeeVoorraad(std::vector<std::filesystem::path> mappen, std::function<void()> na_lezen = {});
  const std::vector<std::filesystem::path>& mappen() const { return mappen_; }

  // The set of the last reading; an empty set before the first. Never null.
  std::shared_ptr<const MoskeeSet> huidig() const { return set_.load(); }
  // Reads the folders now, publishes the set and gives it. A reading is
  // published only when the folders did not change during it (else it reads
  // again, at most MAX_POGINGEN times; then the previous set stays and is
  // given, and veranderd() stays true). Throws only what the reader cannot
  // help (no memory); the previous set then stays.
  std::shared_ptr<const MoskeeSet> herlaad();
  // Whether the folders' stamp differs from the last reading's (or there was none).
  bool veranderd() const;
  // The widget's way: reads first when veranderd(), then gives the set.
  std::shared_ptr<const MoskeeSet> set();

 private:
  std::shared_ptr<const MoskeeSet> lees();  // with lees_mutex_ held

  static constexpr int MAX_POGINGEN = 5;
  const std::vector<std::filesystem::path> mappen_;
  const std::function<void()> na_lezen_;
  std::mutex lees_mutex_;
  std::atomic<std::shared_ptr<const MoskeeSet>> set_;
  std::atomic<std::uint64_t> stempel_{0};
  std::atomic<bool> gelezen_{false};
};

// The check listing: one line per mosque (slug, name, city, first and last
// date, Friday times, whether it has congregation times; then, when it has
// them, Imsak times and its Eids) and one per problem "pad:regel: reden".
std::string controle_tekst(const MoskeeSet& set);

}  // namespace tervalo
