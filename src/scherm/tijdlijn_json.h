#pragma once
// The screen's days as compact JSON, for the page's script and its offline
// feed: the script only looks up the interval that holds the present.
//
// A day:
//   {"datum": "2026-12-18", "hijri": "9 Rajab 1448", "ramadan": false,
//    "van": 1766012400, "tot": 1766098800,
//    "rijen": [["fajr", "06:45", ["07:15"]], ["sunrise", "08:40", []],
//              ["jumua", "12:30", ["13:15", "14:30"]], …],
//    "tijdlijn": [[1766012400, "voor_gebed", "fajr", "Fajr", 1766036700],
//                 [1766036700, "iqamah", "fajr", "Fajr", 1766038500],
//                 [1766038500, "stil", "fajr"], [1766038560, "gebed", "fajr"], …],
//    "vasten": {"regel": "Imsak 04:12 · Iftar 21:58", "iftar": …, "vanaf": …},   only when shown
//    "eid": [{"regel": "Eid al-Fitr: 08:00 en 09:30", "vandaag": true}],         only when any
//    "klok": [[1766012400, 3600]]}                  the clock's offsets, when known
// Each interval runs from its own first element to the next one's, the last
// to the day's "tot"; stil and gebed carry no name and no target, and an
// interval with nothing ahead is [van, "voor_gebed"].
//
// Several days (the feed):
//   {"stil": "Zet uw telefoon op stil",
//    "namen": {"fajr": ["Fajr", "الفجر"], …, "jumua": ["Vrijdaggebed", "الجمعة"]},
//    "dagen": [day, day, …]}
// in which each day starts where the one before ended (an Isha after
// midnight keeps the screen until its prayer is over) and ends counting
// down to the next day's first time.
#include <vector>

#include "kern/typen.h"
#include "scherm/tijdlijn.h"

namespace tervalo::scherm {

Json dag_json(const SchermDag& dag);

// The days in their order, as scherm_dagen makes them.
Json dagen_json(const std::vector<SchermDag>& dagen, const Zaal& zaal);
Json dagen_json(const std::vector<DagInvoer>& dagen, const Zaal& zaal);

// {"fajr": ["Fajr", "الفجر"], …}: the rows' names, Dutch and Arabic.
Json namen_json();

}  // namespace tervalo::scherm
