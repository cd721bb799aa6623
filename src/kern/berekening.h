#pragma once
// Prayer times computed on the device: standard solar astronomy (declination,
// equation of time, hour angle of a solar depression) for one local calendar
// day at one place, with the twilight angles and minute adjustments of the
// computed sources. Pure: no network, no global state of its own; the local
// clock is a time zone passed in (by default the computer's own, TZ) with its
// real rules for that date.
//
// The astronomy is that of Meeus' Astronomical Algorithms as the `adhan`
// library (4.x) uses it, so that both give the same minutes: the sun's
// coordinates at 0h UT of the day and its neighbours, the transit and the hour
// angles corrected once with the interpolated coordinates, every time cut to
// the whole second and then rounded to the nearest minute (30 s and more up).
#include <cstdint>
#include <optional>
#include <string_view>

#include "kern/typen.h"
#include "kern/klok.h"

namespace tervalo {

// A time zone as the calculation sees it: the offset of the local clock from
// UTC at an instant. Implementations are safe to use from any thread at once.
class Tijdzone {
 public:
  virtual ~Tijdzone() = default;
  // Seconds east of UTC of the local clock at `utc` (seconds since the epoch);
  // nothing when the zone cannot tell.
  virtual std::optional<std::int64_t> verschuiving(std::int64_t utc) const = 0;
};

// The computer's own zone: TZ as localtime_r reads it. bereken_tijden without
// a zone calls tzset first, so a change of TZ is followed.
const Tijdzone& computer_zone();

// One computed source: twilight angles in degrees below the horizon, the
// Asr shadow factor, and minutes added to each time before rounding.
// An angle that is not finite or not strictly between 0 and 90, or a shadow
// factor that is not finite and positive, is unusable: bereken_tijden leaves
// the key that needs it (fajr, isha, asr) out and gives the rest.
struct BronParameters {
  double fajr_hoek = 18;
  double isha_hoek = 17;
  double asr_schaduw = 1;
  // Minute adjustments, in the order of VOLGORDE (fajr, sunrise, dhuhr, asr, maghrib, isha).
  // A key whose adjustment is not finite, or more than 48 hours either way, is left out.
  double correctie[6] = {0, 0, 0, 0, 0, 0};
};

// The parameters of the source named by instellingen["methode"], compared
// exactly (case matters), from the table of sources (kern/bronnen.h):
//   "zarvo"    Fajr 18, Isha 17, no adjustments;
//   "awqati"   Fajr 19, Isha 17, Dhuhr +5 and Maghrib +5 minutes;
//   "diyanet"  Fajr 18, Isha 17, Sunrise -7, Dhuhr +5, Asr +4, Maghrib +7;
//   "custom"   Fajr fajr_angle, Isha isha_angle, no adjustments.
// All with Asr at shadow factor 1. Nothing for a source that cannot be
// computed here ("mawaqit", an unknown name, a value that is not a text) or
// settings that are not an object.
// The angles of "custom": a JSON number is taken as it is; a missing angle or
// null gives 9 (Fajr) or 12 (Isha); a text that reads wholly as one decimal
// number (lees_getal: "16.5", " 15 ") is that number. Anything else (a text
// that is no number, a bool, an array, an object) gives NaN, which like 0,
// 90, a negative angle or one of 90 and more is unusable (see BronParameters).
std::optional<BronParameters> bron_parameters(const Json& instellingen);

// The same from the values themselves: the source's id and the angles of
// "custom" (used only by a source that takes the user's angles; a NaN or an
// angle outside (0, 90) is unusable as above). Nothing for a source that
// cannot be computed here. The overload above reads its settings into this.
std::optional<BronParameters> bron_parameters(std::string_view bron, double fajr_hoek,
                                              double isha_hoek);

// That day's schedule at (lat, lng) in degrees: the keys of VOLGORDE that can
// be computed, each an "HH:MM" text of the local clock rounded to the nearest
// minute. Empty for coordinates that are not finite or lie outside
// [-90, 90] x [-180, 180], and for a date that does not exist.
//  - Sunrise and Maghrib (sunset) are the sun's centre 0.833 degrees below the
//    horizon; Asr is the sun at the altitude where a shadow is
//    asr_schaduw + tan|lat - declination| times the object.
//  - Fajr and Isha are the sun at the twilight angle below the horizon, but
//    never farther from sunrise / sunset than the angle's share of the night
//    (angle / 60 of the time from sunset to the next sunrise): where the
//    angle is never reached, or the computed time lies farther away, sunrise
//    minus the share / sunset plus the share is used.
//  - Keys that cannot be computed are left out: in polar day or night no
//    sunrise or sunset (and so no Maghrib, and Fajr and Isha only where the
//    sun does reach the angle), no Asr where the sun never reaches its
//    altitude; a key whose parameter is unusable. Next to the poles, where
//    the sun skims the horizon, a time that the correction step puts on the
//    wrong side of noon, or half a day or more from it, is left out too.
// The solar day computed is the one whose noon falls on datum in the local
// zone (so a zone far from the place's solar time, across the date line,
// still gets the schedule of its own date). Times are wall-clock times of
// `zone`; a time can fall on the day before or after (an Isha after midnight
// in summer). Thread-safe for any zone that is.
Tijden bereken_tijden(double lat, double lng, const Datum& datum, const BronParameters& bron,
                      const Tijdzone& zone);
// The same in the computer's own zone, after tzset (the widget).
Tijden bereken_tijden(double lat, double lng, const Datum& datum, const BronParameters& bron);

}  // namespace tervalo
