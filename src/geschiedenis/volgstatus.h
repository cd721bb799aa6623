#pragma once
// The outcome of a replica's last follow (tervalo-dienst-volg: git pull
// --ff-only in the clone that is its mosque folder), which the follower leaves
// in the clone's .git folder, written atomically:
//   <kloon>/.git/tervalo-volg.json
//   {"toestand":"afgeweken","tijd":1766051400,"versie":"<40 hex>","bron":"<40 hex>"}
// toestand: "bijgewerkt" (the pull brought new versions), "ongewijzigd" (nothing
// new), "afgeweken" (the clone and its source went separate ways: no fast-forward;
// the clone keeps serving its last good set), "mislukt" (fetching or updating
// failed otherwise, e.g. no network, a hand edit in the way; see the journal);
// tijd: when it ran (seconds since 1970); versie: the commit the clone serves
// (HEAD); bron: the source's commit last fetched (empty when unknown). No Qt.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::geschiedenis {

struct VolgStatus {
  enum class Toestand { bijgewerkt, ongewijzigd, afgeweken, mislukt, onleesbaar };
  Toestand toestand = Toestand::onleesbaar;  // onleesbaar: the file is there but not as above
  std::int64_t tijd = 0;
  std::string versie;
  std::string bron;

  // Whether the replica serves its source's set: bijgewerkt or ongewijzigd.
  bool gezond() const { return toestand == Toestand::bijgewerkt || toestand == Toestand::ongewijzigd; }
  // The state's name as in the file ("onleesbaar" for that one).
  std::string_view naam() const;
  // One Dutch sentence for the operator (/healthz, the log).
  std::string tekst() const;
};

// <kloon>/.git/tervalo-volg.json
std::filesystem::path volgstatus_pad(const std::filesystem::path& kloon);

// The status the follower left in the clone `kloon` (the mosque folder);
// nothing when there is no such file (not a replica, or not followed yet).
// Never throws: a file that cannot be read or parsed gives Toestand::onleesbaar.
std::optional<VolgStatus> lees_volgstatus(const std::filesystem::path& kloon);

}  // namespace tervalo::geschiedenis
