// The members of moskee.json for the prayer hall and the fast: the Friday
// prayer's times, the Eids, the hall screen's choices, the Hijri correction
// and the Imsak rule.
#include <algorithm>

#include "kern/dag.h"
#include "prive/intern.h"
#include "prive/kolommen.h"
#include "rooster/tijdtekst.h"

namespace tervalo {
namespace {

using Fout = std::function<void(std::string)>;

// Each limit serves both the check and the reason's text, so changing one here keeps the two in
// step.
constexpr int MAX_JUMUA = 3;
constexpr int MAX_EID_GEBEDEN = 5;
constexpr int MAX_STIL_MIN = 30;
constexpr int MAX_GEBED_MIN = 120;
constexpr int MAX_IMSAK_VOOR = 120;
constexpr int MAX_HIJRI_CORRECTIE = 2;

// A value of moskee.json fit to quote in a reason.
std::string getoond(const Json& j) {
  return j.is_string() ? "\"" + kort(j.get_ref<const std::string&>()) + "\"" : kort(j.dump());
}

// "HH:MM" exactly (two digits each), as moskee.json writes its times.
std::optional<int> json_tijd(const Json& j) {
  // The length test drops forms that lees_tijd itself would take, such as "9:05" or "13:30:00".
  if (!j.is_string() || j.get_ref<const std::string&>().size() != 5) return std::nullopt;
  return lees_tijd(j.get_ref<const std::string&>());
}

// A whole number from `min` to `max`; nothing for anything else (1.0 too).
std::optional<int> geheel(const Json& j, int min, int max) {
  if (!j.is_number_integer()) return std::nullopt;
  const auto waarde = j.get<std::int64_t>();
  // Large unsigned values are refused before the signed one is used: 18446744073709551615 becomes
  // -1 as a 64-bit signed number and would pass a range of -2 to 2. The cast of `max` needs it to
  // be zero or more.
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(max)) return std::nullopt;
  if (waarde < min || waarde > max) return std::nullopt;
  return static_cast<int>(waarde);
}

// Ends a sentence the caller began with the member's name and "is".
std::string bereik(int min, int max) {
  return "geen geheel getal van " + std::to_string(min) + " tot " + std::to_string(max);
}

// A list of one to `max` times "HH:MM", each after the one before; the reasons
// begin with `wat`.
std::optional<std::vector<int>> lees_tijden(const Json& lijst, int max, const std::string& wat, const Fout& fout) {
  if (!lijst.is_array() || lijst.empty() || lijst.size() > static_cast<size_t>(max)) {
    fout(wat + " is geen lijst van 1 tot " + std::to_string(max) + " tijden HH:MM");
    return std::nullopt;
  }
  // A refused time isn't added, so the next one is compared with the last accepted: in 13:00,
  // 12:30, 12:45 both later times are reported against 13:00. Equal times are refused too.
  std::vector<int> uit;
  bool goed = true;
  for (const Json& t : lijst) {
    const auto m = json_tijd(t);
    if (!m) {
      fout(wat + ": " + getoond(t) + " is geen tijd HH:MM");
      goed = false;
    } else if (!uit.empty() && *m <= uit.back()) {
      fout(wat + ": " + tijd_tekst(*m) + " niet na " + tijd_tekst(uit.back()));
      goed = false;
    } else {
      uit.push_back(*m);
    }
  }
  // Checked only after the loop, so that every wrong entry gets its reason; a single one discards
  // the whole list.
  if (!goed) return std::nullopt;
  return uit;
}

// Takes a lone time or a list, and gives the lone time as a list of one. `uit` is left as it was
// when the value is refused.
void lees_jumua(const Json& j, std::vector<int>& uit, const Fout& fout) {
  if (j.is_array()) {
    if (auto tijden = lees_tijden(j, MAX_JUMUA, "\"jumua\"", fout)) uit = std::move(*tijden);
  } else if (const auto m = json_tijd(j)) {
    uit = {*m};
  } else {
    fout("\"jumua\" is geen tijd HH:MM");
  }
}

// Checks each Eid by itself: one with a problem is reported and left out, while the others are
// still read.
void lees_eid(const Json& j, std::vector<EidDag>& uit, const Fout& fout) {
  if (!j.is_array()) return fout("\"eid\" is geen lijst");
  for (size_t i = 0; i < j.size(); ++i) {
    const std::string wat = "\"eid\" nr. " + std::to_string(i + 1);
    const Json& e = j[i];
    if (!e.is_object()) {
      fout(wat + " is geen object");
      continue;
    }
    EidDag eid;
    bool goed = true;
    // Reports and marks this Eid as refused without leaving the loop body, so all its wrong
    // members are reported in one reading.
    auto fout_hier = [&](std::string reden) {
      fout(std::move(reden));
      goed = false;
    };
    for (const auto& [lid, waarde] : e.items()) {
      if (lid != "naam" && lid != "datum" && lid != "tijden") fout_hier(wat + ": onbekend lid \"" + kort(lid) + "\"");
    }
    const auto naam = e.find("naam");
    if (naam == e.end() || !naam->is_string() || bijgesneden(naam->get_ref<const std::string&>()).empty())
      fout_hier(wat + ": \"naam\" ontbreekt of is geen tekst");
    else
      eid.naam = std::string(bijgesneden(naam->get_ref<const std::string&>()));
    const auto datum = e.find("datum");
    if (datum == e.end() || !datum->is_string() ||
        lees_datum(datum->get_ref<const std::string&>(), eid.datum) != DatumFout::geen)
      fout_hier(wat + ": \"datum\" is geen datum JJJJ-MM-DD");
    const auto tijden = e.find("tijden");
    if (tijden == e.end()) {
      // lees_tijden gets the plain `fout` and reports its own reasons, so the branch for its empty
      // result only has to mark the Eid as refused.
      fout_hier(wat + ": \"tijden\" ontbreekt");
    } else if (auto t = lees_tijden(*tijden, MAX_EID_GEBEDEN, wat + ": \"tijden\"", fout)) {
      eid.tijden = std::move(*t);
    } else {
      goed = false;
    }
    if (goed) uit.push_back(std::move(eid));
  }
  // Sorting by date puts equal dates side by side, which lets the loop below find duplicates by
  // comparing neighbours. A duplicate is reported but stays in the list.
  std::stable_sort(uit.begin(), uit.end(), [](const EidDag& a, const EidDag& b) { return a.datum < b.datum; });
  for (size_t i = 1; i < uit.size(); ++i)
    if (uit[i].datum == uit[i - 1].datum) fout("\"eid\": datum " + datum_tekst(uit[i].datum) + " staat er twee keer in");
}

// The key of the dark screen's minutes: a prayer in any recognised spelling,
// "jumua" or "eid"; empty for anything else.
std::string gebed_sleutel(std::string_view naam) {
  // These two are accepted only in this exact spelling. Other names go through tijd_soort and come
  // back as the one key of that prayer, whatever the spelling used; sunrise is refused because it
  // has no prayer.
  if (naam == "jumua" || naam == "eid") return std::string(naam);
  const int t = tijd_soort(naam);
  if (t < 0 || t == tijd::zonsopgang) return {};
  return TIJD_SOORTEN[static_cast<size_t>(t)].key;
}

// Each member is handled on its own: a wrong one is reported and leaves its choice unset, and the
// loop goes on. Unknown members are reported as well, so a misspelt name doesn't pass unnoticed.
void lees_scherm(const Json& j, SchermKeuzes& uit, const Fout& fout) {
  if (!j.is_object()) return fout("\"scherm\" is geen object");
  for (const auto& [lid, waarde] : j.items()) {
    if (lid == "stil") {
      // A text of only spaces or tabs counts as empty; otherwise the trimmed text is kept.
      if (waarde.is_string() && !bijgesneden(waarde.get_ref<const std::string&>()).empty())
        uit.stil = std::string(bijgesneden(waarde.get_ref<const std::string&>()));
      else
        fout("\"scherm\": \"stil\" is geen tekst of is leeg");
    } else if (lid == "stil_min") {
      if (const auto n = geheel(waarde, 0, MAX_STIL_MIN)) uit.stil_min = *n;
      else fout("\"scherm\": \"stil_min\" is " + bereik(0, MAX_STIL_MIN));
    } else if (lid == "gebed_min") {
      if (!waarde.is_object()) {
        fout("\"scherm\": \"gebed_min\" is geen object");
        continue;
      }
      for (const auto& [gebed, minuten] : waarde.items()) {
        const std::string sleutel = gebed_sleutel(gebed);
        if (sleutel.empty()) {
          fout("\"scherm\": \"gebed_min\": onbekend gebed \"" + kort(gebed) + "\"");
        } else if (const auto n = geheel(minuten, 0, MAX_GEBED_MIN)) {
          // Stored under the key, not the spelling written, so two spellings of one prayer share
          // an entry and the one visited last stays.
          uit.gebed_min[sleutel] = *n;
        } else {
          fout("\"scherm\": \"gebed_min\": \"" + kort(gebed) + "\" is " + bereik(0, MAX_GEBED_MIN));
        }
      }
    } else {
      fout("\"scherm\": onbekend lid \"" + kort(lid) + "\"");
    }
  }
}

// "-N": N minutes before Fajr (0 to MAX_IMSAK_VOOR).
void lees_imsak(const Json& j, ImsakRegel& uit, const Fout& fout) {
  // A value that isn't a string becomes an empty view, which fails the length test below and so
  // gets the same reason as a malformed text.
  const std::string_view t = j.is_string() ? bijgesneden(j.get_ref<const std::string&>()) : std::string_view();
  int n = 0;
  // A minus and one to three digits: `n` can't pass 999, so the sum can't overflow, and the limit
  // is tested afterwards. "-10" gives 10, "-121" is refused.
  bool goed = t.size() >= 2 && t.size() <= 4 && t[0] == '-';
  for (size_t i = 1; goed && i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') goed = false;
    else n = n * 10 + (t[i] - '0');
  }
  if (!goed || n > MAX_IMSAK_VOOR)
    return fout("\"imsak\" is geen -minuten voor fajr (-0 tot -" + std::to_string(MAX_IMSAK_VOOR) + ")");
  // Written only once the text has passed, so a refused rule leaves the caller's value alone.
  uit.voor_fajr = n;
}

}  // namespace

// Runs every reader whatever the earlier ones reported, so one call collects the reasons for all
// these members. Problems are told only through `fout`; `data` may then be partly filled.
void lees_zaal_details(const Json& d, Moskee::Data& data, ImsakRegel& imsak, const Fout& fout) {
  // A member that is null counts as absent: its reader isn't run and the value already in `data`
  // or `imsak` stays.
  auto lid = [&](const char* naam) -> const Json* {
    const auto it = d.find(naam);
    return it == d.end() || it->is_null() ? nullptr : &*it;
  };
  if (const Json* j = lid("jumua")) lees_jumua(*j, data.jumua, fout);
  if (const Json* j = lid("eid")) lees_eid(*j, data.eid, fout);
  if (const Json* j = lid("scherm")) lees_scherm(*j, data.scherm, fout);
  if (const Json* j = lid("hijri_correctie")) {
    if (const auto n = geheel(*j, -MAX_HIJRI_CORRECTIE, MAX_HIJRI_CORRECTIE)) data.hijri_correctie = *n;
    else fout("\"hijri_correctie\" is " + bereik(-MAX_HIJRI_CORRECTIE, MAX_HIJRI_CORRECTIE));
  }
  if (const Json* j = lid("imsak")) lees_imsak(*j, imsak, fout);
}

}  // namespace tervalo
