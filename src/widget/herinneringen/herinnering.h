#pragma once
// One reminder pass, apart from the thread that repeats it: tests drive it with
// an injected clock and stand-ins for the fetch, the sender and the random choice.
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "herinneringen/adhan.h"
#include "toestand/state.h"
#include "kern/dag.h"
#include "kern/klok.h"

namespace tervalo {

// Prayers with reminders: the day's times that are prayers (kern/dag.h), so
// never sunrise; the Friday prayer only with an adhan, see verstuur_herinneringen.
inline constexpr std::array<const char*, AANTAL_GEBEDEN> MET_NOTIF = GEBED_SLEUTELS;
// Advance-reminder texts, two per prayer, one chosen at random each time.
const std::map<std::string, std::array<std::string, 2>>& MOTIVATIE();
// At-time reminder text, one per prayer.
const std::map<std::string, std::string>& MOTIVATIE_NU();

// The notify_min setting in minutes, as cfg_getal reads a number: a JSON
// number as it is (a fraction too, an infinity too); anything else (a text,
// null, true/false, an array, an object, a missing key) and NaN give the
// default 15.
double notify_min_van(const Json& waarde);

// Sends one notification (title, body).
using Zender = std::function<void(const std::string& titel, const std::string& bericht)>;
// A uniformly random index in [0, n), n > 0.
using Kiezer = std::function<std::size_t(std::size_t n)>;

// At an at-time reminder: the adhan of the prayer (dag, key, title, body),
// which may send the notification itself (Adhan::bij_gebed in the program).
using BijGebed = std::function<AdhanUitslag(const std::string& dag, const std::string& key,
                                            const std::string& titel, const std::string& bericht)>;

// A chooser on its own std::mt19937 seeded from std::random_device.
Kiezer willekeurige_kiezer();

// The sending part of a pass: the advance and at-time reminders due at `nu` for the
// schedule `tijden` taken on `datum`. Each one sent goes through `stuur` and
// its key ("{datum}_{key}_voor" / "_nu") is added to notif_verstuurd right
// after; a key already there is not sent again. The time left is the real
// time from `nu` to the prayer's moment (seconden_tussen). An at-time
// reminder goes to `bij_gebed` first: when it has sent the notification with
// its adhan, `stuur` is not called. On a Friday the Friday prayer's time
// `jummah` has an at-time reminder only with an adhan set (played, played
// already, or unable to play): without one it stays silent, as ever.
void verstuur_herinneringen(const Moment& nu, const Datum& datum, const Tijden& tijden,
                            const Json& notify_min, const Zender& stuur, const Kiezer& kies,
                            const BijGebed& bij_gebed = {}, const std::string& jummah = {});

// The congregation reminders of a pass: with `minuten` (the iqamah_min
// setting) given, one notification that many minutes before each
// congregation of `iqamah` (prayer key -> HH:MM, taken on `datum` as the
// reminders above take their times), titled "Iqamah {label} om {HH:MM}",
// with the mosque's name `moskee` as its text. It is due in the first pass
// within those minutes before the congregation (with 0: within the minute
// from it on), sent through `stuur` and recorded as "{datum}_{key}_iqamah"
// in notif_verstuurd, once. Without `minuten`, or without congregation
// times, nothing.
void verstuur_iqamah_herinneringen(const Moment& nu, const Datum& datum, const Tijden& iqamah,
                                   std::optional<long long> minuten, const std::string& moskee,
                                   const Zender& stuur);

// What the reminder thread keeps between passes, and what it calls.
struct HerinneringThread {
  Datum laatste_datum;  // local date of the previous pass
  Zender stuur;         // notif in the program
  Kiezer kies;          // willekeurige_kiezer() in the program
  BijGebed bij_gebed = {};  // the program's adhan, with the settings of the moment
};

// One whole pass at the clock's current time (nu_lokaal): at a new date,
// notif_verstuurd is emptied and the date taken as the last one; then what is
// due is sent on one snapshot of tijden (the day's schedule, kept by the
// schedule object, ophalen/dagrooster.h), with notify_min read afresh under one
// hold of cfg; then the congregation reminders on one snapshot of the day's
// congregation times (iqamah_nu), with iqamah_min and the mosque's name read
// under one hold. The pass never fetches.
void herinnering_pass(HerinneringThread& thread);

}  // namespace tervalo
