#pragma once
// The one table of the calculation sources: the on-device engine, the
// service's client, the settings tab and the times tab all read it, and no
// other place names a source.
#include <array>
#include <string_view>

namespace tervalo {

struct Bron {
  std::string_view id;     // the setting methode, and the service's source parameter
  std::string_view label;  // the choice on the settings tab
  bool berekend;           // computed on the device
  bool moskee;             // a chosen mosque's timetable: the setting moskee goes with it
  bool hoeken;             // the user's twilight angles (fajr_angle, isha_angle) go with it
  // The fixed parameters of a computed source without the user's angles:
  // twilight angles in degrees, and minutes added in the order of VOLGORDE.
  double fajr_hoek;
  double isha_hoek;
  std::array<double, 6> correctie;
};

// In the order the settings tab offers them; the first is the default.
inline constexpr std::array<Bron, 5> BRONNEN = {{
    {"zarvo", "Zarvo", true, false, false, 18, 17, {0, 0, 0, 0, 0, 0}},
    {"awqati", "Awqati", true, false, false, 19, 17, {0, 0, 5, 0, 5, 0}},
    {"diyanet", "Diyanet", true, false, false, 18, 17, {0, -7, 5, 4, 7, 0}},
    {"mawaqit", "Mawaqit", false, true, false, 0, 0, {0, 0, 0, 0, 0, 0}},
    {"custom", "Custom", true, false, true, 0, 0, {0, 0, 0, 0, 0, 0}},
}};

// The source named `id`, compared exactly (case matters); null for any other name.
constexpr const Bron* bron_van(std::string_view id) {
  for (const Bron& b : BRONNEN)
    if (b.id == id) return &b;
  return nullptr;
}

// Whether the source named `id` takes a chosen mosque / the user's angles.
constexpr bool met_moskee(std::string_view id) {
  const Bron* b = bron_van(id);
  return b != nullptr && b->moskee;
}
constexpr bool met_hoeken(std::string_view id) {
  const Bron* b = bron_van(id);
  return b != nullptr && b->hoeken;
}

}  // namespace tervalo
