/*
 * Turns a civil date into its Hijri date and Dutch text, with ICU doing the calendar arithmetic.
 * hijri_tekst_op() reads the correction from the settings, hijri_datum() moves the day and asks
 * ICU, and hijri_tekst() formats the result. A failure travels as an empty optional and ends as an
 * empty text.
 */
#include "kalender/hijri.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

#include "kern/instellingen.h"

namespace tervalo {

const std::array<const char*, 12>& HIJRI_MAANDEN() {
  static constexpr std::array<const char*, 12> maanden = {
      "Moeharram", "Safar",  "Rabi' al-awwal", "Rabi' al-akhir", "Djoemada al-oela", "Djoemada al-akhira",
      "Rajab",     "Sja'ban", "Ramadan",       "Sjawwal",        "Dhoe al-Qa'da",    "Dhoe al-Hiddja"};
  return maanden;
}

std::optional<HijriDatum> hijri_datum(const Datum& d, int correctie) {
  // An impossible date such as 30 February stops here, before it is turned into a day count.
  if (!d.ok()) return std::nullopt;
  // Noon UTC of the civil day (moved by the correction): one instant of that
  // day, read on a calendar in UTC, so the computer's zone plays no part.
  const auto dagen = std::chrono::sys_days{d}.time_since_epoch().count() + correctie;
  // Milliseconds since 1970, as ICU counts: day 1 (2 January 1970) gives (86400 + 43200) * 1000 =
  // 129600000.
  const UDate middag = (static_cast<double>(dagen) * 86400.0 + 43200.0) * 1000.0;
  UErrorCode status = U_ZERO_ERROR;
  // createInstance takes ownership of the cloned zone, so it is not deleted here.
  std::unique_ptr<icu::Calendar> kalender(icu::Calendar::createInstance(
      icu::TimeZone::getGMT()->clone(), icu::Locale("en@calendar=islamic-umalqura"), status));
  if (U_FAILURE(status) || !kalender) return std::nullopt;
  kalender->setTime(middag, status);
  const int jaar = kalender->get(UCAL_EXTENDED_YEAR, status);
  const int maand = kalender->get(UCAL_MONTH, status);
  const int dag = kalender->get(UCAL_DATE, status);
  if (U_FAILURE(status) || maand < 0 || maand > 11) return std::nullopt;
  // ICU counts months from 0, HijriDatum from 1.
  return HijriDatum{jaar, maand + 1, dag};
}

std::string hijri_tekst(const HijriDatum& h) {
  // Needs maand from 1 to 12, as hijri_datum() gives it; the index is not checked.
  return std::to_string(h.dag) + " " + HIJRI_MAANDEN()[static_cast<std::size_t>(h.maand - 1)] + " " +
         std::to_string(h.jaar);
}

std::string hijri_tekst_op(const Datum& d, const Json& c) {
  std::string reden;
  const long long correctie = lees(c, instelling::HIJRI_CORRECTIE, &reden);
  if (!reden.empty()) meld_ongeldige_instelling(sleutel::HIJRI_CORRECTIE, reden);
  const auto h = hijri_datum(d, static_cast<int>(correctie));
  return h ? hijri_tekst(*h) : std::string();
}

}  // namespace tervalo
