#pragma once
// The local wall clock and the epoch clock, both replaceable so that tests
// never depend on the real time.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace tervalo {

// A local calendar date with a time of day, without time zone, to the microsecond.
using Moment = std::chrono::local_time<std::chrono::microseconds>;
using Datum = std::chrono::year_month_day;

Moment nu_lokaal();     // current local date-time
double wandklok_sec();  // seconds since the epoch, with fraction (keeps counting across suspend)

// Replace the clocks (tests). An empty function restores the real clock.
void zet_klok(std::function<Moment()> lokaal, std::function<double()> wand = {});

Datum datum_van(const Moment& m);
Moment moment_op(const Datum& d, int uur, int minuut, int seconde = 0);
Datum vandaag();
// Weekday counting Monday as 0 (so Friday is 4).
int weekdag(const Datum& d);

// Seconds that really elapse from `van` to `tot`, both local wall-clock
// moments: on a night when daylight saving time starts or ends this differs
// from the plain difference of the wall-clock values by the shift. When `van`
// is the present (nu_lokaal), its offset is the present's own, so a countdown
// in the hour that repeats when the clocks go back is right on both passes.
double seconden_tussen(const Moment& van, const Moment& tot);

// Year-month-day with four, two and two digits: 2026-12-17.
std::string datum_tekst(const Datum& d);

// The one reader of a written date. Always: YYYY-MM-DD, exactly four, two and
// two digits. What a caller accepts beyond that, it says in a DatumVorm.
enum class DatumFout { geen, onbekende_vorm, bestaat_niet };
struct DatumVorm {
  bool spaties_rond = false;  // spaces and tabs at either end are ignored
  bool dag_eerst = false;     // also D-M-YYYY, DD-MM-YYYY, D/M/YYYY, DD/MM/YYYY
  int kleinste_jaar = 0;      // an earlier year counts as a day that does not exist
};
// onbekende_vorm when the text has none of the forms; bestaat_niet when it
// has one but the day does not exist (2026-02-30, 2026-13-01). `datum` is
// set only on success.
DatumFout lees_datum(std::string_view tekst, Datum& datum, const DatumVorm& vorm = {});

}  // namespace tervalo
