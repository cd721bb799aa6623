/*
 * Supplies a day's prayer times and the mosque search and details, from a web service when one is
 * configured and otherwise from the device. fetch_dag copies the settings it needs and hands them
 * to fetch_dag_met, where haal_tijden picks the source and the user's minutes are added for
 * computed sources. Requests go through haal_json, which reads the shared address g_adres afresh
 * each time, so a changed address counts from the next request. The `dienst` setting counts once
 * pas_dienst_instelling_toe has checked it and stored it there. A failed request or an answer of
 * another shape ends as an empty result.
 */
#include "ophalen/prayer_service.h"

#include <iostream>
#include <mutex>
#include <utility>

#include "build_config.h"
#include "toestand/config.h"
#include "kern/json_text.h"
#include "kern/berekening.h"
#include "kern/bronnen.h"
#include "ophalen/lokale_moskeeen.h"
#include "kern/gebeden.h"

namespace tervalo {
namespace {

// The day's schedule as its source gives it, before the user's minutes, with
// the congregation times of a mosque.
OpgehaaldeDag haal_tijden(const Json& instellingen, std::optional<Datum> datum);

AdresInstelling g_adres{DienstAdres{build::SERVICE_URL, build::EXTRA_CA, 10}};

using Query = std::vector<std::pair<std::string, std::string>>;

// Adds name=value unless the value is null (left out).
void voeg_toe(Query& q, const char* naam, const Json& waarde) {
  if (auto tekst = query_waarde(waarde)) q.emplace_back(naam, std::move(*tekst));
}

// GET base + path (+ "?" query) and read the body as JSON; nothing on any failure.
std::optional<Json> haal_json(const std::string& pad, const Query& query,
                              Kanaal kanaal = Kanaal::algemeen) {
  // One copy serves both the URL and fetch_json, so base, CA and time limit belong together even
  // when the address is replaced meanwhile.
  const DienstAdres adres = gebedsdienst();
  std::string url = adres.basis + pad;
  if (!query.empty()) url.append("?").append(form_encode(query));
  return fetch_json(url, adres, {}, kanaal);
}

// An answer object whose member success holds a true value.
const Json* geslaagde_data(const std::optional<Json>& antwoord) {
  if (!antwoord || !antwoord->is_object()) return nullptr;
  auto s = antwoord->find("success");
  if (s == antwoord->end() || !is_aan(*s)) return nullptr;
  auto d = antwoord->find("data");
  if (d == antwoord->end()) return nullptr;
  // Points into `antwoord`, so callers keep the answer in a variable of their own for as long as
  // they use the data.
  return &*d;
}

bool is_tijd_tekst(const Json& v) {
  if (!v.is_string()) return false;
  // A fixed date: only the text's validity matters here.
  return als_dt(v.get_ref<const std::string&>(),
                Datum{std::chrono::year{2000}, std::chrono::January, std::chrono::day{1}})
      .has_value();
}

// The schedule computed on the device: the same settings the service would
// be sent, read as numbers; anything it could not compute gives nothing.
Tijden bereken_op_apparaat(const Json& instellingen, std::optional<Datum> datum) {
  const auto bron = bron_parameters(instellingen);
  if (!bron) return {};
  const Json& lat = instellingen[sleutel::LAT];
  const Json& lng = instellingen[sleutel::LNG];
  // Only JSON numbers count here: a latitude stored as the text "52.1" gives an empty schedule.
  if (!lat.is_number() || !lng.is_number()) return {};
  return bereken_tijden(lat.get<double>(), lng.get<double>(), datum.value_or(vandaag()), *bron);
}

// The chosen mosque's row for the date, from the mosques on this computer,
// with its congregation times.
OpgehaaldeDag moskee_dag(const Json& instellingen, std::optional<Datum> datum) {
  const std::string slug = cfg_tekst(instellingen, sleutel::MOSKEE);
  if (slug.empty()) return {};
  // Held to the end of the function: the mosque found belongs to this set, which may be replaced
  // when the folders are read again.
  const auto set = lokale_moskeeen();
  const Moskee* moskee = set->vind(slug);
  const auto dag = moskee ? moskee->dag(datum.value_or(vandaag())) : std::nullopt;
  // Covers both a slug that is not in the set and a mosque without a row for this date.
  if (!dag) return {};
  return {tijden_van(*dag), iqamah_van(*dag)};
}

// The congregation times of the service's day object: its member "iqamah",
// prayer key -> time text; anything else in it (and a member that is no
// object) left out.
Tijden iqamah_uit(const Json& dag) {
  Tijden uit;
  auto it = dag.find("iqamah");
  if (it == dag.end() || !it->is_object()) return uit;
  for (const char* key : GEBED_SLEUTELS) {
    auto t = it->find(key);
    if (t != it->end() && is_tijd_tekst(*t)) uit[key] = t->get<std::string>();
  }
  return uit;
}

bool is_cijfers(std::string_view s) {
  // The empty test is needed because find_first_not_of finds nothing in "" either, and std::stoi
  // in the callers would throw on it.
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool is_loopback(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (host.substr(0, 4) != "127.") return false;
  int delen = 0;
  // b may equal host.size(), so that a trailing dot still yields a last, empty part: "127.0.0."
  // fails on it. After a real last part b is size + 1 and the loop ends.
  for (size_t b = 0; b <= host.size();) {
    const size_t e = std::min(host.find('.', b), host.size());
    const auto deel = host.substr(b, e - b);
    // The length is tested before std::stoi runs, which keeps the number within int.
    if (!is_cijfers(deel) || deel.size() > 3 || std::stoi(std::string(deel)) > 255) return false;
    ++delen;
    b = e + 1;
  }
  return delen == 4;
}

}  // namespace

std::optional<std::string> dienst_oorsprong(std::string_view waarde, std::string* reden) {
  auto weiger = [&](const char* waarom) -> std::optional<std::string> {
    // Written on refusal only; after a success `reden` keeps what the caller put in it.
    if (reden) *reden = waarom;
    return std::nullopt;
  };
  const bool https = waarde.substr(0, 8) == "https://";
  const bool http = !https && waarde.substr(0, 7) == "http://";
  if (!https && !http) return weiger("alleen https:// (of http:// naar dit apparaat zelf)");
  std::string_view rest = waarde.substr(https ? 8 : 7);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return weiger("er staat geen host in");
  std::string_view host = rest;
  std::string_view poort;
  if (rest.front() == '[') {
    const size_t sluit = rest.find(']');
    if (sluit == std::string_view::npos) return weiger("ongeldige host");
    // The brackets stay part of the host: is_loopback compares with "[::1]", and the colons inside
    // them are not taken for the start of a port.
    host = rest.substr(0, sluit + 1);
    const auto na = rest.substr(sluit + 1);
    if (!na.empty()) {
      if (na.front() != ':') return weiger("alleen een oorsprong, zonder pad of query");
      poort = na.substr(1);
    }
    if (host.find_first_not_of("[]0123456789abcdefABCDEF:.") != std::string_view::npos)
      return weiger("ongeldige host");
  } else {
    // Splits at the first colon. A second colon, or the rest of a user:password@host, lands in
    // `poort` and fails the digit test.
    const size_t dubbel = rest.find(':');
    if (dubbel != std::string_view::npos) {
      host = rest.substr(0, dubbel);
      poort = rest.substr(dubbel + 1);
      if (poort.empty()) return weiger("ongeldige poort");
    }
    if (host.empty() || host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
                            std::string_view::npos)
      return weiger("alleen een oorsprong, zonder pad of query");
  }
  // At most five digits reach std::stoi, so it cannot overflow; "65536" passes the length test and
  // is refused by the upper bound.
  if (!poort.empty() && (!is_cijfers(poort) || poort.size() > 5 || std::stoi(std::string(poort)) < 1 ||
                         std::stoi(std::string(poort)) > 65535))
    return weiger("ongeldige poort");
  if (http && !is_loopback(host)) return weiger("http:// alleen naar dit apparaat zelf; gebruik https://");
  return std::string(waarde.substr(0, (https ? 8 : 7) + rest.size()));
}

void pas_dienst_instelling_toe(std::ostream& fout) {
  // Copies the value out of the config, so the checking and the message below work on a copy. A
  // config that is no object gives null, as does a missing key, and the address then stays as it
  // was.
  const Json waarde = cfg_met([](const Json& c) {
    auto it = c.is_object() ? c.find(sleutel::DIENST) : c.end();
    return it != c.end() ? *it : Json();
  });
  if (waarde.is_null()) return;
  // The reason for a value that is no string, since dienst_oorsprong is not called for it; for a
  // refused string it is overwritten.
  std::string reden = "geen tekst";
  const auto oorsprong = waarde.is_string() ? dienst_oorsprong(waarde.get<std::string>(), &reden) : std::nullopt;
  if (!oorsprong) {
    fout << "tervalo-widget: instelling \"dienst\" genegeerd: " << reden << std::endl;
    return;
  }
  // The same CA and time limit as g_adres starts with; keep the two in step.
  zet_gebedsdienst(DienstAdres{*oorsprong, build::EXTRA_CA, 10});
}

void zet_gebedsdienst(DienstAdres adres) { g_adres.zet(std::move(adres)); }

void zet_geen_gebedsdienst() { g_adres.zet_geen(); }

DienstAdres gebedsdienst() { return g_adres.lees(); }

// An empty basis means no service; the schedule, the search and the details all branch on this.
bool heeft_gebedsdienst() { return !gebedsdienst().basis.empty(); }

std::optional<std::string> query_waarde(const Json& v) { return als_tekst(v); }

Tijden fetch_tijden(std::optional<Datum> datum) { return fetch_dag(datum).tijden; }

Tijden fetch_tijden_met(const Json& instellingen, std::optional<Datum> datum) {
  return fetch_dag_met(instellingen, datum).tijden;
}

OpgehaaldeDag fetch_dag(std::optional<Datum> datum) {
  // Copies just the listed keys, and a missing one stays missing. A further setting used by
  // haal_tijden or fetch_dag_met must be added to this list, or it will seem unset there.
  Json instellingen = cfg_met([](const Json& c) {
    Json kopie = Json::object();
    if (!c.is_object()) return kopie;
    for (const char* k : {sleutel::METHODE, sleutel::LAT, sleutel::LNG, sleutel::MOSKEE, sleutel::FAJR_ANGLE,
                          sleutel::ISHA_ANGLE, sleutel::CORRECTIES}) {
      auto it = c.find(k);
      if (it != c.end()) kopie[k] = *it;
    }
    return kopie;
  });
  return fetch_dag_met(instellingen, datum);
}

OpgehaaldeDag fetch_dag_met(const Json& instellingen, std::optional<Datum> datum) {
  OpgehaaldeDag dag = haal_tijden(instellingen, datum);
  // A reference into `dag`: assigning the corrected times changes the day that is returned and
  // leaves its congregation times alone.
  Tijden& tijden = dag.tijden;
  // The user's minutes on a computed source, wherever it was computed; a
  // mosque's own timetable is its own time and stays as it is.
  const Json* methode = instellingen.is_object() && instellingen.contains(sleutel::METHODE)
                            ? &instellingen[sleutel::METHODE] : nullptr;
  const Bron* bron = methode && methode->is_string() ? bron_van(methode->get_ref<const std::string&>()) : nullptr;
  // An unknown source gives a null `bron` and an empty day has nothing to shift; both go out
  // unchanged.
  if (bron && bron->berekend && !tijden.empty()) {
    std::string reden;
    const Correcties correcties = lees(instellingen, instelling::CORRECTIES, &reden);
    // An invalid setting is reported but does not cost the day: the times go on with the
    // corrections that lees returned.
    if (!reden.empty()) meld_ongeldige_instelling(sleutel::CORRECTIES, reden);
    tijden = pas_correcties_toe(tijden, correcties);
  }
  return dag;
}

namespace {

OpgehaaldeDag haal_tijden(const Json& instellingen, std::optional<Datum> datum) {
  if (!instellingen.is_object()) return {};
  // Must come before the uses of operator[] below and in bereken_op_apparaat, which on a const
  // object need the key to exist. A key that holds null passes this test; voeg_toe then leaves it
  // out of the query.
  for (const char* k : {sleutel::METHODE, sleutel::LAT, sleutel::LNG})
    if (!instellingen.contains(k)) return {};  // no request

  const Json& methode = instellingen[sleutel::METHODE];
  const bool mawaqit = methode.is_string() && met_moskee(methode.get_ref<const std::string&>());
  if (!heeft_gebedsdienst())
    return mawaqit ? moskee_dag(instellingen, datum) : bereken_op_apparaat(instellingen, datum);

  const bool custom = methode.is_string() && met_hoeken(methode.get_ref<const std::string&>());

  Query q;
  voeg_toe(q, "source", methode);
  voeg_toe(q, "lat", instellingen[sleutel::LAT]);
  voeg_toe(q, "lng", instellingen[sleutel::LNG]);
  // Without a date the service takes its own today, whereas the device path fills in vandaag().
  if (datum) q.emplace_back("date", datum_tekst(*datum));
  if (mawaqit) {
    auto m = instellingen.find(sleutel::MOSKEE);
    if (m != instellingen.end() && is_aan(*m)) voeg_toe(q, "mosque", *m);
  }
  if (custom) {
    // The default stands in for an absent key only; a key that holds null is left out of the
    // query.
    voeg_toe(q, "fajr_angle", instellingen.contains(sleutel::FAJR_ANGLE) ? instellingen[sleutel::FAJR_ANGLE] : standaard_waarde(instelling::FAJR_ANGLE));
    voeg_toe(q, "isha_angle", instellingen.contains(sleutel::ISHA_ANGLE) ? instellingen[sleutel::ISHA_ANGLE] : standaard_waarde(instelling::ISHA_ANGLE));
  }

  // On connections of its own: the schedule never waits behind searches.
  const auto antwoord = haal_json("/api/v1/salaat", q, Kanaal::rooster);
  const Json* data = geslaagde_data(antwoord);
  if (!data || !data->is_array() || data->empty()) return {};
  const Json& dag = data->front();
  if (!dag.is_object()) return {};
  Tijden tijden;
  for (const char* key : VOLGORDE) {
    auto it = dag.find(key);
    // A missing or unreadable time costs that entry alone. The day counts as failed, that is
    // empty, when no time is left.
    if (it != dag.end() && is_tijd_tekst(*it)) tijden[key] = it->get<std::string>();
  }
  // A mosque's congregation times, where the service knows them.
  if (mawaqit && !tijden.empty()) return {std::move(tijden), iqamah_uit(dag)};
  // Other sources, and a mosque's day without times, go out without congregation times.
  return tijden;
}

}  // namespace

std::vector<Json> fetch_moskeen(const std::string& zoekterm) {
  if (!heeft_gebedsdienst()) {
    std::vector<Json> items;
    const auto set = lokale_moskeeen();
    // `set` keeps the mosques behind these pointers alive until their items have been made.
    for (const Moskee* m : set->zoek(zoekterm)) items.push_back(m->item());
    return items;
  }
  const auto antwoord = haal_json("/api/v1/masaajid", {{"q", zoekterm}});
  const Json* data = geslaagde_data(antwoord);
  std::vector<Json> items;
  if (!data || !data->is_array()) return items;
  // An item that is no object is skipped and the others keep their order.
  for (const auto& item : *data)
    if (item.is_object()) items.push_back(item);
  return items;
}

Json fetch_moskee_details(const std::string& slug) {
  if (!heeft_gebedsdienst()) {
    const auto set = lokale_moskeeen();
    const Moskee* m = set->vind(slug);
    return m ? m->details_api() : Json::object();
  }
  // Encoded so that the slug stays one segment: "a/b" is sent as a%2Fb and not as a deeper path.
  const auto antwoord = haal_json("/api/v1/masaajid/" + pad_segment(slug), {});
  const Json* data = geslaagde_data(antwoord);
  if (!data || !data->is_object() || data->empty()) return Json::object();
  // Returned as a copy, because `data` points into the local answer, which ends with this
  // function.
  return *data;
}

}  // namespace tervalo
