#include "rooster/rooster_csv.h"

#include <algorithm>
#include <stdexcept>

#include "kern/klok.h"
#include "prive/intern.h"
#include "prive/kolommen.h"
#include "rooster/tijdtekst.h"

namespace tervalo {

namespace {

// A field quoted when it holds a separator, a quote, a line break or spaces at an end.
std::string veld(const std::string& t) {
  const bool quote = t.find_first_of(",;\t\"\r\n") != std::string::npos ||
                     (!t.empty() && (t.front() == ' ' || t.back() == ' '));
  if (!quote) return t;
  std::string uit = "\"";
  for (char c : t) {
    if (c == '"') uit += '"';
    uit += c;
  }
  return uit + "\"";
}

std::string iqamah_tekst(int t, int begin, int iqamah) {
  if (iqamah < 0) return {};
  if (begin < 0 || iqamah < begin) throw std::invalid_argument("iqamah voor het begin");
  if (iqamah < 24 * 60) return tijd_tekst(iqamah);
  const int na = iqamah - begin;
  if (na <= 180) return "+" + std::to_string(na);
  // Isha's congregation after midnight, more than three hours after its start:
  // the reader takes a time half a day before the start as the next day's.
  if (t == tijd::isha && iqamah < 48 * 60 && begin - (iqamah - 24 * 60) > 12 * 60)
    return tijd_tekst(iqamah - 24 * 60);
  throw std::invalid_argument("iqamah niet te schrijven");
}

// The header's name of a column when moskee.json chooses none.
std::string standaard_kop(int k) {
  if (k == kolom::DATUM) return "datum";
  if (k == kolom::IMSAK) return "imsak";
  const std::string tijd = TIJD_SOORTEN[static_cast<size_t>(kolom::tijd_van(k))].key;
  return kolom::is_iqamah(k) ? tijd + " iqamah" : tijd;
}

}  // namespace

std::string rooster_csv(const std::vector<DagTijden>& dagen, const Json& details) {
  Keuzes gekozen{};
  const Keuzes* keuzes = nullptr;
  if (const auto k = details.find("kolommen"); k != details.end()) {
    if (!lees_keuzes(*k, gekozen).empty()) throw std::invalid_argument("kolommen van moskee.json onleesbaar");
    keuzes = &gekozen;
  }
  // The date, the times and their congregations (none for sunrise), and Imsak
  // when a day has one.
  std::vector<int> kolommen;
  for (int k = 0; k < kolom::IMSAK; ++k)
    if (!(kolom::is_iqamah(k) && kolom::tijd_van(k) == tijd::zonsopgang)) kolommen.push_back(k);
  const bool imsak = std::any_of(dagen.begin(), dagen.end(), [](const DagTijden& d) { return d.imsak >= 0; });
  if (imsak) kolommen.push_back(kolom::IMSAK);
  std::string uit;
  for (size_t i = 0; i < kolommen.size(); ++i) {
    const int k = kolommen[i];
    const std::string& keuze = keuzes ? (*keuzes)[static_cast<size_t>(k)] : std::string();
    uit += (i ? "," : "") + veld(keuze.empty() ? standaard_kop(k) : keuze);
  }
  uit += '\n';
  for (const auto& d : dagen) {
    uit += datum_tekst(d.datum);
    for (int t = 0; t < AANTAL_TIJDEN; ++t) {
      const int m = d.begin[static_cast<size_t>(t)];
      if (m >= 24 * 60 || m < -1 || (m == -1 && t != tijd::zonsopgang))
        throw std::invalid_argument("tijd buiten de dag");
      uit += ',' + (m < 0 ? std::string() : tijd_tekst(m));
    }
    for (int t = 0; t < AANTAL_TIJDEN; ++t) {
      if (t == tijd::zonsopgang) continue;
      uit += ',' + iqamah_tekst(t, d.begin[static_cast<size_t>(t)], d.iqamah[static_cast<size_t>(t)]);
    }
    if (imsak) {
      if (d.imsak >= 24 * 60 || d.imsak < -1) throw std::invalid_argument("imsak buiten de dag");
      uit += ',' + (d.imsak < 0 ? std::string() : tijd_tekst(d.imsak));
    }
    uit += '\n';
  }
  return uit;
}

}  // namespace tervalo
