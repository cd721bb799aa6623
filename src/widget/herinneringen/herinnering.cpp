/*
 * Works out which prayer reminders are due at one moment and sends each of them once.
 * herinnering_pass takes the date, the clock, the settings and snapshots of the day's times, and
 * hands them to the two verstuur functions. These turn each time into a moment on the given date
 * and compare the seconds left with a window. What falls within it goes through eenmalig, whose
 * key of date, prayer and kind keeps the next pass from sending it again. That store of keys is
 * emptied at a new date, before anything is sent.
 */
#include "herinneringen/herinnering.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <utility>

#include "toestand/config.h"
#include "kern/gebeden.h"

namespace tervalo {
namespace {

// The raw value, null when cfg is no object or lacks the key; notify_min_van turns that null into
// the default.
Json notify_min_setting() {
  return cfg_met([](const Json& c) -> Json {
    if (!c.is_object()) return nullptr;
    auto it = c.find(sleutel::NOTIFY_MIN);
    return it == c.end() ? Json(nullptr) : *it;
  });
}

// Sends and records one reminder unless its key is there already. The store's
// mutex is taken for the test and for the addition, never while sending.
void eenmalig(const std::string& sleutel, const std::string& titel, const std::string& bericht,
              const Zender& stuur) {
  if (notif_verstuurd_bevat(sleutel)) return;
  if (stuur) stuur(titel, bericht);
  // Recorded after the send: a sender that throws leaves the key out, so a later pass still within
  // the window tries again. With an empty sender the key is recorded all the same.
  notif_verstuurd_voeg_toe(sleutel);
}

}  // namespace

// Built at the first call and kept, so references into it stay valid. A prayer without an entry
// here gets the general text in verstuur_herinneringen.
const std::map<std::string, std::array<std::string, 2>>& MOTIVATIE() {
  static const std::map<std::string, std::array<std::string, 2>> teksten = {
      {"fajr",
       {"De engelen zijn aanwezig bij Fajr \u2014 sta op!",
        "Twee rakaten Fajr zijn beter dan de wereld en alles erin."}},
      {"dhuhr",
       {"Pauzeer even en herinner je Wie jou heeft geschapen.",
        "Een moment van dhikr is meer waard dan goud."}},
      {"asr",
       {"Wie Asr mist verliest als degene die alles verliest.",
        "Haast je \u2014 de engelen zijn aanwezig bij Asr."}},
      {"maghrib",
       {"De zon gaat onder \u2014 bid Maghrib voordat de avond begint.",
        "Begin je avond met de herinnering aan Allah."}},
      {"isha",
       {"Wie Isha in gemeenschap bidt heeft de halve nacht gebeden.",
        "Sluit je dag af met de herinnering aan Allah."}},
  };
  return teksten;
}

const std::map<std::string, std::string>& MOTIVATIE_NU() {
  static const std::map<std::string, std::string> teksten = {
      {"fajr", "Allahu Akbar! Fajr is begonnen. As-salatu khayrun min an-naum."},
      {"dhuhr", "Allahu Akbar! Dhuhr is begonnen. Leg alles neer en bid."},
      {"asr", "Allahu Akbar! Asr is begonnen. Haast je naar het gebed."},
      {"maghrib", "Allahu Akbar! Maghrib is begonnen. De avond behoort aan Allah."},
      {"isha", "Allahu Akbar! Isha is begonnen. Sluit je dag af met gebed."},
  };
  return teksten;
}

double notify_min_van(const Json& waarde) {
  // The program's one reader of numeric settings decides what counts as a number.
  Json record = Json::object();
  // Wrapped in a record of its own, because lees takes a setting from a record by its key.
  record[sleutel::NOTIFY_MIN] = waarde;
  const double min = lees(record, instelling::NOTIFY_MIN);
  // A NaN window would make every comparison with it false, and no advance reminder would ever be
  // due.
  return std::isnan(min) ? instelling::NOTIFY_MIN.standaard : min;
}

Kiezer willekeurige_kiezer() {
  std::uint32_t zaad;
  try {
    zaad = std::random_device{}();
  } catch (...) {  // no entropy source: the clock will do for a choice of text
    zaad = static_cast<std::uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count());
  }
  // Shared, since a std::function must be copyable: copies of the chooser draw from one generator.
  // It has no lock, so they must not be called from several threads at once.
  auto gen = std::make_shared<std::mt19937>(zaad);
  return [gen](std::size_t n) -> std::size_t {
    // Without this, n - 1 would wrap round to the largest size_t.
    if (n == 0) return 0;
    std::uniform_int_distribution<std::size_t> verdeling(0, n - 1);
    return verdeling(*gen);
  };
}

void verstuur_herinneringen(const Moment& nu, const Datum& datum, const Tijden& tijden,
                            const Json& notify_min, const Zender& stuur, const Kiezer& kies,
                            const BijGebed& bij_gebed, const std::string& jummah) {
  // In seconds: 15 minutes give 900. Zero or less closes the advance window, as the time left must
  // also be above 0.
  const double venster = notify_min_van(notify_min) * 60.0;
  const std::string dag = datum_tekst(datum);
  for (const char* key_c : MET_NOTIF) {
    const std::string key = key_c;
    auto it = tijden.find(key);
    if (it == tijden.end()) continue;
    const std::string& tijd = it->second;
    // Today's date, never moved to another day: 00:15 is this date's 00:15.
    // A pass holds one date's schedule, so the night's Isha past midnight is
    // reminded on the new date by that date's text; the day's rule past
    // midnight (kern/dag.h) would leave it to no pass at all.
    auto moment = als_dt(tijd, datum);
    // A time that gives no moment skips this prayer only; the rest still get their turn.
    if (!moment) continue;
    const double over = seconden_tussen(nu, *moment);
    const std::string label = label_voor(key);

    if (over > 0 && over <= venster) {
      // Counts the minute under way as a whole one: 899 s left gives 14 + 1 = 15, and 30 s gives
      // 1, so the title never says 0.
      const long long n = static_cast<long long>(std::floor(over / 60.0)) + 1;
      std::string bericht = "Maak je klaar voor het gebed.";
      auto m = MOTIVATIE().find(key);
      if (m != MOTIVATIE().end()) {
        std::size_t i = kies ? kies(m->second.size()) : 0;
        // The chooser is passed in, so an index out of range falls back to the first text.
        bericht = m->second[i < m->second.size() ? i : 0];
      }
      eenmalig(dag + "_" + key + "_voor",
               label + " over " + std::to_string(n) + " min (" + tijd + ")", bericht, stuur);
    }
    // The minute from the prayer's moment on. Exactly 0 belongs here and not to the advance
    // window, so one pass never sends both for a prayer.
    if (over > -60 && over <= 0) {
      auto m = MOTIVATIE_NU().find(key);
      std::string bericht =
          m != MOTIVATIE_NU().end() ? m->second : "Allahu Akbar! Tijd voor " + label + ".";
      eenmalig(dag + "_" + key + "_nu", "Tijd voor " + label + "! \u2014 " + tijd, bericht,
               [&](const std::string& titel, const std::string& tekst) {
                 // This return leaves only the lambda: eenmalig still records the key, though the
                 // adhan sent the notification itself.
                 if (bij_gebed && bij_gebed(dag, key, titel, tekst) == AdhanUitslag::gespeeld) return;
                 if (stuur) stuur(titel, tekst);
               });
    }
  }
  // The Friday prayer: its at-time reminder is the adhan's alone.
  if (bij_gebed && weekdag(datum) == 4 && !jummah.empty()) {
    const auto moment = als_dt(jummah, datum);
    // Without a moment, 1.0 stands for "not due": it lies outside the window tested next.
    const double over = moment ? seconden_tussen(nu, *moment) : 1.0;
    if (over > -60 && over <= 0) {
      const std::string key = "jummah";
      const std::string label = label_voor(key);
      eenmalig(dag + "_" + key + "_nu", "Tijd voor " + label + "! \u2014 " + jummah,
               "Allahu Akbar! Tijd voor het vrijdaggebed.",
               [&](const std::string& titel, const std::string& tekst) {
                 const AdhanUitslag uitslag = bij_gebed(dag, key, titel, tekst);
                 // With geen nothing is shown, and with gespeeld the adhan has notified already;
                 // the key is recorded in either case.
                 if ((uitslag == AdhanUitslag::niet_gespeeld || uitslag == AdhanUitslag::al_gespeeld) && stuur)
                   stuur(titel, tekst);
               });
    }
  }
}

void verstuur_iqamah_herinneringen(const Moment& nu, const Datum& datum, const Tijden& iqamah,
                                   std::optional<long long> minuten, const std::string& moskee,
                                   const Zender& stuur) {
  if (!minuten) return;
  // With 0 minutes the reminder is the congregation's own minute, as an at-time one.
  const double tot = static_cast<double>(*minuten) * 60.0;
  // Moves the window for the test below: 10 minutes give above 0 up to 600 s before the
  // congregation, 0 minutes give above -60 up to 0, the minute after it starts.
  const double vanaf = *minuten == 0 ? -60.0 : 0.0;
  const std::string dag = datum_tekst(datum);
  for (const char* key : GEBED_SLEUTELS) {
    auto it = iqamah.find(key);
    if (it == iqamah.end()) continue;
    const auto moment = als_dt(it->second, datum);
    if (!moment) continue;
    const double over = seconden_tussen(nu, *moment);
    if (over > vanaf && over <= tot)
      eenmalig(dag + "_" + key + "_iqamah", "Iqamah " + label_voor(key) + " om " + it->second, moskee, stuur);
  }
}

void herinnering_pass(HerinneringThread& thread) {
  const Datum vandaag_ = vandaag();
  // Keys carry their date, so those of the day before can go. The date is kept in the thread's
  // record, so this happens once a day.
  if (vandaag_ != thread.laatste_datum) {
    notif_verstuurd_leeg();
    thread.laatste_datum = vandaag_;
  }
  const Moment nu = nu_lokaal();
  const TijdenPtr tijden = tijden_nu();
  const std::string jummah = lees(instelling::JUMMAH);
  verstuur_herinneringen(nu, vandaag_, *tijden, notify_min_setting(), thread.stuur, thread.kies,
                         thread.bij_gebed, jummah);

  const TijdenPtr iqamah = iqamah_nu();
  if (iqamah->empty()) return;
  // A refused iqamah_min was said at start-up; here it is none.
  const auto [minuten, moskee] = cfg_met([](const Json& c) {
    // The name is copied out with the minutes, so both come from the same state of the settings;
    // an empty name falls back to MOSKEE.
    std::string naam = lees(c, instelling::MOSKEE_NAAM);
    if (naam.empty()) naam = lees(c, instelling::MOSKEE);
    return std::pair{lees(c, instelling::IQAMAH_MIN), naam};
  });
  verstuur_iqamah_herinneringen(nu, vandaag_, *iqamah, minuten, moskee, thread.stuur);
}

}  // namespace tervalo
