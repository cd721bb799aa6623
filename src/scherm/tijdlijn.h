#pragma once
// The screen in the prayer hall through one day, as a pure function of the
// day's times: its rows and the timeline of its states. Before a prayer the
// next row is marked and counted down to ("Dhuhr over 1:02:03"); from the
// prayer's start until the congregation stands, the congregation is counted
// down to ("Iqamah Dhuhr over 4:59"); when it stands the screen asks for
// silence (stil) for stil_min minutes, then goes dark but for a small clock
// (gebed) for the prayer's gebed_min minutes, and then counts down to what
// comes next. Without a congregation time the states follow the start time.
// Sunrise is a time, not a prayer: it is counted down to, nothing more. On a
// Friday the Friday prayer takes Dhuhr's row and its first khutbah stands for
// the congregation; on an Eid the states follow each of its prayers.
//
// All moments are epoch seconds; their texts are the mosque's clock as the
// caller read them, so nothing here knows a time zone.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kern/klok.h"

namespace tervalo::scherm {

using Seconden = std::int64_t;  // since the epoch

// A time of the day: its moment and its text on the mosque's clock ("13:15").
struct Tijd {
  Seconden moment = 0;
  std::string tekst;
};

// One of the day's six: its start and, when the mosque gives one, the congregation.
struct DagTijd {
  Tijd begin;
  std::optional<Tijd> iqamah;
};

struct Eid {
  std::string naam;          // "Eid al-Fitr"
  Datum datum;
  std::vector<Tijd> tijden;  // its prayers in their order; the moments count on its own day only
};

// The hall's settings.
struct Zaal {
  std::string stil = "Zet uw telefoon op stil";
  int stil_min = 1;
  // minutes of the dark screen per prayer: the day's five, "jumua", "eid";
  // a key not here: 10
  std::map<std::string, int, std::less<>> gebed_min = {{"fajr", 10},    {"dhuhr", 10}, {"asr", 10},
                                                       {"maghrib", 8},  {"isha", 10},  {"jumua", 40},
                                                       {"eid", 20}};
};

struct DagInvoer {
  Datum datum;
  Seconden van = 0;  // the day's midnight on the mosque's clock
  Seconden tot = 0;  // the next midnight
  // "fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"; an Isha after
  // midnight already on the next day. A missing key: no row, no states.
  std::map<std::string, DagTijd, std::less<>> tijden;
  std::vector<Tijd> jumua;  // the Friday prayer's khutbahs (1 to 3), used on a Friday only
  std::vector<Eid> eid;     // the mosque's Eids: one on this day leads the states, one within seven days gives a line
  std::optional<Tijd> imsak;
  int hijri_correctie = 0;  // -2 … 2 days
  // The mosque's clock through the day: from each moment on, its seconds east
  // of UTC (the first at `van`; a second one on a day the clock is changed).
  std::vector<std::pair<Seconden, std::int64_t>> klok;
};

enum class Toestand { voor_gebed, iqamah, stil, gebed };
std::string_view toestand_naam(Toestand t);  // "voor_gebed", "iqamah", "stil", "gebed"

// The state during [van, tot).
struct Interval {
  Seconden van = 0;
  Seconden tot = 0;
  Toestand toestand = Toestand::voor_gebed;
  std::string sleutel;  // the row it belongs to ("fajr" … "isha", "sunrise", "jumua"), or "eid"; empty: nothing ahead
  std::string naam;     // "Dhuhr", "Vrijdaggebed", "Eid al-Fitr"
  std::optional<Seconden> doel;  // what its countdown reaches: the start (voor_gebed), the congregation (iqamah); none for stil and gebed
  bool operator==(const Interval&) const = default;
};

struct Rij {
  std::string sleutel;              // the time's key, "jumua" for a Friday's Dhuhr
  std::string begin;                // "12:45"
  std::vector<std::string> iqamah;  // the congregation, or each khutbah on a Friday; empty: none
  bool operator==(const Rij&) const = default;
};

// The line of a fasting day: "Imsak 04:12 · Iftar 21:58", and from Asr's
// start until Iftar also its countdown.
struct Vasten {
  std::string regel;
  std::optional<Seconden> iftar;  // Maghrib's start
  std::optional<Seconden> vanaf;  // Asr's start
};

struct EidRegel {
  std::string regel;  // "Eid al-Fitr: 08:00 en 09:30"
  bool vandaag = false;
};

// What comes after the day: the next day's first time, which the end of the day counts down to.
struct Volgende {
  std::string sleutel;
  std::string naam;
  Seconden moment = 0;
};

struct SchermDag {
  Datum datum;
  std::string hijri;  // "9 Rajab 1448" with the correction; empty when ICU cannot give it
  bool ramadan = false;
  std::vector<Rij> rijen;
  std::optional<Vasten> vasten;  // in Ramadan, or on any day with an Imsak
  std::vector<EidRegel> eid;     // an Eid from seven days before until its day
  // The timeline covers [van, tot) without gap or overlap: from the day's
  // start until its next midnight, or later while the day's last prayer lasts.
  Seconden van = 0;
  Seconden tot = 0;
  std::vector<Interval> tijdlijn;
  std::vector<std::pair<Seconden, std::int64_t>> klok;  // as in DagInvoer
};

SchermDag scherm_dag(const DagInvoer& dag, const Zaal& zaal, const std::optional<Volgende>& volgende = std::nullopt);

// Days in their order (each one day after the one before, gaps allowed): each
// starts where the one before ended (an Isha after midnight keeps the screen
// until its prayer is over), and a night with nothing ahead counts down to
// the next day's first time.
std::vector<SchermDag> scherm_dagen(const std::vector<DagInvoer>& dagen, const Zaal& zaal);

// The interval holding `nu`; null outside the day's [van, tot).
const Interval* toestand_op(const SchermDag& dag, Seconden nu);

// A countdown's rest: "1:02:03" from an hour on, "4:59" below it, "0:00" when
// it has passed.
std::string aftel_duur(Seconden rest);

// "Dhuhr over 1:02:03" (voor_gebed), "Iqamah Dhuhr over 4:59" (iqamah); empty
// for stil and gebed, and with nothing ahead.
std::string aftel_tekst(const Interval& i, Seconden nu);

// "Iftar over 1:02:03" from Asr's start until Iftar; empty otherwise.
std::string iftar_tekst(const Vasten& v, Seconden nu);

// "Eid al-Fitr: 08:00", "Eid al-Fitr: 08:00 en 09:30", "…: 07:30, 08:30 en 09:30".
std::string eid_regel(const Eid& e);

}  // namespace tervalo::scherm
