#include "kern/berekening.h"
#include "kern/bronnen.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <string>

#include "kern/getal_lezer.h"
#include "kern/instellingen.h"
#include "kern/gebeden.h"

namespace tervalo {
namespace {

using namespace std::chrono;

// Index of each key in VOLGORDE and in BronParameters::correctie.
enum Sleutel { FAJR, SUNRISE, DHUHR, ASR, MAGHRIB, ISHA };

// The sun's centre at sunrise and sunset: refraction and the sun's radius.
constexpr double OPKOMST_HOOGTE = -50.0 / 60.0;
// A time more than this many hours from 0h UT of its day is no time of that
// day (the one correction step can run away next to the poles).
constexpr double MAX_UREN = 48;

// The arithmetic below keeps the order of operations of the reference
// (adhan 4.x) so that its roundings, and so its minutes, come out the same.
double rad(double graden) { return graden * std::numbers::pi / 180.0; }
double graden(double r) { return r * 180.0 / std::numbers::pi; }
double normaliseer(double x, double max) { return x - max * std::floor(x / max); }
double ontwind(double hoek) { return normaliseer(hoek, 360.0); }
double kwadrant(double hoek) {
  if (hoek >= -180 && hoek <= 180) return hoek;
  return hoek - 360 * std::round(hoek / 360);
}

// Interpolation at n (days from the middle value) over three values a day apart.
double interpoleer(double y2, double y1, double y3, double n) {
  const double a = y2 - y1;
  const double b = y3 - y2;
  const double c = b - a;
  return y2 + n / 2 * (a + b + n * c);
}
double interpoleer_hoek(double y2, double y1, double y3, double n) {
  const double a = ontwind(y2 - y1);
  const double b = ontwind(y3 - y2);
  const double c = b - a;
  return y2 + n / 2 * (a + b + n * c);
}

// The sun at 0h UT of Julian day jd: declination, right ascension and the
// apparent sidereal time at Greenwich, all in degrees (Meeus ch. 12, 22, 25).
struct Zonsstand {
  double declinatie;
  double rechte_klimming;
  double sterrentijd;
};

Zonsstand zonsstand(double jd) {
  const double T = (jd - 2451545.0) / 36525;
  const double L0 = ontwind(280.4664567 + 36000.76983 * T + 0.0003032 * std::pow(T, 2));
  const double Lp = ontwind(218.3165 + 481267.8813 * T);
  const double Omega = ontwind(125.04452 - 1934.136261 * T + 0.0020708 * std::pow(T, 2) +
                               std::pow(T, 3) / 450000);
  // apparent longitude: mean longitude plus the equation of the centre
  const double M = ontwind(357.52911 + 35999.05029 * T - 0.0001537 * std::pow(T, 2));
  const double Mrad = rad(M);
  const double C = (1.914602 - 0.004817 * T - 0.000014 * std::pow(T, 2)) * std::sin(Mrad) +
                   (0.019993 - 0.000101 * T) * std::sin(2 * Mrad) + 0.000289 * std::sin(3 * Mrad);
  const double omega = 125.04 - 1934.136 * T;
  const double Lambda = rad(ontwind(L0 + C - 0.00569 - 0.00478 * std::sin(rad(omega))));
  // sidereal time, nutation, obliquity
  const double JD = T * 36525 + 2451545.0;
  const double Theta0 = ontwind(280.46061837 + 360.98564736629 * (JD - 2451545) +
                                0.000387933 * std::pow(T, 2) - std::pow(T, 3) / 38710000);
  const double dPsi = -17.2 / 3600 * std::sin(rad(Omega)) - 1.32 / 3600 * std::sin(2 * rad(L0)) -
                      0.23 / 3600 * std::sin(2 * rad(Lp)) + 0.21 / 3600 * std::sin(2 * rad(Omega));
  const double dEpsilon = 9.2 / 3600 * std::cos(rad(Omega)) + 0.57 / 3600 * std::cos(2 * rad(L0)) +
                          0.1 / 3600 * std::cos(2 * rad(Lp)) -
                          0.09 / 3600 * std::cos(2 * rad(Omega));
  const double Epsilon0 = 23.439291 - 0.013004167 * T - 0.0000001639 * std::pow(T, 2) +
                          0.0000005036 * std::pow(T, 3);
  const double Epsilon = rad(Epsilon0 + 0.00256 * std::cos(rad(omega)));

  Zonsstand z;
  z.declinatie = graden(std::asin(std::sin(Epsilon) * std::sin(Lambda)));
  z.rechte_klimming =
      ontwind(graden(std::atan2(std::cos(Epsilon) * std::sin(Lambda), std::cos(Lambda))));
  z.sterrentijd = Theta0 + dPsi * 3600 * std::cos(rad(Epsilon0 + dEpsilon)) / 3600;
  return z;
}

// Altitude in degrees of a body at declination delta and local hour angle H.
double hoogte(double lat, double delta, double H) {
  return graden(std::asin(std::sin(rad(lat)) * std::sin(rad(delta)) +
                          std::cos(rad(lat)) * std::cos(rad(delta)) * std::cos(rad(H))));
}

// One UT day at one place: the sun at 0h UT of the day before, the day and the
// day after, and the approximate transit m0 (fraction of the day).
class Zonnedag {
 public:
  Zonnedag(const Zonsstand& vorig, const Zonsstand& zon, const Zonsstand& volgend, double lat,
           double lng)
      : v_(vorig), z_(zon), n_(volgend), lat_(lat), lng_(lng) {
    const double m0 = normaliseer((z_.rechte_klimming - lng_ - z_.sterrentijd) / 360, 1);
    // Next to the date line the transit can come out a whole day off: keep it
    // within half a day of the transit that the longitude alone gives.
    const double verwacht = normaliseer((12.0 - lng_ / 15.0) / 24.0, 1);
    if (m0 - verwacht > 0.5) {
      m0_ = m0 - 1.0;
    } else if (verwacht - m0 > 0.5) {
      m0_ = m0 + 1.0;
    } else {
      m0_ = m0;
    }
    const double Theta = ontwind(z_.sterrentijd + 360.985647 * m0_);
    const double a =
        ontwind(interpoleer_hoek(z_.rechte_klimming, v_.rechte_klimming, n_.rechte_klimming, m0_));
    const double H = kwadrant(Theta + lng_ - a);
    doorgang_ = (m0_ - H / 360) * 24;
  }

  // Hours after 0h UT of the sun's transit.
  double doorgang() const { return doorgang_; }

  // Hours after 0h UT at which the sun stands at altitude h0 (degrees), before
  // or after the transit; NaN when it never gets there that day. Also NaN when
  // the corrected time lies on the wrong side of the transit or half a day or
  // more from it: that happens only where the sun skims the horizon next to
  // the poles, where the one correction step cannot follow it.
  double uurhoek(double h0, bool na_doorgang) const {
    const double t = uurhoek_gecorrigeerd(h0, na_doorgang);
    const double afstand = na_doorgang ? t - doorgang_ : doorgang_ - t;
    return afstand > 0 && afstand < 12 ? t : NAN;
  }

  // Asr: the altitude at which a shadow is `schaduw` plus tan|lat - decl| times
  // the object. NaN when the sun stays below the horizon all day (|lat - decl|
  // of 90 degrees or more): no shadow, and the tangent would turn negative.
  double middag(double schaduw) const {
    const double tangens = std::fabs(lat_ - z_.declinatie);
    if (!(tangens < 90)) return NAN;
    const double hoek = graden(std::atan(1.0 / (schaduw + std::tan(rad(tangens)))));
    return uurhoek(hoek, true);
  }

 private:
  // The hour angle of altitude h0 from the day's own declination, corrected
  // once with the sun's coordinates interpolated to that moment.
  double uurhoek_gecorrigeerd(double h0, bool na_doorgang) const {
    const double cos_H0 = (std::sin(rad(h0)) - std::sin(rad(lat_)) * std::sin(rad(z_.declinatie))) /
                          (std::cos(rad(lat_)) * std::cos(rad(z_.declinatie)));
    if (!(cos_H0 >= -1 && cos_H0 <= 1)) return NAN;
    const double H0 = graden(std::acos(cos_H0));
    const double m = na_doorgang ? m0_ + H0 / 360 : m0_ - H0 / 360;
    const double Theta = ontwind(z_.sterrentijd + 360.985647 * m);
    const double a =
        ontwind(interpoleer_hoek(z_.rechte_klimming, v_.rechte_klimming, n_.rechte_klimming, m));
    const double delta = interpoleer(z_.declinatie, v_.declinatie, n_.declinatie, m);
    const double H = Theta + lng_ - a;
    const double h = hoogte(lat_, delta, H);
    const double dm =
        (h - h0) / (360 * std::cos(rad(delta)) * std::cos(rad(lat_)) * std::sin(rad(H)));
    return (m + dm) * 24;
  }

  Zonsstand v_, z_, n_;
  double lat_, lng_;
  double m0_;
  double doorgang_;
};

// Milliseconds since the epoch of `uren` hours after 0h UT of day `dag`
// (days since the epoch), cut to the whole second; nothing when it is no time
// of that day.
std::optional<std::int64_t> tijdstip(std::int64_t dag, double uren) {
  if (!std::isfinite(uren) || std::fabs(uren) > MAX_UREN) return std::nullopt;
  const double u = std::floor(uren);
  const double m = std::floor((uren - u) * 60);
  const double s = std::floor((uren - (u + m / 60)) * 60 * 60);
  return dag * 86400000 + static_cast<std::int64_t>(u) * 3600000 +
         static_cast<std::int64_t>(m) * 60000 + static_cast<std::int64_t>(s) * 1000;
}

// ms plus a number of seconds, cut to the whole millisecond (toward zero).
std::int64_t plus_seconden(std::int64_t ms, double seconden) {
  return static_cast<std::int64_t>(std::trunc(static_cast<double>(ms) + seconden * 1000));
}

std::int64_t vloer_deling(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// The wall-clock date of second t in zone, in days since the epoch.
std::optional<std::int64_t> lokale_dag(std::int64_t t, const Tijdzone& zone) {
  const auto v = zone.verschuiving(t);
  if (!v) return std::nullopt;
  return vloer_deling(t + *v, 86400);
}

// "HH:MM" of the clock of zone at ms, rounded to the nearest minute from its whole second.
std::optional<std::string> lokale_tijd(std::int64_t ms, const Tijdzone& zone) {
  const std::int64_t sec = vloer_deling(ms, 1000);
  const std::int64_t in_minuut = sec - vloer_deling(sec, 60) * 60;
  const std::int64_t afgerond = sec + (in_minuut >= 30 ? 60 - in_minuut : -in_minuut);
  const auto v = zone.verschuiving(afgerond);
  if (!v) return std::nullopt;
  const std::int64_t lokaal = afgerond + *v;
  const std::int64_t in_dag = lokaal - vloer_deling(lokaal, 86400) * 86400;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(in_dag / 3600),
                static_cast<int>(in_dag / 60 % 60));
  return std::string(buf);
}

// The computer's zone: localtime_r of the process's TZ.
class ComputerZone final : public Tijdzone {
 public:
  std::optional<std::int64_t> verschuiving(std::int64_t utc) const override {
    const std::time_t t = static_cast<std::time_t>(utc);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    return static_cast<std::int64_t>(tm.tm_gmtoff);
  }
};

bool bruikbare_hoek(double h) { return std::isfinite(h) && h > 0 && h < 90; }

// An angle of "custom": see bron_parameters in the header.
double lees_hoek(const Json& instellingen, const char* naam, double standaard) {
  const auto it = instellingen.find(naam);
  if (it == instellingen.end() || it->is_null()) return standaard;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const GelezenGetal g = lees_getal(it->get_ref<const std::string&>());
    if (g.gelukt()) return g.waarde;
  }
  return NAN;
}

}  // namespace

const Tijdzone& computer_zone() {
  static const ComputerZone zone;
  return zone;
}

std::optional<BronParameters> bron_parameters(const Json& instellingen) {
  if (!instellingen.is_object()) return std::nullopt;
  const auto it = instellingen.find(sleutel::METHODE);
  if (it == instellingen.end() || !it->is_string()) return std::nullopt;
  return bron_parameters(it->get_ref<const std::string&>(),
                         lees_hoek(instellingen, sleutel::FAJR_ANGLE, instelling::FAJR_ANGLE.standaard),
                         lees_hoek(instellingen, sleutel::ISHA_ANGLE, instelling::ISHA_ANGLE.standaard));
}

std::optional<BronParameters> bron_parameters(std::string_view id, double fajr_hoek,
                                              double isha_hoek) {
  const Bron* bron = bron_van(id);
  if (bron == nullptr || !bron->berekend) return std::nullopt;
  BronParameters b;
  if (bron->hoeken) {
    b.fajr_hoek = fajr_hoek;
    b.isha_hoek = isha_hoek;
  } else {
    b.fajr_hoek = bron->fajr_hoek;
    b.isha_hoek = bron->isha_hoek;
    for (std::size_t i = 0; i < bron->correctie.size(); ++i) b.correctie[i] = bron->correctie[i];
  }
  return b;
}

Tijden bereken_tijden(double lat, double lng, const Datum& datum, const BronParameters& bron) {
  tzset();  // follow a change of TZ since the last call
  return bereken_tijden(lat, lng, datum, bron, computer_zone());
}

Tijden bereken_tijden(double lat, double lng, const Datum& datum, const BronParameters& bron,
                      const Tijdzone& zone) {
  Tijden uit;
  if (!std::isfinite(lat) || !std::isfinite(lng) || std::fabs(lat) > 90 || std::fabs(lng) > 180 ||
      !datum.ok())
    return uit;

  // The UT day whose transit falls on datum in the local zone: the day itself,
  // unless the zone lies more than about half a day from the place's solar time.
  std::int64_t dag = sys_days{datum}.time_since_epoch().count();
  const auto middag_lokaal =
      lokale_dag(dag * 86400 + static_cast<std::int64_t>((12 - lng / 15) * 3600), zone);
  if (middag_lokaal && *middag_lokaal != dag) dag += dag - *middag_lokaal;

  const double jd = static_cast<double>(dag) + 2440587.5;  // Julian day at 0h UT
  const Zonsstand z[4] = {zonsstand(jd - 1), zonsstand(jd), zonsstand(jd + 1), zonsstand(jd + 2)};
  const Zonnedag vandaag(z[0], z[1], z[2], lat, lng);
  const Zonnedag morgen(z[1], z[2], z[3], lat, lng);

  const auto opkomst = tijdstip(dag, vandaag.uurhoek(OPKOMST_HOOGTE, false));
  const auto ondergang = tijdstip(dag, vandaag.uurhoek(OPKOMST_HOOGTE, true));
  const auto opkomst_morgen = tijdstip(dag + 1, morgen.uurhoek(OPKOMST_HOOGTE, false));
  std::optional<double> nacht_sec;
  if (opkomst && ondergang && opkomst_morgen)
    nacht_sec = static_cast<double>(*opkomst_morgen - *ondergang) / 1000;

  std::optional<std::int64_t> t[6];
  t[SUNRISE] = opkomst;
  t[MAGHRIB] = ondergang;
  t[DHUHR] = tijdstip(dag, vandaag.doorgang());
  if (std::isfinite(bron.asr_schaduw) && bron.asr_schaduw > 0)
    t[ASR] = tijdstip(dag, vandaag.middag(bron.asr_schaduw));
  if (bruikbare_hoek(bron.fajr_hoek)) {
    t[FAJR] = tijdstip(dag, vandaag.uurhoek(-bron.fajr_hoek, false));
    if (opkomst && nacht_sec) {
      const std::int64_t grens = plus_seconden(*opkomst, -(bron.fajr_hoek / 60 * *nacht_sec));
      if (!t[FAJR] || grens > *t[FAJR]) t[FAJR] = grens;
    }
  }
  if (bruikbare_hoek(bron.isha_hoek)) {
    t[ISHA] = tijdstip(dag, vandaag.uurhoek(-bron.isha_hoek, true));
    if (ondergang && nacht_sec) {
      const std::int64_t grens = plus_seconden(*ondergang, bron.isha_hoek / 60 * *nacht_sec);
      if (!t[ISHA] || grens < *t[ISHA]) t[ISHA] = grens;
    }
  }

  for (int i = 0; i < 6; ++i) {
    if (!t[i] || !std::isfinite(bron.correctie[i]) ||
        std::fabs(bron.correctie[i]) > MAX_UREN * 60)
      continue;
    if (auto tekst = lokale_tijd(plus_seconden(*t[i], bron.correctie[i] * 60), zone))
      uit.emplace(VOLGORDE[i], std::move(*tekst));
  }
  return uit;
}

}  // namespace tervalo
