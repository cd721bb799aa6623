/*
 * Writes computed days as JSON in which rows and intervals are short arrays, so a value's meaning
 * lies in its position. dag_json writes one day, and dagen_json wraps a list of them with the
 * silence text and the names, computing the days first when given raw input.
 */
#include "scherm/tijdlijn_json.h"

#include "scherm/namen.h"

namespace tervalo::scherm {

Json dag_json(const SchermDag& dag) {
  Json rijen = Json::array();
  for (const auto& r : dag.rijen) rijen.push_back(Json::array({r.sleutel, r.begin, r.iqamah}));
  Json lijn = Json::array();
  for (const auto& i : dag.tijdlijn) {
    // An interval has two, three or five elements. Name and target come together and follow the
    // key, so a target without a key would shift the name into the key's place.
    Json stap = Json::array({i.van, toestand_naam(i.toestand)});
    if (!i.sleutel.empty()) stap.push_back(i.sleutel);
    if (i.doel) {
      stap.push_back(i.naam);
      stap.push_back(*i.doel);
    }
    lijn.push_back(std::move(stap));
  }
  Json uit = {{"datum", datum_tekst(dag.datum)}, {"hijri", dag.hijri},  {"ramadan", dag.ramadan},
              {"van", dag.van},                  {"tot", dag.tot},      {"rijen", std::move(rijen)},
              {"tijdlijn", std::move(lijn)}};
  // From here on, parts without data are left out rather than written as null or empty, so a
  // reader must test for the key.
  if (!dag.klok.empty()) {
    Json klok = Json::array();
    for (const auto& [van, verschuiving] : dag.klok) klok.push_back(Json::array({van, verschuiving}));
    uit["klok"] = std::move(klok);
  }
  if (dag.vasten) {
    Json v = {{"regel", dag.vasten->regel}};
    if (dag.vasten->iftar) v["iftar"] = *dag.vasten->iftar;
    if (dag.vasten->vanaf) v["vanaf"] = *dag.vasten->vanaf;
    uit["vasten"] = std::move(v);
  }
  if (!dag.eid.empty()) {
    Json e = Json::array();
    for (const auto& r : dag.eid) e.push_back({{"regel", r.regel}, {"vandaag", r.vandaag}});
    uit["eid"] = std::move(e);
  }
  return uit;
}

Json dagen_json(const std::vector<SchermDag>& dagen, const Zaal& zaal) {
  Json lijst = Json::array();
  for (const auto& s : dagen) lijst.push_back(dag_json(s));
  return Json{{"stil", zaal.stil}, {"namen", namen_json()}, {"dagen", std::move(lijst)}};
}

Json dagen_json(const std::vector<DagInvoer>& dagen, const Zaal& zaal) { return dagen_json(scherm_dagen(dagen, zaal), zaal); }

Json namen_json() {
  // Starts as an object, so an empty name list would still give {} and not null.
  Json uit = Json::object();
  for (const auto& n : NAMEN()) uit[std::string(n.sleutel)] = Json::array({n.nl, n.arabisch});
  return uit;
}

}  // namespace tervalo::scherm
