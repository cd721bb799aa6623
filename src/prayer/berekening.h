#pragma once
// Prayer times computed on the device: standard solar astronomy (declination,
// equation of time, hour angle of a solar depression) for one local calendar
// day at one place, with the twilight angles and minute adjustments of the
// computed sources. Pure: no network, no global state of its own; the local
// clock is the computer's time zone (TZ) with its real rules for that date.
#include <optional>

#include "app/state.h"
#include "core/klok.h"

namespace tervalo {

// One computed source: twilight angles in degrees below the horizon, the
// Asr shadow factor, and minutes added to each time before rounding.
struct BronParameters {
  double fajr_hoek = 18;
  double isha_hoek = 17;
  double asr_schaduw = 1;
  // Minute adjustments, in the order of VOLGORDE (fajr, sunrise, dhuhr, asr, maghrib, isha).
  double correctie[6] = {0, 0, 0, 0, 0, 0};
};

// The parameters of the source named by instellingen["methode"] ("zarvo",
// "awqati", "diyanet", "custom" with its fajr_angle/isha_angle, 9 and 12 when
// missing); nothing for a source that cannot be computed here ("mawaqit", an
// unknown name, a value that is not a text).
std::optional<BronParameters> bron_parameters(const Json& instellingen);

// That day's schedule at (lat, lng) in degrees: the keys of VOLGORDE that can
// be computed, each an "HH:MM" text of the local clock rounded to the nearest
// minute. Empty for coordinates that are not finite or lie outside
// [-90, 90] x [-180, 180]. Keys that cannot be computed (polar day or night)
// are left out.
Tijden bereken_tijden(double lat, double lng, const Datum& datum, const BronParameters& bron);

}  // namespace tervalo
