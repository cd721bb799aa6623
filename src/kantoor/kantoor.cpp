/*
 * Serves the web pages on which a signed-in account manages its mosques: timetable, details,
 * announcements and earlier versions. A request passes twice: voor() judges the head and sets the
 * body limit, then behandel() checks session and mosque again, checks the form token and calls a
 * handler of Binnen. Handlers write through the archive with the version the form was based on
 * (basis), so a save over someone else's newer version is refused. A timetable takes two posts:
 * controleren() parks the checked table in klaar, publiceren() commits it. The clock, the sessions
 * and the archive are shared by all requests.
 */
#include "kantoor/kantoor.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "kern/typen.h"

#include "beheer/formulier.h"
#include "beheer/gebruikers.h"
#include "beheer/verouderd.h"
#include "geschiedenis/archief.h"
#include "kantoor/paginas.h"
#include "rooster/rooster.h"
#include "rooster/rooster_csv.h"
#include "rooster/tijdtekst.h"
#include "scherm/tijdlijn.h"
#include "werkblad/werkblad.h"

namespace tervalo::kantoor {
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

constexpr std::size_t KLEIN_LICHAAM = 64u << 10;  // a form without a file
// In seconds, the unit of the clock. controleren() clears entries by it and publiceren() tests it
// once more.
constexpr std::int64_t KLAAR_DUUR = 30 * 60;      // a checked upload waits this long
constexpr std::size_t MAX_KLAAR = 200;            // checked uploads kept at most
// 64 MiB of CSV text, counted with the table that is about to be added.
constexpr std::size_t MAX_KLAAR_BYTES = 64u << 20;  // and their tables together

// Held for a whole line, so that lines of requests handled at the same time do not mix.
std::mutex log_mutex;
void log(const std::string& regel) {
  std::lock_guard<std::mutex> hold(log_mutex);
  std::cerr << "tervalo-beheer: " << regel << std::endl;
}

// The path of a target, split at '/', without the query.
std::vector<std::string> segmenten(std::string_view doel) {
  // Without a '?' find() gives npos and substr() keeps the whole target.
  doel = doel.substr(0, doel.find('?'));
  std::vector<std::string> uit;
  std::size_t i = 0;
  while (i <= doel.size()) {
    std::size_t j = doel.find('/', i);
    if (j == std::string_view::npos) j = doel.size();
    // Empty parts are dropped: "/beheer//moskee/x/?a=1" gives beheer, moskee, x, so a doubled or
    // trailing slash names the same page. Percent codes are left as they are.
    if (j > i) uit.emplace_back(doel.substr(i, j - i));
    i = j + 1;
  }
  return uit;
}

// The local offset from UTC of a moment, in minutes.
int verschuiving_van(std::int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  // localtime_r fills our own struct; localtime would share one between threads.
  localtime_r(&tt, &tm);
  // tm_gmtoff is in seconds east of UTC: 3600 gives 60. It belongs to the moment t, so summer and
  // winter time each give their own offset.
  return static_cast<int>(tm.tm_gmtoff / 60);
}

// A moment in the computer's local time, to the minute; the history page shows versions with it.
std::string moment_tekst(std::int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  struct tm tm {};
  localtime_r(&tt, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The local calendar day of a moment: shift by the local offset, then cut to whole days. With an
// offset of 60 minutes, t = 84600 (23:30 UTC on 1 January 1970) becomes 88200, which falls on 2
// January. floor also rounds moments before 1970 down to their own day.
Datum datum_van_epoch(std::int64_t t) {
  const std::int64_t lokaal = t + std::int64_t{verschuiving_van(t)} * 60;
  return Datum{std::chrono::sys_days{std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{lokaal}})}};
}

// At least one character before ".csv", in upper or lower case, and not hidden. publiceren()
// removes the files this accepts, and gegevens() copies them for its trial run, so both mean the
// same set of tables.
bool is_csv_naam(std::string_view naam) {
  if (naam.size() < 5 || naam[0] == '.') return false;
  std::string staart(naam.substr(naam.size() - 4));
  for (auto& c : staart) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return staart == ".csv";
}

// A file that cannot be opened gives an empty string, not an exception. Callers that parse the
// result as JSON rely on the parser refusing empty text.
std::string lees_tekstbestand(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The days of a mosque by date.
std::map<std::int32_t, DagTijden> dagen_van(const Moskee* m) {
  // Keyed by day number since 1970 and ordered, so begin() and rbegin() are the first and last
  // day. Days without a row are left out, and a null mosque gives an empty map, which is how a
  // first timetable is compared with nothing.
  std::map<std::int32_t, DagTijden> uit;
  if (!m || !m->eerste() || !m->laatste()) return uit;
  const std::chrono::sys_days eind{*m->laatste()};
  for (std::chrono::sys_days d{*m->eerste()}; d <= eind; d += std::chrono::days{1})
    if (auto r = m->dag(Datum{d})) uit.emplace(static_cast<std::int32_t>(d.time_since_epoch().count()), *r);
  return uit;
}

// Only these two arrays decide whether a day counts as changed in the check.
bool zelfde_dag(const DagTijden& a, const DagTijden& b) { return a.begin == b.begin && a.iqamah == b.iqamah; }

// In the order of DagTijden::begin, with sunrise at index 1. GEBEDEN further down has five entries
// without it, so the two indexes do not match.
const char* const TIJD_NAMEN[6] = {"Fajr", "Zonsopgang", "Dhuhr", "Asr", "Maghrib", "Isha"};

// Negative means no time. Minutes past midnight wrap: 1450 is shown as minute 10 of the day.
std::string tijd_of_leeg(int m) { return m < 0 ? "" : tijd_tekst(m % (24 * 60)); }

std::string dag_tekst(std::int32_t dag) { return datum_tekst(Datum{std::chrono::sys_days{std::chrono::days{dag}}}); }

// "2026-12-01 t/m 2026-12-03, 2026-12-07" of a list of days (ordered).
std::string reeksen(const std::vector<std::int32_t>& dagen, std::size_t max_reeksen = 12) {
  std::string uit;
  std::size_t n = 0;
  for (std::size_t i = 0; i < dagen.size();) {
    // i and j are the first and last index of a run of consecutive days. Days 10, 11, 12, 16 give
    // a run with i = 0 and j = 2, then one with i = j = 3.
    std::size_t j = i;
    while (j + 1 < dagen.size() && dagen[j + 1] == dagen[j] + 1) ++j;
    // Tested before a run is added, so the dots appear only when at least one more run is left;
    // exactly max_reeksen runs are shown in full.
    if (n == max_reeksen) {
      uit += ", …";
      break;
    }
    if (!uit.empty()) uit += ", ";
    uit += dag_tekst(dagen[i]);
    if (j > i) uit += " t/m " + dag_tekst(dagen[j]);
    ++n;
    i = j + 1;
  }
  return uit;
}

// A folder that removes itself.
struct TijdelijkeMap {
  fs::path pad;
  explicit TijdelijkeMap(const fs::path& basis) {
    // mkdtemp replaces the X's in this buffer with a unique name and makes the folder for this
    // user alone.
    std::string sjabloon = (basis / "tervalo-beheer-XXXXXX").string();
    if (!mkdtemp(sjabloon.data())) throw std::runtime_error("geen tijdelijke map te maken in " + basis.string());
    pad = sjabloon;
  }
  ~TijdelijkeMap() {
    // The error goes into ec because a destructor must not throw; a folder that cannot be removed
    // is left behind.
    std::error_code ec;
    fs::remove_all(pad, ec);
  }
};

// A plain write for the throwaway folders of the trial runs. Files of a real mosque folder go
// through the archive, which writes atomically and records a version.
void schrijf(const fs::path& pad, std::string_view inhoud) {
  std::ofstream uit(pad, std::ios::binary | std::ios::trunc);
  uit.write(inhoud.data(), static_cast<std::streamsize>(inhoud.size()));
  if (!uit) throw std::runtime_error("tijdelijk bestand niet te schrijven");
}

}  // namespace

// A checked upload waiting for "Publiceren": bound to the session (its form
// token) and the mosque.
struct Klaar {
  // The token of the session that did the check; publiceren() compares it, so another session
  // cannot publish this table.
  std::string formtoken;
  std::string slug;
  // The table as rooster_csv() wrote it, not the bytes that were uploaded.
  std::string csv;
  std::string bericht;
  // When the check was done; expiry and the choice of the oldest entry both use it.
  std::int64_t tijd = 0;
};

// The state behind Kantoor with one method for each page or action. Handlers get an Ingelogd whose
// account is not null and a slug that behandel() has already checked; they do not check either
// again.
struct Kantoor::Binnen {
  // Stays the first member: members are initialised in the order of declaration, and bron,
  // aanmelding, sessies and archief are built from this one.
  Instellingen inst;
  beheer::GebruikersBron bron;
  beheer::Aanmelding aanmelding;
  beheer::Sessies sessies;
  geschiedenis::Archief archief;
  // Guards klaar. It is held just for work on the map, not while a table is checked or committed.
  std::mutex klaar_mutex;
  std::unordered_map<std::string, Klaar> klaar;

  // inst.klok must be set by now, since it is copied into the parts built here; the constructor of
  // Kantoor sees to that. Opening the archive can throw a Fout, and then no Kantoor is made.
  explicit Binnen(Instellingen i)
      : inst(std::move(i)), bron(inst.gebruikers),
        aanmelding([this] { return bron.huidig(); }, inst.klok, inst.aanmelden),
        sessies(inst.klok),
        archief(geschiedenis::Archief::open(inst.map, inst.klok)) {}

  std::int64_t nu() { return inst.klok(); }

  // The session of the request and its account now; both null when none.
  struct Ingelogd {
    std::string id;
    std::optional<beheer::Sessie> sessie;
    // Kept beside account, so the list in which the account was looked up lives as long as this
    // result, even when bron moves on to a newer one.
    std::shared_ptr<const beheer::Gebruikers> gebruikers;
    const beheer::Gebruiker* account = nullptr;
  };
  // The account is looked up again for each request and not remembered from the sign-in. When
  // account_van() no longer finds one for the session, the session itself is ended, so a later
  // request with the same cookie finds nothing.
  Ingelogd ingelogd(const Kop& kop) {
    Ingelogd uit;
    uit.id = beheer::id_uit_koekjes(kop.cookie);
    if (uit.id.empty()) return uit;
    uit.sessie = sessies.gebruik(uit.id);
    if (!uit.sessie) return uit;
    uit.gebruikers = bron.huidig();
    uit.account = beheer::account_van(*uit.sessie, *uit.gebruikers);
    if (!uit.account) {
      sessies.beeindig(uit.id);
      uit.sessie.reset();
    }
    return uit;
  }

  // Used for the origin expected in voor() and for the cookies set at sign-in and sign-out, so
  // these agree on whether the visitor came over TLS.
  bool tls(const Kop& kop) const {
    return beheer::via_tls(kop.eigen_tls, kop.peer, kop.x_forwarded_proto, inst.vertrouwd);
  }

  // The name is judged before it is joined to a path: the slug comes from the URL, and ".." or
  // ".git" must not get that far. An error of the file system counts as no mosque.
  bool moskee_bestaat(const std::string& slug) {
    std::error_code ec;
    return geschiedenis::geldige_moskeenaam(slug) && fs::is_directory(inst.map / slug, ec);
  }

  // Falls back to the folder name when moskee.json is missing, is not JSON, or has no non-empty
  // string as name, so a page has a title in each of these cases.
  std::string moskee_naam(const std::string& slug) {
    try {
      auto j = Json::parse(lees_tekstbestand(inst.map / slug / "moskee.json"));
      if (j.is_object() && j.contains("name") && j["name"].is_string() && !j["name"].get<std::string>().empty())
        return j["name"].get<std::string>();
    } catch (const std::exception&) {
    }
    return slug;
  }

  // ---- pages ----------------------------------------------------------------
  Antwoord inlogpagina(unsigned status, std::string_view melding) {
    std::string s;
    // Plain text, escaped here. The html_melding of moskeepagina() and geschiedenispagina() is
    // ready HTML instead.
    if (!melding.empty()) s += "<p class=\"waarschuwing\">" + html(melding) + "</p>";
    s += "<form method=\"post\" action=\"/beheer/inloggen\">"
         "<label for=\"naam\">Gebruikersnaam</label>"
         "<input type=\"text\" id=\"naam\" name=\"gebruikersnaam\" autocomplete=\"username\" "
         "autocapitalize=\"none\" required>"
         "<label for=\"wachtwoord\">Wachtwoord</label>"
         "<input type=\"password\" id=\"wachtwoord\" name=\"wachtwoord\" autocomplete=\"current-password\" required>"
         "<br><button type=\"submit\">Inloggen</button></form>";
    return html_antwoord(status, pagina("Inloggen", {}, {}, s));
  }

  Antwoord overzicht(const Ingelogd& in) {
    std::vector<std::pair<std::string, std::string>> lijst;  // name, slug
    std::error_code ec;
    // With ec a folder that cannot be opened gives an empty list instead of an exception.
    for (const auto& e : fs::directory_iterator(inst.map, ec)) {
      const std::string slug = e.path().filename().string();
      // Loose files and hidden folders such as .git fall out at moskee_bestaat().
      if (!in.account->mag(slug) || !moskee_bestaat(slug)) continue;
      lijst.emplace_back(moskee_naam(slug), slug);
    }
    // By shown name, and by slug where two names are equal.
    std::sort(lijst.begin(), lijst.end());
    std::string s;
    if (lijst.empty()) s += "<p>Dit account beheert (nog) geen moskee.</p>";
    else {
      s += "<ul>";
      for (const auto& [naam, slug] : lijst)
        s += "<li><a href=\"/beheer/moskee/" + html(slug) + "\">" + html(naam) + "</a></li>";
      s += "</ul>";
    }
    return html_antwoord(200, pagina("Uw moskeeën", in.account->naam, in.sessie->formtoken, s));
  }

  // Posts to the check, which writes nothing in the mosque folder. A file can only be sent as
  // multipart/form-data, which is why this form differs from the others.
  std::string uploadformulier(const Ingelogd& in, const std::string& slug) {
    return "<h2>Rooster</h2><form method=\"post\" enctype=\"multipart/form-data\" action=\"/beheer/moskee/" +
           html(slug) + "/controleren\">" + verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) +
           "<label for=\"rooster\">Rooster</label>"
           "<input type=\"file\" id=\"rooster\" name=\"rooster\" accept=\".csv,.xlsx,text/csv\" required>"
           "<p>Een CSV-bestand of een Excel-bestand (.xlsx). Het wordt eerst alleen gecontroleerd.</p>"
           "<button type=\"submit\">Controleren</button></form>";
  }

  std::string koppelingen(const std::string& slug) {
    return "<p><a href=\"/beheer/moskee/" + html(slug) + "/geschiedenis\">Geschiedenis</a> · "
           "<a href=\"/beheer/\">Alle moskeeën</a></p>";
  }

  // Handlers end here after a success and after a refusal. getypt refills the details form and
  // mededeling_getypt the announcement form with what was typed; a null pointer means the values
  // on disk, or the defaults.
  Antwoord moskeepagina(const Ingelogd& in, const std::string& slug, std::string_view html_melding = {},
                        const beheer::Getypt* getypt = nullptr, unsigned status = 200,
                        const beheer::Getypt* mededeling_getypt = nullptr) {
    // Hand edits become a version first, so that a form is based on what is there.
    archief.leg_handwerk_vast();
    // Put in the page unescaped: callers run html() over every part that is not their own markup.
    std::string s(html_melding);
    s += uploadformulier(in, slug);
    s += mededelingenblok(in, slug, mededeling_getypt);
    s += gegevensformulier(in, slug, getypt ? *getypt : getypt_van(lees_details(slug)));
    s += koppelingen(slug);
    return html_antwoord(status, pagina(moskee_naam(slug), in.account->naam, in.sessie->formtoken, s));
  }

  // ---- announcements (mededelingen.json) ------------------------------------
  std::vector<Mededeling> lees_mededelingen_van(const std::string& slug) {
    const fs::path pad = inst.map / slug / MEDEDELINGEN_BESTAND;
    std::error_code ec;
    // No file simply means no announcements yet.
    if (!fs::exists(pad, ec)) return {};
    std::vector<std::string> problemen;
    return lees_mededelingen(lees_tekstbestand(pad), problemen);
  }

  std::string mededelingenblok(const Ingelogd& in, const std::string& slug, const beheer::Getypt* getypt) {
    const Datum vandaag = datum_van_epoch(nu());
    // Read once, so all the announcement forms on one page are based on the same version.
    const std::string basis = basis_van(slug);
    std::string s = "<h2>Mededelingen</h2>";
    const auto lijst = lees_mededelingen_van(slug);
    bool iets = false;
    for (const auto& m : lijst) {
      // The last day counts: one that ends today is still listed and one that ended yesterday is
      // not. One that has yet to begin is listed too.
      if (std::chrono::sys_days{m.tot} < std::chrono::sys_days{vandaag}) continue;
      iets = true;
      s += "<div class=\"mededeling\"><p>" + html(m.tekst) + "</p><p>van " + datum_tekst(m.van) + " tot en met " +
           datum_tekst(m.tot) + "</p><form method=\"post\" action=\"/beheer/moskee/" + html(slug) +
           "/mededeling-beeindigen\">" + verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) +
           verborgen("id", m.id) + verborgen("basis", basis) + "<button type=\"submit\">Beëindigen</button></form></div>";
    }
    if (!iets) s += "<p>Geen lopende mededelingen.</p>";
    const std::string van = getypt ? waarde_in(*getypt, "van") : datum_tekst(vandaag);
    // Proposes a week: opened on 2026-12-01 the form runs to 2026-12-08.
    const std::string tot =
        getypt ? waarde_in(*getypt, "tot") : datum_tekst(Datum{std::chrono::sys_days{vandaag} + std::chrono::days{7}});
    s += "<form method=\"post\" action=\"/beheer/moskee/" + html(slug) + "/mededeling\">" +
         verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) + verborgen("basis", basis) +
         "<label for=\"mededeling\">Mededeling</label><textarea id=\"mededeling\" name=\"mededeling\" rows=\"3\" "
         "maxlength=\"280\" required>" + html(getypt ? waarde_in(*getypt, "mededeling") : std::string()) +
         "</textarea><label for=\"van\">Van</label><input type=\"date\" id=\"van\" name=\"van\" value=\"" + html(van) +
         "\" required><label for=\"tot\">Tot</label><input type=\"date\" id=\"tot\" name=\"tot\" value=\"" + html(tot) +
         "\" required><br><button type=\"submit\">Plaatsen</button></form>";
    return s;
  }

  Antwoord mededeling_plaatsen(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    std::string tekst(f.waarde("mededeling").value_or(""));
    // An announcement is kept as one line, so breaks and tabs become spaces; a CR LF pair becomes
    // two.
    for (auto& c : tekst)
      if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    beheer::Getypt g = {{"mededeling", tekst},
                        {"van", std::string(f.waarde("van").value_or(""))},
                        {"tot", std::string(f.waarde("tot").value_or(""))}};
    const Datum vandaag = datum_van_epoch(nu());
    Mededeling m;
    // Just a handle with which mededeling_beeindigen() finds this announcement again; the first 16
    // characters of a token do for that.
    m.id = beheer::nieuw_token().substr(0, 16);
    m.tekst = tekst;
    std::string fout = mededeling_fout(tekst);
    // Each test runs only while fout is empty, so the first problem is the one reported. The
    // comparisons below also need this: they use m.van and m.tot, which are filled here.
    if (fout.empty() && (lees_datum(waarde_in(g, "van"), m.van) != DatumFout::geen ||
                         lees_datum(waarde_in(g, "tot"), m.tot) != DatumFout::geen))
      fout = "\"Van\" en \"Tot\" moeten een datum zijn";
    // The same day for both is fine and gives an announcement of one day.
    if (fout.empty() && std::chrono::sys_days{m.tot} < std::chrono::sys_days{m.van}) fout = "\"Tot\" ligt voor \"Van\"";
    if (fout.empty() && std::chrono::sys_days{m.tot} < std::chrono::sys_days{vandaag}) fout = "\"Tot\" ligt in het verleden";
    if (!fout.empty())
      return moskeepagina(in, slug, "<p class=\"waarschuwing\">Niet geplaatst: " + html(fout) + ".</p>", nullptr, 422, &g);
    // Ended ones leave the file (the history keeps them).
    std::vector<Mededeling> lijst;
    // The file is rewritten as a whole: those still running or yet to begin, then the new one.
    for (auto& a : lees_mededelingen_van(slug))
      if (std::chrono::sys_days{a.tot} >= std::chrono::sys_days{vandaag}) lijst.push_back(std::move(a));
    lijst.push_back(m);
    const std::string bericht = "Mededeling geplaatst (" + datum_tekst(m.van) + " t/m " + datum_tekst(m.tot) + ")";
    const std::string basis(f.waarde("basis").value_or(""));
    // The empty email is filled in by the archive. basis is the version the form was made from;
    // when another version or a hand edit came in since, this is refused and nothing is written.
    const auto u = archief.publiceer(slug, {{MEDEDELINGEN_BESTAND, mededelingen_tekst(lijst)}},
                                     {in.account->naam, ""}, bericht, basis);
    if (!u.gelukt) {
      const auto oordeel = beheer::beoordeel_opslag(
          basis, beheer::Versie{u.versie.id, u.versie.auteur, u.versie.tijd, verschuiving_van(u.versie.tijd)}, g);
      // The page is built anew, so its forms carry the current version as basis; sending the
      // returned text again then goes through unless yet another version came in.
      return moskeepagina(in, slug, "<p class=\"waarschuwing\">" + html(oordeel.melding) +
                                        ". Uw mededeling staat nog in het formulier; plaats haar opnieuw.</p>",
                          nullptr, 409, &oordeel.getypt);
    }
    log("mededeling van " + slug + " geplaatst door " + in.account->naam);
    return moskeepagina(in, slug, "<p class=\"melding\">Geplaatst.</p>");
  }

  Antwoord mededeling_beeindigen(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    const std::string id(f.waarde("id").value_or(""));
    auto lijst = lees_mededelingen_van(slug);
    const auto voor = lijst.size();
    std::erase_if(lijst, [&](const Mededeling& m) { return m.id == id; });
    // Without a match no version is made. This happens when someone else ended it first, or when
    // the button was pressed twice.
    if (lijst.size() == voor) return moskeepagina(in, slug, "<p class=\"waarschuwing\">Deze mededeling bestaat niet meer.</p>");
    // The list was read from the folder as it is now, while basis is from the page. If the two
    // belong to different versions the archive refuses, so an announcement added in between is not
    // lost.
    const auto u = archief.publiceer(slug, {{MEDEDELINGEN_BESTAND, mededelingen_tekst(lijst)}},
                                     {in.account->naam, ""}, "Mededeling beëindigd",
                                     std::string(f.waarde("basis").value_or("")));
    if (!u.gelukt)
      return moskeepagina(in, slug, "<p class=\"waarschuwing\">" + html(intussen(u.versie)) + ". Er is niets beëindigd.</p>",
                          nullptr, 409);
    log("mededeling van " + slug + " beëindigd door " + in.account->naam);
    return moskeepagina(in, slug, "<p class=\"melding\">Beëindigd.</p>");
  }

  // ---- the details (moskee.json) ---------------------------------------------
  static constexpr const char* GEBEDEN[5] = {"fajr", "dhuhr", "asr", "maghrib", "isha"};
  // The hall screen's dark minutes: their keys under "gebed_min" and their names on the form.
  struct SchermGebed {
    const char* sleutel;
    const char* naam;
  };
  // The five daily prayers plus the Friday prayer and Eid. The keys go into moskee.json and, after
  // "gebed_min_", into the field names, so changing one breaks both.
  static constexpr SchermGebed SCHERM_GEBEDEN[7] = {{"fajr", "Fajr"},       {"dhuhr", "Dhuhr"},
                                                   {"asr", "Asr"},         {"maghrib", "Maghrib"},
                                                   {"isha", "Isha"},       {"jumua", "vrijdaggebed"},
                                                   {"eid", "Eid"}};
  static constexpr const char* LABEL_HIJRI = "Hijri-correctie (dagen)";
  static constexpr const char* LABEL_STIL_MIN = "Stiltetekst (minuten)";
  static std::string label_donker(const SchermGebed& s) {
    return std::string("Donker bij ") + s.naam + " (minuten)";
  }
  // The Eids on the form: those of moskee.json and an empty one, at least
  // three; at most ten, so that the form stays within its field limit (25
  // fields besides them, 64 at most): those past the tenth are kept as they are.
  static constexpr int MIN_EID_VAKKEN = 3;
  static constexpr int MAX_EID_VAKKEN = 10;
  static constexpr const char* EID_LEDEN[3] = {"naam", "datum", "tijden"};
  // Counts from 1: eid_veld(2, "datum") is "eid2_datum", which belongs to index 1 of the array in
  // moskee.json.
  static std::string eid_veld(int i, const char* lid) { return "eid" + std::to_string(i) + "_" + lid; }

  // A missing or unreadable moskee.json gives an empty object, so the form opens with blank
  // fields. controleer() is stricter and stops on it.
  Json lees_details(const std::string& slug) {
    try {
      Json j = Json::parse(lees_tekstbestand(inst.map / slug / "moskee.json"));
      if (j.is_object()) return j;
    } catch (const std::exception&) {
    }
    return Json::object();
  }

  // Numbers come back as JSON writes them, so lat 51.5555 is shown as "51.5555". A member of
  // another type, such as an array, counts as empty.
  static std::string tekst_van(const Json& j, const char* lid) {
    auto it = j.find(lid);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return it->dump();
    return {};
  }

  // The member that is an object, else an empty one.
  static Json object_van(const Json& j, const char* lid) {
    // A copy: whoever changes it must put it back in its parent, as gegevens() does.
    auto it = j.find(lid);
    return it != j.end() && it->is_object() ? *it : Json::object();
  }

  // An Eid's times as one text: "08:00, 09:30".
  static std::string tijden_van(const Json& eid) {
    auto it = eid.find("tijden");
    if (it == eid.end()) return {};
    // A value that is not a list is shown as it stands, so the operator can see and correct it.
    if (!it->is_array()) return it->is_string() ? it->get<std::string>() : it->dump();
    std::string uit;
    for (const auto& t : *it) uit += (uit.empty() ? "" : ", ") + (t.is_string() ? t.get<std::string>() : t.dump());
    return uit;
  }

  // The times of "08:00 09:30", "08:00, 09:30" or "08:00 en 09:30", as typed.
  static std::vector<std::string> tijden_lijst(std::string tekst) {
    for (auto& c : tekst)
      if (c == ',' || c == ';' || c == '\t') c = ' ';
    std::vector<std::string> uit;
    std::istringstream woorden(tekst);
    // Reading by word skips runs of spaces, so "08:00, 09:30" gives two items. Nothing is checked
    // here; lees_moskeeen() judges the times in the trial run of gegevens().
    for (std::string w; woorden >> w;)
      if (w != "en" && w != "En" && w != "EN") uit.push_back(w);
    return uit;
  }

  // A whole number as typed: digits with a '+' or '-' before them or not.
  static std::optional<std::int64_t> geheel_getal(std::string_view t) {
    // from_chars accepts '-' but not '+', so a plus is taken off first. The test of t[1] keeps
    // "+-5" from passing as -5.
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    std::int64_t n = 0;
    const auto [eind, fout] = std::from_chars(t.data(), t.data() + t.size(), n);
    // All of the text must be used: "5x" stops early and is refused, as are an empty text and a
    // number that does not fit in 64 bits.
    if (fout != std::errc{} || eind != t.data() + t.size()) return std::nullopt;
    return n;
  }

  static void zet_of_wis(Json& j, const char* lid, const std::string& waarde) {
    // An empty field means no key at all, not a key with an empty string.
    if (waarde.empty()) j.erase(lid);
    else j[lid] = waarde;
  }

  // A whole number into `lid`, gone when empty; a problem named by the field's label otherwise.
  static void zet_getal(Json& j, const char* lid, const std::string& waarde, std::string_view label,
                        std::vector<std::string>& problemen) {
    // On a problem j keeps its old value. That does no harm, since gegevens() writes nothing once
    // problemen has an entry.
    if (waarde.empty()) j.erase(lid);
    else if (const auto n = geheel_getal(waarde)) j[lid] = *n;
    else problemen.push_back("\"" + std::string(label) + "\" is geen geheel getal");
  }

  // Tells a field that is there but empty from one that is absent, which waarde_in() cannot.
  static bool heeft(const beheer::Getypt& g, std::string_view naam) {
    return std::any_of(g.begin(), g.end(), [&](const auto& v) { return v.first == naam; });
  }

  static int eid_vakken(const beheer::Getypt& g) {
    // Counts upwards from eid1_naam and stops at the first number missing. The boxes must
    // therefore be numbered without gaps, and gegevens() fills gaps before it counts.
    int n = 0;
    while (heeft(g, eid_veld(n + 1, "naam"))) ++n;
    return n;
  }

  // The form's fields as moskee.json holds them now.
  beheer::Getypt getypt_van(const Json& d) {
    // Also decides what gegevens() accepts: that handler only overwrites fields named in this
    // list, so a new input on the form needs an entry here as well.
    beheer::Getypt g = {{"naam", tekst_van(d, "name")}, {"stad", tekst_van(d, "city")},
                        {"lat", tekst_van(d, "lat")}, {"lng", tekst_van(d, "lng")}};
    std::vector<std::string> jumua;
    if (auto it = d.find("jumua"); it != d.end()) {
      // moskee.json may hold one time as a plain string or several as an array; gegevens() writes
      // the same two shapes.
      if (it->is_string()) jumua.push_back(it->get<std::string>());
      else if (it->is_array())
        for (const auto& t : *it)
          if (t.is_string()) jumua.push_back(t.get<std::string>());
    }
    for (int i = 0; i < 3; ++i)
      g.emplace_back("jumua" + std::to_string(i + 1), i < static_cast<int>(jumua.size()) ? jumua[static_cast<std::size_t>(i)] : "");
    const Json iq = object_van(d, "iqamah");
    for (const char* g5 : GEBEDEN) g.emplace_back(std::string("iqamah_") + g5, tekst_van(iq, g5));
    g.emplace_back("imsak", tekst_van(d, "imsak"));
    g.emplace_back("hijri_correctie", tekst_van(d, "hijri_correctie"));
    const auto eids = d.find("eid");
    const std::size_t n = eids != d.end() && eids->is_array() ? eids->size() : 0;
    // One spare box after the last Eid and at least three in all: 0 or 2 Eids give 3 boxes, 3 give
    // 4. There is no upper limit here; gegevensformulier() draws the first ten.
    for (std::size_t i = 0; i < std::max<std::size_t>(MIN_EID_VAKKEN, n + 1); ++i) {
      // An entry that is not an object gets an empty box, so that box numbers and array positions
      // stay in step.
      const Json e = i < n && (*eids)[i].is_object() ? (*eids)[i] : Json::object();
      const int vak = static_cast<int>(i) + 1;
      g.emplace_back(eid_veld(vak, "naam"), tekst_van(e, "naam"));
      g.emplace_back(eid_veld(vak, "datum"), tekst_van(e, "datum"));
      g.emplace_back(eid_veld(vak, "tijden"), tijden_van(e));
    }
    const Json zaal = object_van(d, "scherm");
    g.emplace_back("stil", tekst_van(zaal, "stil"));
    g.emplace_back("stil_min", tekst_van(zaal, "stil_min"));
    const Json gebed_min = object_van(zaal, "gebed_min");
    for (const auto& s : SCHERM_GEBEDEN)
      g.emplace_back(std::string("gebed_min_") + s.sleutel, tekst_van(gebed_min, s.sleutel));
    return g;
  }

  static std::string waarde_in(const beheer::Getypt& g, std::string_view naam) {
    // The first entry with the name counts; an absent field and an empty one both give an empty
    // string.
    for (const auto& [n, w] : g)
      if (n == naam) return w;
    return {};
  }

  std::string gegevensformulier(const Ingelogd& in, const std::string& slug, const beheer::Getypt& g) {
    // Escapes the name, the label and the value. extra goes in as it is, so it must be ready
    // markup: here literals, numbers or text already passed through html().
    auto veld = [&](const std::string& naam, const std::string& label, const std::string& extra = {},
                    const char* soort = "text") {
      return "<label for=\"" + html(naam) + "\">" + html(label) + "</label><input type=\"" + soort + "\" id=\"" +
             html(naam) + "\" name=\"" + html(naam) + "\" value=\"" + html(waarde_in(g, naam)) + "\"" + extra + ">";
    };
    // The basis travels with the form, so that the save is compared with the version the operator
    // was looking at.
    std::string s = "<h2>Gegevens</h2><form method=\"post\" action=\"/beheer/moskee/" + html(slug) + "/gegevens\">" +
                    verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) + verborgen("basis", basis_van(slug));
    s += veld("naam", "Naam", " required maxlength=\"200\"");
    s += veld("stad", "Plaats", " maxlength=\"200\"");
    s += veld("lat", "Breedtegraad", " inputmode=\"decimal\" placeholder=\"51.5555\"");
    s += veld("lng", "Lengtegraad", " inputmode=\"decimal\" placeholder=\"5.0913\"");
    s += veld("jumua1", "Vrijdaggebed", " placeholder=\"13:30\"");
    s += veld("jumua2", "Tweede vrijdaggebed", " placeholder=\"14:30\"");
    s += veld("jumua3", "Derde vrijdaggebed");
    s += "<p>Gezamenlijk gebed: minuten na het begin (+15) of een vaste tijd (13:45); leeg: zoals in het rooster.</p>";
    const char* namen[5] = {"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};
    for (int i = 0; i < 5; ++i)
      s += veld(std::string("iqamah_") + GEBEDEN[i], std::string("Iqamah ") + namen[i], " placeholder=\"+15\"");

    s += "<fieldset><legend>Ramadan</legend><p>Imsak voor een rooster zonder Imsak-kolom: minuten voor Fajr (-10). "
         "De Hijri-correctie verschuift de Hijri-datum met -2 tot 2 dagen, zoals de moskee de maand aankondigt. "
         "Leeg: geen.</p>";
    s += veld("imsak", "Imsak (minuten voor Fajr)", " placeholder=\"-10\"");
    s += veld("hijri_correctie", LABEL_HIJRI, " placeholder=\"0\"");
    s += "</fieldset>";

    s += "<fieldset><legend>Eid</legend><p>Per Eid de naam, de datum en de tijden van de gebeden "
         "(08:00 09:30 of 08:00, 09:30); een Eid zonder iets ingevuld vervalt.</p>";
    const int vakken = eid_vakken(g);
    // The spare empty box is drawn too, as long as it falls within the first ten.
    for (int i = 1; i <= std::min(vakken, MAX_EID_VAKKEN); ++i) {
      const std::string nr = std::to_string(i);
      s += veld(eid_veld(i, "naam"), "Naam Eid " + nr, " maxlength=\"200\" placeholder=\"Eid al-Fitr\"");
      s += veld(eid_veld(i, "datum"), "Datum Eid " + nr, {}, "date");
      s += veld(eid_veld(i, "tijden"), "Tijden Eid " + nr, " placeholder=\"08:00, 09:30\"");
    }
    bool verborgen_eid = false;
    // Looks for content past the tenth box. Ten Eids give 11 boxes of which the last is the empty
    // spare, so there is no remark; with eleven Eids box 11 is filled and the remark appears.
    for (int i = MAX_EID_VAKKEN + 1; i <= vakken; ++i)
      for (const char* lid : EID_LEDEN) verborgen_eid = verborgen_eid || !waarde_in(g, eid_veld(i, lid)).empty();
    if (verborgen_eid)
      s += "<p>moskee.json noemt meer Eids dan hier staan; die blijven zoals ze zijn.</p>";
    s += "</fieldset>";

    // A default Zaal supplies the grey example values, so the form follows the defaults of the
    // screen without a copy of them here.
    const scherm::Zaal standaard;
    s += "<fieldset><legend>Scherm in de gebedsruimte</legend><p>De tekst die om stilte vraagt als het gezamenlijk "
         "gebed begint en hoeveel minuten hij staat; daarna per gebed hoeveel minuten het scherm donker blijft. "
         "Leeg: wat grijs in het veld staat.</p>";
    s += veld("stil", "Stiltetekst", " maxlength=\"200\" placeholder=\"" + html(standaard.stil) + "\"");
    s += veld("stil_min", LABEL_STIL_MIN,
              " inputmode=\"numeric\" placeholder=\"" + std::to_string(standaard.stil_min) + "\"");
    for (const auto& sg : SCHERM_GEBEDEN) {
      // A prayer without a default gets no placeholder.
      const auto it = standaard.gebed_min.find(sg.sleutel);
      s += veld(std::string("gebed_min_") + sg.sleutel, label_donker(sg),
                " inputmode=\"numeric\"" + (it == standaard.gebed_min.end()
                                                   ? std::string()
                                                   : " placeholder=\"" + std::to_string(it->second) + "\""));
    }
    s += "</fieldset>";
    s += "<br><button type=\"submit\">Opslaan</button></form>";
    return s;
  }

  // Saves the details form. Lays the sent fields over those of moskee.json, builds the new JSON
  // from the old, tries it out with the reader in a temporary folder and publishes it; a problem
  // on the way returns the form as it was typed.
  Antwoord gegevens(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    const Json oud = lees_details(slug);
    // What was typed; a field the request does not carry (a page of an older
    // form) leaves its key as moskee.json has it.
    beheer::Getypt g = getypt_van(oud);
    auto bijgesneden = [](std::string_view t) {
      // Trims both ends: "  Tilburg " has a = 2 and its last letter at 8, so 8 - 2 + 1 = 7
      // characters are kept. A text of nothing but white space gives an empty string.
      const auto a = t.find_first_not_of(" \t\r\n");
      if (a == std::string_view::npos) return std::string();
      return std::string(t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1));
    };
    // Whether the request carries at least one of the three fields of this box. A browser also
    // sends empty text fields, so false means the box was not on the page.
    auto gestuurd = [&](int vak) {
      return std::any_of(std::begin(EID_LEDEN), std::end(EID_LEDEN),
                         [&](const char* lid) { return f.vind(eid_veld(vak, lid)) != nullptr; });
    };
    // The sent form can have more boxes than the file now calls for. With 3 boxes known and box 5
    // sent, boxes 4 and 5 are added empty, so that the loop below fills them and eid_vakken()
    // counts on to 5.
    for (int vak = eid_vakken(g) + 1; vak <= MAX_EID_VAKKEN; ++vak) {
      if (!gestuurd(vak)) continue;
      for (int i = eid_vakken(g) + 1; i <= vak; ++i)
        for (const char* lid : EID_LEDEN) g.emplace_back(eid_veld(i, lid), "");
    }
    // Fields of the request that g does not name are ignored.
    for (auto& [n, w] : g)
      if (const auto v = f.waarde(n)) w = bijgesneden(*v);

    std::vector<std::string> problemen;
    // Starts from the old record, so keys the form does not know survive the save.
    Json d = oud;
    if (waarde_in(g, "naam").empty()) problemen.push_back("de naam is leeg");
    d["name"] = waarde_in(g, "naam");
    zet_of_wis(d, "city", waarde_in(g, "stad"));
    for (const char* lid : {"lat", "lng"}) {
      const std::string w = waarde_in(g, lid);
      if (w.empty()) {
        d.erase(lid);
        continue;
      }
      char* eind = nullptr;
      // strtod stops at the first character it cannot use, so anything left over is refused. It
      // would also take hexadecimal numbers, "nan" and "inf"; the search for x and n keeps those
      // out.
      const double v = std::strtod(w.c_str(), &eind);
      if (eind != w.c_str() + w.size() || w.find_first_of("xXnN") != std::string::npos)
        problemen.push_back(std::string(lid == std::string_view("lat") ? "breedtegraad" : "lengtegraad") + " is geen getal");
      else d[lid] = v;
    }
    std::vector<std::string> jumua;
    // Empty fields are skipped, so the rest moves up: 13:30, empty, 15:00 becomes the list 13:30,
    // 15:00. A single time is written as a plain string.
    for (const char* n : {"jumua1", "jumua2", "jumua3"})
      if (auto w = waarde_in(g, n); !w.empty()) jumua.push_back(w);
    if (jumua.empty()) d.erase("jumua");
    else if (jumua.size() == 1) d["jumua"] = jumua.front();
    else d["jumua"] = jumua;
    // Works on a copy of the old object, so other keys in it stay; when nothing is left the whole
    // member goes.
    Json iq = object_van(d, "iqamah");
    for (const char* g5 : GEBEDEN) zet_of_wis(iq, g5, waarde_in(g, std::string("iqamah_") + g5));
    if (iq.empty()) d.erase("iqamah");
    else d["iqamah"] = iq;

    zet_of_wis(d, "imsak", waarde_in(g, "imsak"));
    // 0 is no correction: no key, unless moskee.json holds a 0 already.
    const auto oude_correctie = oud.find("hijri_correctie");
    // Keeps a 0 that was already in the file, so that saving an untouched form does not show up as
    // a change of this key.
    const bool had_nul = oude_correctie != oud.end() && oude_correctie->is_number_integer() && *oude_correctie == 0;
    const std::string correctie = waarde_in(g, "hijri_correctie");
    // "0" and "+0" both count as no correction. An empty field goes to zet_getal(), which removes
    // the key.
    if (const auto n = geheel_getal(correctie); n && *n == 0 && !had_nul) d.erase("hijri_correctie");
    else zet_getal(d, "hijri_correctie", correctie, LABEL_HIJRI, problemen);

    // The Eids in the form's order; one not on the form stays as it is, one left empty goes.
    const auto oude_eids = oud.find("eid");
    const std::size_t n_oud = oude_eids != oud.end() && oude_eids->is_array() ? oude_eids->size() : 0;
    Json eids = Json::array();
    for (int vak = 1; vak <= eid_vakken(g); ++vak) {
      const auto i = static_cast<std::size_t>(vak - 1);
      // Box and array entry belong together by position. That holds because a form based on an
      // older version is refused by publiceer() below, before the mix could be written.
      const Json* oude = i < n_oud ? &(*oude_eids)[i] : nullptr;
      if (!gestuurd(vak) || vak > MAX_EID_VAKKEN) {
        if (oude) eids.push_back(*oude);
        continue;
      }
      const std::string naam = waarde_in(g, eid_veld(vak, "naam")), datum = waarde_in(g, eid_veld(vak, "datum"));
      const auto tijden = tijden_lijst(waarde_in(g, eid_veld(vak, "tijden")));
      // Not copied to the new list, which is how an Eid is removed.
      if (naam.empty() && datum.empty() && tijden.empty()) continue;
      // The old entry is the base, so members the form does not show are kept.
      Json e = oude && oude->is_object() ? *oude : Json::object();
      zet_of_wis(e, "naam", naam);
      zet_of_wis(e, "datum", datum);
      if (tijden.empty()) e.erase("tijden");
      else e["tijden"] = tijden;
      eids.push_back(std::move(e));
    }
    if (eids.empty()) d.erase("eid");
    else d["eid"] = eids;

    Json zaal = object_van(oud, "scherm");
    zet_of_wis(zaal, "stil", waarde_in(g, "stil"));
    zet_getal(zaal, "stil_min", waarde_in(g, "stil_min"), LABEL_STIL_MIN, problemen);
    // Nested one level deeper: gebed_min goes back into zaal and zaal into d, and each is dropped
    // when it ends up empty.
    Json gebed_min = object_van(zaal, "gebed_min");
    for (const auto& s : SCHERM_GEBEDEN)
      zet_getal(gebed_min, s.sleutel, waarde_in(g, std::string("gebed_min_") + s.sleutel), label_donker(s), problemen);
    if (gebed_min.empty()) zaal.erase("gebed_min");
    else zaal["gebed_min"] = gebed_min;
    if (zaal.empty()) d.erase("scherm");
    else d["scherm"] = zaal;
    const std::string tekst = d.dump(2) + "\n";

    // The reader must take the new details with the mosque's tables.
    if (problemen.empty()) {
      const fs::path basis = inst.tijdelijk.empty() ? fs::temp_directory_path() : inst.tijdelijk;
      // A trial folder holding one mosque: copies of its tables and the new moskee.json. What
      // lees_moskeeen() reports about it blocks the save, so the reader and this form cannot
      // disagree on what is valid. The folder goes away at the end of this block.
      TijdelijkeMap t(basis);
      fs::create_directory(t.pad / slug);
      std::error_code ec;
      // Only the tables are copied, so other files of the mosque have no say in this check.
      for (const auto& e : fs::directory_iterator(inst.map / slug, ec))
        if (is_csv_naam(e.path().filename().string()))
          schrijf(t.pad / slug / e.path().filename(), lees_tekstbestand(e.path()));
      schrijf(t.pad / slug / "moskee.json", tekst);
      const MoskeeSet set = lees_moskeeen({t.pad});
      for (const auto& p : set.problemen) problemen.push_back(p.reden);
    }
    if (!problemen.empty()) {
      std::string m = "<p class=\"waarschuwing\">Niet opgeslagen:</p><ul class=\"fout\">";
      for (const auto& p : problemen) m += "<li>" + html(p) + "</li>";
      m += "</ul>";
      // g holds the trimmed values as they were sent, wrong ones included, so the operator can
      // correct them in place.
      return moskeepagina(in, slug, m, &g, 422);
    }
    std::vector<std::string> gewijzigd;
    // Has to name each top-level key this handler can change; one left out would be saved without
    // a mention in the history.
    for (const char* lid :
         {"name", "city", "lat", "lng", "jumua", "iqamah", "imsak", "hijri_correctie", "eid", "scherm"}) {
      const bool a = oud.contains(lid), b = d.contains(lid);
      // Differs in presence (added or removed) or, when both have it, in value. A new city and a
      // new Eid give the message "Gegevens: city, eid".
      if (a != b || (a && oud[lid] != d[lid])) gewijzigd.push_back(lid);
    }
    std::string bericht = "Gegevens";
    for (std::size_t i = 0; i < gewijzigd.size(); ++i) bericht += (i ? ", " : ": ") + gewijzigd[i];
    // The file can still differ in layout, for instance after a hand edit with other indentation,
    // and then a version with this message is made. When the bytes are equal the archive makes
    // none.
    if (gewijzigd.empty()) bericht += ": niets gewijzigd";
    const auto u = archief.publiceer(slug, {{"moskee.json", tekst}}, {in.account->naam, ""}, bericht,
                                     std::string(f.waarde("basis").value_or("")));
    if (!u.gelukt) {
      // Turns the current version into a message for the operator and hands back the typed values
      // for the form.
      const auto oordeel = beheer::beoordeel_opslag(
          std::string(f.waarde("basis").value_or("")),
          beheer::Versie{u.versie.id, u.versie.auteur, u.versie.tijd, verschuiving_van(u.versie.tijd)}, g);
      return moskeepagina(in, slug,
                          "<p class=\"waarschuwing\">" + html(oordeel.melding) +
                              ". Uw gegevens staan nog in het formulier; kijk ze na en sla opnieuw op.</p>",
                          &oordeel.getypt, 409);
    }
    log("gegevens van " + slug + " opgeslagen door " + in.account->naam);
    return moskeepagina(in, slug, "<p class=\"melding\">Opgeslagen. " + html(bericht) + "</p>");
  }

  // ---- the timetable ---------------------------------------------------------
  struct Controle {
    // Empty means the other three members are filled; controleren() looks at this first.
    std::vector<std::string> problemen;
    std::string csv;      // the table as it will be written
    std::string html;     // preview and changes
    std::string bericht;  // the version's message
  };

  // Checks an upload without touching the mosque folder. The file becomes CSV text, is read in two
  // temporary folders (with and without the mosque's own rules), rewritten in the standard form
  // and compared day by day with the current table. It returns at the first stage that finds
  // problems.
  Controle controleer(const std::string& slug, const beheer::Veld& bestand) {
    Controle c;
    std::string tekst;
    const std::string_view b = bestand.waarde;
    std::string naam = bestand.bestandsnaam;
    for (auto& ch : naam) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    auto eindigt = [&](std::string_view s) { return naam.size() >= s.size() && naam.ends_with(s); };
    // Recognised by its first bytes or by its extension, so a workbook with another name still
    // goes to lees_xlsx(), and the operator gets the reason that reader gives instead of
    // complaints about odd CSV lines.
    if (b.starts_with("PK\x03\x04") || b.starts_with("\xD0\xCF\x11\xE0") || eindigt(".xlsx") || eindigt(".xls")) {
      Blad blad;
      if (std::string reden = lees_xlsx(b, blad); !reden.empty()) {
        c.problemen.push_back(reden);
        return c;
      }
      tekst = als_csv(blad);
    } else {
      tekst = std::string(b);
    }
    // Separators alone count as empty too: a sheet of blank cells turned into CSV would otherwise
    // look like a table.
    if (tekst.find_first_not_of(" \t\r\n,;") == std::string::npos) {
      c.problemen.push_back("het bestand is leeg");
      return c;
    }

    const fs::path json_pad = inst.map / slug / "moskee.json";
    std::string json_tekst = lees_tekstbestand(json_pad);
    Json details = Json::object();
    try {
      // A missing file also ends here, because its empty text is not JSON. Going on without the
      // mosque's rules would show times that do not match what is published.
      details = Json::parse(json_tekst);
    } catch (const std::exception&) {
      c.problemen.push_back("moskee.json is niet te lezen; vraag de beheerder van de dienst");
      return c;
    }
    if (!details.is_object()) details = Json::object();
    Json eigen = details;  // without the mosque's congregation and Imsak rules: the table's own cells
    eigen.erase("iqamah");
    eigen.erase("imsak");

    const fs::path basis = inst.tijdelijk.empty() ? fs::temp_directory_path() : inst.tijdelijk;
    // met holds the mosque's full details and gives the times visitors will see, used for the
    // preview and the comparison. zonder leaves out the two rules and gives the rows to write:
    // taken from met, a congregation time worked out by a rule such as +15 would end up in the
    // table as if it had been typed there.
    TijdelijkeMap met(basis), zonder(basis);
    for (auto* m : {&met, &zonder}) {
      fs::create_directory(m->pad / slug);
      // The uploaded name plays no part after this; publiceren() writes under the same fixed name.
      schrijf(m->pad / slug / "rooster.csv", tekst);
    }
    schrijf(met.pad / slug / "moskee.json", json_tekst);
    schrijf(zonder.pad / slug / "moskee.json", eigen.dump());
    const MoskeeSet nieuw = lees_moskeeen({met.pad});
    for (const auto& p : nieuw.problemen) {
      const std::string bestandsnaam = p.pad.filename().string();
      if (bestandsnaam == "moskee.json") c.problemen.push_back("moskee.json: " + p.reden);
      else if (p.regel > 0) c.problemen.push_back("regel " + std::to_string(p.regel) + ": " + p.reden);
      else c.problemen.push_back(p.reden);
    }
    const Moskee* m = nieuw.vind(slug);
    // A mosque that is absent without a reported problem is refused as well, so m is not null
    // below.
    if (!c.problemen.empty() || !m) {
      if (c.problemen.empty()) c.problemen.push_back("het rooster is niet te lezen");
      return c;
    }
    const MoskeeSet eigen_set = lees_moskeeen({zonder.pad});
    const Moskee* eigen_m = eigen_set.vind(slug);
    if (!eigen_m) {
      c.problemen.push_back("het rooster is niet te lezen");
      return c;
    }
    std::vector<DagTijden> eigen_rijen;
    // dagen_van() is ordered, so the rows come out by date whatever their order in the upload.
    for (auto& [dag, rij] : dagen_van(eigen_m)) eigen_rijen.push_back(rij);
    try {
      c.csv = rooster_csv(eigen_rijen, details);
    } catch (const std::exception& e) {
      c.problemen.push_back(std::string("het rooster is niet als CSV te schrijven: ") + e.what());
      return c;
    }

    // Against the current table.
    const MoskeeSet huidig_set = lees_moskeeen({inst.map});
    const auto oud = dagen_van(huidig_set.vind(slug));
    const auto nieuwe = dagen_van(m);
    std::vector<std::int32_t> anders;
    for (const auto& [dag, rij] : nieuwe) {
      auto it = oud.find(dag);
      // A day that is new in the table counts as changed, as does one with other times. For a
      // mosque without a table that means every day.
      if (it == oud.end() || !zelfde_dag(it->second, rij)) anders.push_back(dag);
    }
    std::vector<std::int32_t> weg;
    // Days that are in the current table but not in the new one.
    for (const auto& [dag, rij] : oud)
      if (!nieuwe.count(dag)) weg.push_back(dag);

    // Written now and kept in Klaar, so the history later shows the same counts and days as the
    // check did.
    c.bericht = "Rooster: " + std::to_string(nieuwe.size()) + " dagen, " + dag_tekst(nieuwe.begin()->first) +
                " t/m " + dag_tekst(nieuwe.rbegin()->first);
    if (anders.empty() && weg.empty()) c.bericht += "; geen tijden gewijzigd";
    // At most 12 runs in the message; the page below shows up to 40.
    if (!anders.empty()) c.bericht += "; gewijzigd: " + reeksen(anders);
    if (!weg.empty()) c.bericht += "; vervallen: " + reeksen(weg);

    // The month to show: of the first changed day, else today's, else the first.
    const std::int32_t vandaag = static_cast<std::int32_t>(std::chrono::sys_days{datum_van_epoch(nu())}.time_since_epoch().count());
    std::int32_t toon = nieuwe.begin()->first;
    if (!anders.empty()) toon = anders.front();
    else if (nieuwe.count(vandaag)) toon = vandaag;
    const Datum toon_d{std::chrono::sys_days{std::chrono::days{toon}}};
    const std::chrono::year_month maand{toon_d.year(), toon_d.month()};

    std::string& h = c.html;
    h += "<p class=\"melding\">Geen problemen gevonden. " + html(std::to_string(nieuwe.size())) +
         " dagen, van " + dag_tekst(nieuwe.begin()->first) + " tot en met " + dag_tekst(nieuwe.rbegin()->first) +
         ".</p>";
    h += "<h2>Gewijzigde dagen</h2>";
    if (anders.empty() && weg.empty()) h += "<p>Geen dag krijgt andere tijden.</p>";
    else {
      if (!anders.empty())
        h += "<p>" + std::to_string(anders.size()) + " dagen krijgen andere tijden: " + html(reeksen(anders, 40)) + "</p>";
      if (!weg.empty())
        h += "<p>" + std::to_string(weg.size()) + " dagen staan niet meer in het rooster: " + html(reeksen(weg, 40)) + "</p>";
    }
    char kop[32];
    // Year and month with leading zeros, such as 2026-12.
    std::snprintf(kop, sizeof kop, "%04d-%02u", static_cast<int>(maand.year()), static_cast<unsigned>(maand.month()));
    h += "<h2>Maand " + std::string(kop) + "</h2><div class=\"tabel\"><table><thead><tr><th>Datum</th>";
    for (const char* t : TIJD_NAMEN) h += "<th>" + std::string(t) + "</th>";
    h += "</tr></thead><tbody>";
    const std::chrono::sys_days eerste{maand / std::chrono::day{1}};
    const std::chrono::sys_days laatste{maand / std::chrono::last};
    for (auto d = eerste; d <= laatste; d += std::chrono::days{1}) {
      const auto dag = static_cast<std::int32_t>(d.time_since_epoch().count());
      auto it = nieuwe.find(dag);
      // Days the table does not have are left out of the month instead of shown as empty rows.
      if (it == nieuwe.end()) continue;
      // Needs anders in ascending order, which it has because it was filled from an ordered map.
      const bool veranderd = std::binary_search(anders.begin(), anders.end(), dag);
      h += veranderd ? "<tr class=\"anders\">" : "<tr>";
      h += "<td>" + dag_tekst(dag) + (veranderd ? " *" : "") + "</td>";
      for (int t = 0; t < 6; ++t) {
        std::string cel = tijd_of_leeg(it->second.begin[static_cast<std::size_t>(t)]);
        // A congregation time follows in brackets, as in "13:05 (13:20)"; negative means there is
        // none.
        if (int iq = it->second.iqamah[static_cast<std::size_t>(t)]; iq >= 0) cel += " (" + tijd_of_leeg(iq) + ")";
        h += "<td>" + html(cel) + "</td>";
      }
      h += "</tr>";
    }
    h += "</tbody></table></div><p>* gewijzigd; tussen haakjes de tijd van het gezamenlijk gebed.</p>";
    return c;
  }

  // Empty for a mosque without versions, which publiceer() accepts as the basis of its first one.
  std::string basis_van(const std::string& slug) {
    auto v = archief.laatste(slug);
    return v ? v->id : std::string();
  }

  Antwoord controleren(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    const beheer::Veld* bestand = f.vind("rooster");
    std::string s;
    Controle c;
    // Hand edits made before the check are the version it is compared with and based on.
    archief.leg_handwerk_vast();
    // The field must be a real file part with content; a text field with the same name does not
    // count.
    if (!bestand || !bestand->bestand || bestand->waarde.empty()) c.problemen.push_back("geen bestand gekozen");
    else c = controleer(slug, *bestand);
    if (!c.problemen.empty()) {
      s += "<p class=\"waarschuwing\">Het rooster is niet gepubliceerd. Verbeter deze problemen en kies het bestand "
           "opnieuw:</p><ul class=\"fout\">";
      for (const auto& p : c.problemen) s += "<li>" + html(p) + "</li>";
      s += "</ul>";
      s += uploadformulier(in, slug) + koppelingen(slug);
      return html_antwoord(422, pagina(moskee_naam(slug) + ": rooster gecontroleerd", in.account->naam,
                                       in.sessie->formtoken, s));
    }
    // The key in klaar and the only thing the page gets of the table: the operator sends back this
    // token, not the rows, so what is published is exactly what was checked.
    const std::string id = beheer::nieuw_token();
    {
      std::lock_guard<std::mutex> hold(klaar_mutex);
      const std::int64_t t = nu();
      // A check made at second 1000 is valid up to and including 2800 and is cleared from 2801;
      // publiceren() uses the same limit.
      std::erase_if(klaar, [&](const auto& e) { return e.second.tijd + KLAAR_DUUR < t; });
      // Starts with the new table, so the loop below makes room for it as well.
      std::size_t bytes = c.csv.size();
      for (const auto& [sleutel, k] : klaar) bytes += k.csv.size();
      // Drops the oldest first. At 200 waiting entries one goes, leaving 199 and then 200 with the
      // new one. The test for an empty map ends the loop even when the new table alone is over the
      // limit.
      while (!klaar.empty() && (klaar.size() >= MAX_KLAAR || bytes > MAX_KLAAR_BYTES)) {
        auto oudste = std::min_element(klaar.begin(), klaar.end(),
                                       [](const auto& a, const auto& b) { return a.second.tijd < b.second.tijd; });
        bytes -= oudste->second.csv.size();
        klaar.erase(oudste);
      }
      klaar[id] = Klaar{in.sessie->formtoken, slug, c.csv, c.bericht, t};
    }
    s += c.html;
    s += "<form method=\"post\" action=\"/beheer/moskee/" + html(slug) + "/publiceren\">" +
         verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) + verborgen("klaar", id) +
         verborgen("basis", basis_van(slug)) + "<button type=\"submit\">Publiceren</button></form>";
    s += "<p>Of kies een ander bestand:</p>" + uploadformulier(in, slug) + koppelingen(slug);
    return html_antwoord(200, pagina(moskee_naam(slug) + ": rooster gecontroleerd", in.account->naam,
                                     in.sessie->formtoken, s));
  }

  // The message that someone else saved in the meantime. "-" is not a commit id, so it cannot
  // match the current version; only the text of the verdict is used here.
  std::string intussen(const geschiedenis::Versie& v) {
    beheer::Versie huidig{v.id, v.auteur, v.tijd, verschuiving_van(v.tijd)};
    return beheer::beoordeel_opslag("-", huidig, {}).melding;
  }

  Antwoord publiceren(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    const std::string id(f.waarde("klaar").value_or(""));
    std::optional<Klaar> k;
    {
      std::lock_guard<std::mutex> hold(klaar_mutex);
      auto it = klaar.find(id);
      // Session, mosque and age must all fit. Each failure gives the same answer, so the page does
      // not tell whether a token exists for someone else.
      if (it != klaar.end() && beheer::tokens_gelijk(it->second.formtoken, in.sessie->formtoken) &&
          it->second.slug == slug && it->second.tijd + KLAAR_DUUR >= nu())
        k = it->second;
    }
    if (!k)
      return moskeepagina(in, slug, "<p class=\"waarschuwing\">Deze controle is verlopen of onbekend: kies het "
                                    "bestand opnieuw.</p>");
    std::map<std::string, std::optional<std::string>> bestanden;
    std::error_code ec;
    // First every table in the folder is marked for removal, then rooster.csv gets its contents.
    // In this order an existing rooster.csv is replaced and not removed, and afterwards it is the
    // only table left.
    for (const auto& e : fs::directory_iterator(inst.map / slug, ec))
      if (is_csv_naam(e.path().filename().string())) bestanden[e.path().filename().string()] = std::nullopt;
    bestanden["rooster.csv"] = k->csv;
    const auto uitkomst = archief.publiceer(slug, bestanden, {in.account->naam, ""}, k->bericht,
                                            std::string(f.waarde("basis").value_or("")));
    if (!uitkomst.gelukt) {
      return moskeepagina(in, slug,
                          "<p class=\"waarschuwing\">" + html(intussen(uitkomst.versie)) +
                              ". Het rooster is niet gepubliceerd; kies het bestand opnieuw om het met de nieuwe "
                              "versie te vergelijken.</p>");
    }
    {
      // Removed only after success; pressing the button again then gives the message that the
      // check is unknown.
      std::lock_guard<std::mutex> hold(klaar_mutex);
      klaar.erase(id);
    }
    log("rooster van " + slug + " gepubliceerd door " + in.account->naam);
    return moskeepagina(in, slug, "<p class=\"melding\">Gepubliceerd. " + html(k->bericht) + "</p>");
  }

  // Shows at most 500 versions, newest first. Hand edits are committed before the list is read, so
  // the top entry matches the folder.
  Antwoord geschiedenispagina(const Ingelogd& in, const std::string& slug, std::string_view html_melding = {}) {
    archief.leg_handwerk_vast();
    const auto versies = archief.geschiedenis(slug, 500);
    std::string s(html_melding);
    if (versies.empty()) s += "<p>Nog geen versies.</p>";
    s += "<ul class=\"versies\">";
    // The newest version in the list. Every restore button carries it, so a restore is refused
    // when something changed after this page was opened.
    const std::string basis = versies.empty() ? std::string() : versies.front().id;
    for (std::size_t i = 0; i < versies.size(); ++i) {
      const auto& v = versies[i];
      s += "<li><strong>" + html(moment_tekst(v.tijd)) + "</strong> door " + html(v.auteur) + "<br>" +
           html(v.bericht);
      // The current version gets a label instead of a button.
      if (i == 0) s += "<br><em>huidige versie</em>";
      else
        s += "<br><form method=\"post\" action=\"/beheer/moskee/" + html(slug) + "/terugzetten\">" +
             verborgen(beheer::FORMTOKEN_VELD, in.sessie->formtoken) + verborgen("versie", v.id) +
             verborgen("basis", basis) + "<button type=\"submit\">Terugzetten</button></form>";
      s += "</li>";
    }
    s += "</ul>" + koppelingen(slug);
    return html_antwoord(200, pagina(moskee_naam(slug) + ": geschiedenis", in.account->naam, in.sessie->formtoken, s));
  }

  Antwoord terugzetten(const Ingelogd& in, const std::string& slug, const beheer::Formulier& f) {
    const std::string versie(f.waarde("versie").value_or(""));
    // Accepts a full id only: 40 lower-case hex digits, as the page itself sends. Short ids and
    // branch names do not reach git.
    if (versie.size() != 40 || versie.find_first_not_of("0123456789abcdef") != std::string::npos)
      return fout_pagina(400, "Onbekende versie", "Deze versie bestaat niet.");
    geschiedenis::Archief::Uitkomst u;
    try {
      u = archief.terugzetten(slug, versie, {in.account->naam, ""}, std::string(f.waarde("basis").value_or("")));
    } catch (const geschiedenis::Fout&) {
      return fout_pagina(400, "Onbekende versie", "Deze versie bestaat niet.");
    }
    // The page is built again with the new top version as basis, so the operator can look and then
    // choose once more.
    if (!u.gelukt)
      return geschiedenispagina(in, slug, "<p class=\"waarschuwing\">" + html(intussen(u.versie)) +
                                              ". Er is niets teruggezet.</p>");
    log("versie van " + slug + " teruggezet door " + in.account->naam);
    return geschiedenispagina(in, slug, "<p class=\"melding\">Teruggezet.</p>");
  }

  Antwoord inloggen(const Kop& kop, const beheer::Formulier& f) {
    // The address used for the log and for counting attempts; inst.vertrouwd goes along to judge
    // the forwarded header.
    const std::string klant = beheer::klant_adres(kop.peer, kop.x_forwarded_for, inst.vertrouwd);
    const auto r = aanmelding.probeer(f.waarde("gebruikersnaam").value_or(""), f.waarde("wachtwoord").value_or(""),
                                      klant);
    switch (r.uitkomst) {
      case beheer::Uitkomst::gelukt: {
        const std::string id = sessies.begin(r.naam, beheer::id_uit_koekjes(kop.cookie), r.wachtwoordhash);
        log("aangemeld: " + r.naam + " vanaf " + klant);
        // After a 303 the browser fetches /beheer/ with GET, so reloading that page does not send
        // the password again.
        Antwoord a = html_antwoord(303, pagina("Ingelogd", {}, {}, "<p><a href=\"/beheer/\">Verder</a></p>"));
        a.koppen.emplace_back("Location", "/beheer/");
        a.koppen.emplace_back("Set-Cookie", beheer::sessie_koekje(id, tls(kop)));
        return a;
      }
      case beheer::Uitkomst::fout:
        log("aanmelding mislukt vanaf " + klant);
        // One text for a wrong name and a wrong password, so the page does not reveal which
        // accounts exist.
        return inlogpagina(401, "Gebruikersnaam of wachtwoord onjuist.");
      case beheer::Uitkomst::geremd: {
        log("aanmelding geweigerd (te veel pogingen) vanaf " + klant);
        // Rounded up to whole minutes: 60 seconds gives 1, 61 gives 2. The header below carries
        // the exact seconds.
        Antwoord a = inlogpagina(429, "Te veel mislukte pogingen. Probeer het over " +
                                          std::to_string((r.opnieuw_na + 59) / 60) + " minuten opnieuw.");
        a.koppen.emplace_back("Retry-After", std::to_string(r.opnieuw_na));
        return a;
      }
      case beheer::Uitkomst::bezig: {
        Antwoord a = inlogpagina(503, "Het is even te druk. Probeer het zo opnieuw.");
        // At least one second, so a client is not told to try again at once.
        a.koppen.emplace_back("Retry-After", std::to_string(std::max<std::int64_t>(1, r.opnieuw_na)));
        return a;
      }
    }
    // Reached when none of the cases applies; it answers as a failed sign-in and starts no
    // session.
    return inlogpagina(401, "Gebruikersnaam of wachtwoord onjuist.");
  }
};

// ---- routing ------------------------------------------------------------------
namespace {

// Which page a target names.
enum class Route { onbekend, begin, stijl, inloggen, uitloggen, moskee, controleren, publiceren, geschiedenis, terugzetten, gegevens, mededeling, mededeling_beeindigen };

// The slug is raw text from the URL; voor() and behandel() check it before a handler uses it.
struct Doel {
  Route route = Route::onbekend;
  std::string slug;
};

// "/beheer/moskee/x/gegevens" has four parts and gives route gegevens with slug x. An unknown
// fourth part leaves the route at onbekend although the slug is filled, so callers go by the
// route.
Doel lees_doel(std::string_view doel) {
  const auto s = segmenten(doel);
  Doel d;
  if (s.empty() || s[0] != "beheer") return d;
  if (s.size() == 1) d.route = Route::begin;
  else if (s.size() == 2 && s[1] == "stijl.css") d.route = Route::stijl;
  else if (s.size() == 2 && s[1] == "inloggen") d.route = Route::inloggen;
  else if (s.size() == 2 && s[1] == "uitloggen") d.route = Route::uitloggen;
  else if (s.size() >= 3 && s.size() <= 4 && s[1] == "moskee") {
    d.slug = s[2];
    if (s.size() == 3) d.route = Route::moskee;
    else if (s[3] == "controleren") d.route = Route::controleren;
    else if (s[3] == "publiceren") d.route = Route::publiceren;
    else if (s[3] == "geschiedenis") d.route = Route::geschiedenis;
    else if (s[3] == "terugzetten") d.route = Route::terugzetten;
    else if (s[3] == "gegevens") d.route = Route::gegevens;
    else if (s[3] == "mededeling") d.route = Route::mededeling;
    else if (s[3] == "mededeling-beeindigen") d.route = Route::mededeling_beeindigen;
  }
  return d;
}

// A new action that writes must be listed here: voor() allows POST only on these routes and GET
// only on the others.
bool is_post_route(Route r) {
  return r == Route::inloggen || r == Route::uitloggen || r == Route::controleren || r == Route::publiceren ||
         r == Route::terugzetten || r == Route::gegevens || r == Route::mededeling ||
         r == Route::mededeling_beeindigen;
}

Antwoord niet_gevonden() { return fout_pagina(404, "Niet gevonden", "Deze pagina bestaat niet."); }

}  // namespace

Kantoor::Kantoor(Instellingen inst) {
  // Filled in before inst is moved into Binnen, because the sign-in, the sessions and the archive
  // each receive the clock there.
  if (!inst.klok) inst.klok = beheer::echte_klok;
  b_ = std::make_unique<Binnen>(std::move(inst));
}
// Defined here, where Binnen is complete; the unique_ptr needs the whole type to delete it.
Kantoor::~Kantoor() = default;

// Judges a request by its head, before the body is read. A filled direct is the answer and ends
// the request; otherwise max_lichaam says how much body to accept. The form token is inside the
// body and has to wait for behandel().
Voorcontrole Kantoor::voor(const Kop& kop) {
  Voorcontrole v;
  try {
    const Doel d = lees_doel(kop.doel);
    if (d.route == Route::onbekend) {
      v.direct = niet_gevonden();
      return v;
    }
    const bool post = kop.methode == "POST";
    // The first half catches a GET on an action and a POST on a page; the second catches other
    // methods, so a PUT on a page is refused too.
    if (is_post_route(d.route) != post || (!post && kop.methode != "GET")) {
      Antwoord a = fout_pagina(405, "Niet toegestaan", "Deze pagina kent deze handeling niet.");
      a.koppen.emplace_back("Allow", is_post_route(d.route) ? "POST" : "GET");
      v.direct = std::move(a);
      return v;
    }
    if (!d.slug.empty()) {
      // Another account's mosque, or none: not found, before anything else.
      auto in = b_->ingelogd(kop);
      // A visitor without a session who asks for a page passes through here; behandel() sends him
      // to the sign-in page.
      if (in.account && (!in.account->mag(d.slug) || !b_->moskee_bestaat(d.slug))) {
        v.direct = niet_gevonden();
        return v;
      }
      if (!in.account && post) {
        v.direct = fout_pagina(403, "Niet ingelogd", "Uw sessie is verlopen. Log opnieuw in.");
        return v;
      }
    }
    if (post) {
      // Signing in has no session yet. For signing out, which has no slug, this is the place where
      // the session is required.
      if (d.route != Route::inloggen && !b_->ingelogd(kop).account) {
        v.direct = fout_pagina(403, "Niet ingelogd", "Uw sessie is verlopen. Log opnieuw in.");
        return v;
      }
      // A form on another site would send the visitor's cookie along; the origin shows where the
      // request was made.
      if (!beheer::zelfde_oorsprong(kop.origin, kop.referer, beheer::eigen_oorsprong(kop.host, b_->tls(kop)))) {
        v.direct = fout_pagina(403, "Geweigerd", "Dit verzoek kwam niet van deze site.");
        return v;
      }
      const beheer::FormGrenzen grenzen;
      // Only the check receives a file; the other forms get 64 KiB.
      v.max_lichaam = d.route == Route::controleren ? grenzen.max_lichaam() : KLEIN_LICHAAM;
      // The length is optional in the head. Without it nothing is refused here, and max_lichaam
      // remains for whoever reads the body.
      if (kop.lengte && *kop.lengte > v.max_lichaam) {
        v.direct = fout_pagina(413, "Te groot", "Een bestand mag hoogstens 5 MiB groot zijn.");
        return v;
      }
    }
  } catch (const std::exception& e) {
    // The reason goes to the log; the visitor sees a general page without it.
    log(std::string("fout: ") + e.what());
    v.direct = fout_pagina(500, "Fout", "Er ging iets mis. Probeer het later opnieuw.");
  }
  return v;
}

// Handles the complete request. Session and mosque are looked up again and not carried over from
// voor(), because the session can end or the folder can go while the body comes in.
Antwoord Kantoor::behandel(const Kop& kop, std::string lichaam) {
  try {
    const Doel d = lees_doel(kop.doel);
    auto& b = *b_;
    // Before the session check, since the sign-in page needs its style sheet too.
    if (d.route == Route::stijl) return stijl();
    if (d.route == Route::inloggen) {
      // Without a session there is no form token to compare; the origin check in voor() covers
      // this form.
      const auto f = beheer::lees_formulier(kop.content_type, lichaam);
      if (f.fout != beheer::FormFout::geen) return fout_pagina(static_cast<unsigned>(f.status()), "Ongeldig formulier", f.reden);
      return b.inloggen(kop, f.formulier);
    }
    auto in = b.ingelogd(kop);
    if (!in.account) {
      if (kop.methode == "POST") return fout_pagina(403, "Niet ingelogd", "Uw sessie is verlopen. Log opnieuw in.");
      // The start page shows the sign-in form itself. Other pages redirect there, so the form
      // lives at one address.
      if (d.route == Route::begin) return b.inlogpagina(200, {});
      Antwoord a = html_antwoord(303, pagina("Inloggen", {}, {}, "<p><a href=\"/beheer/\">Inloggen</a></p>"));
      a.koppen.emplace_back("Location", "/beheer/");
      return a;
    }
    // The same answer for a mosque of another account and one that does not exist, so an account
    // cannot find out which others there are.
    if (!d.slug.empty() && (!in.account->mag(d.slug) || !b.moskee_bestaat(d.slug))) return niet_gevonden();
    if (kop.methode == "POST") {
      const beheer::FormGrenzen grenzen;
      const auto f = beheer::lees_formulier(kop.content_type, lichaam, grenzen);
      if (f.fout != beheer::FormFout::geen)
        return fout_pagina(static_cast<unsigned>(f.status()),
                           f.fout == beheer::FormFout::te_groot ? "Te groot" : "Ongeldig formulier",
                           f.fout == beheer::FormFout::te_groot ? "Een bestand mag hoogstens 5 MiB groot zijn."
                                                                 : f.reden);
      // Has to match the session of the cookie; each form drawn for a signed-in account carries it
      // as a hidden field. It is tested before the switch, so no action runs without it.
      if (!beheer::formtoken_klopt(*in.sessie, f.formulier.waarde(beheer::FORMTOKEN_VELD).value_or("")))
        return fout_pagina(403, "Geweigerd", "Dit formulier is verlopen. Open de pagina opnieuw.");
      switch (d.route) {
        case Route::uitloggen: {
          // Ended on the server as well as in the browser: a copy of the cookie kept elsewhere
          // stops working too.
          b.sessies.beeindig(in.id);
          Antwoord a = html_antwoord(303, pagina("Uitgelogd", {}, {}, "<p><a href=\"/beheer/\">Inloggen</a></p>"));
          a.koppen.emplace_back("Location", "/beheer/");
          a.koppen.emplace_back("Set-Cookie", beheer::weg_koekje(b.tls(kop)));
          return a;
        }
        case Route::controleren: return b.controleren(in, d.slug, f.formulier);
        case Route::publiceren: return b.publiceren(in, d.slug, f.formulier);
        case Route::terugzetten: return b.terugzetten(in, d.slug, f.formulier);
        case Route::gegevens: return b.gegevens(in, d.slug, f.formulier);
        case Route::mededeling: return b.mededeling_plaatsen(in, d.slug, f.formulier);
        case Route::mededeling_beeindigen: return b.mededeling_beeindigen(in, d.slug, f.formulier);
        default: return niet_gevonden();
      }
    }
    // What is left are the pages, which are read with GET.
    switch (d.route) {
      case Route::begin: return b.overzicht(in);
      case Route::moskee: return b.moskeepagina(in, d.slug);
      case Route::geschiedenis: return b.geschiedenispagina(in, d.slug);
      default: return niet_gevonden();
    }
  } catch (const std::exception& e) {
    // Exceptions the handlers let through end here, among them a Fout of the archive or a
    // temporary folder that could not be made.
    log(std::string("fout: ") + e.what());
    return fout_pagina(500, "Fout", "Er ging iets mis. Probeer het later opnieuw.");
  }
}

}  // namespace tervalo::kantoor
