/*
 * Maps the first argument to one mode, runs it and returns the process exit status: 0 when it
 * delivered, 1 when there was no answer or a mosque folder has a problem, 2 for wrong usage.
 * voer_opdrachtregel_uit checks the argument count and the date before a mode function starts, so
 * a refused command line loads no configuration and asks no service. Results go to uit and
 * complaints to fout, except that the mosque check writes its whole report to uit.
 */
#include "programma/opdrachtregel.h"

#include <QCoreApplication>

#include <memory>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

#include "toestand/state.h"
#include "versie.h"
#include "toestand/config.h"
#include "kern/getal_lezer.h"
#include "kern/json_text.h"
#include "netwerk/fetch.h"
#include "ophalen/lokale_moskeeen.h"
#include "ophalen/prayer_service.h"
#include "kern/gebeden.h"
#include "kalender/hijri.h"
#include "venster/qt_app.h"

namespace tervalo {
namespace {
namespace fs = std::filesystem;

constexpr const char* GEBRUIK =
    "Gebruik: tervalo-widget [--times [JJJJ-MM-DD] | --hijri [JJJJ-MM-DD] | --moskeeen | --help |\n"
    "                         --version]\n"
    "\n"
    "Zonder opties toont tervalo-widget het zwevende venster met het volgende gebed.\n"
    "\n"
    "  --times [JJJJ-MM-DD]  schrijf de gebedstijden van die dag (standaard vandaag) voor de\n"
    "                        ingestelde plaats en bron als één JSON-object naar de standaarduitvoer\n"
    "  --hijri [JJJJ-MM-DD]  schrijf de islamitische (Hijri) datum van die dag (standaard vandaag)\n"
    "                        volgens de Umm al-Qura-kalender, met de ingestelde hijri_correctie\n"
    "  --moskeeen            controleer de moskeemappen op deze computer: toon elke moskee\n"
    "                        (naam, plaats, eerste en laatste datum, vrijdaggebed) en elk\n"
    "                        probleem als pad:regel: reden; status 1 bij een probleem\n"
    "  --help                toon deze hulptekst\n"
    "  --version             toon de versie\n";

// Status 2 sets a wrong command line apart from a mode that ran and failed with 1; the help text
// goes to the error stream here, so a script reading standard output gets nothing.
int fout_gebruik(std::ostream& fout, const std::string& melding) {
  fout << "tervalo-widget: " << melding << "\n\n" << GEBRUIK;
  return 2;
}

// One line: {"fajr": "06:36", "sunrise": "08:41", ...} in the order of the day.
std::string als_json_regel(const Tijden& tijden) {
  std::string regel = "{";
  for (const char* key : VOLGORDE) {
    // A key the day lacks is left out, not written as null.
    auto it = tijden.find(key);
    if (it == tijden.end()) continue;
    // Only the opening brace is there before the first entry (size 1), so the comma starts with
    // the second: {"fajr": "06:36", "sunrise": "08:41"}.
    if (regel.size() > 1) regel += ", ";
    regel += schrijf_json(Json(key)) + ": " + schrijf_json(Json(it->second));
  }
  return regel + "}";
}

int toon_tijden(std::optional<Datum> datum, std::ostream& uit, std::ostream& fout) {
  laad_config();
  // Applied before heeft_gebedsdienst() is asked, which decides below on the application object
  // and on the wording of the failure.
  pas_dienst_instelling_toe(fout);
  // The service is asked over Qt Network, which needs an application object
  // (one of its own unless there is one already); a computed schedule needs
  // none. The network thread ends before the application object goes.
  std::unique_ptr<QCoreApplication> app;
  if (heeft_gebedsdienst() && QCoreApplication::instance() == nullptr) app = maak_kern_app();
  // Without a date the request is today's, exactly as start-up asks for it.
  const Tijden tijden = fetch_tijden(datum);
  // Reached with or without times, so both returns below leave with the network stopped, and app
  // is destroyed after it.
  stop_netwerk();
  if (tijden.empty()) {
    fout << "tervalo-widget: geen gebedstijden voor "
         << datum_tekst(datum.value_or(vandaag()))
         << (heeft_gebedsdienst() ? " (de dienst gaf geen antwoord)"
                                  : " (deze bron kan niet zonder dienst worden berekend)")
         << '\n';
    return 1;
  }
  uit << als_json_regel(tijden) << '\n';
  return 0;
}

// The Hijri date of the day, with the setting hijri_correctie of config.json.
int toon_hijri(std::optional<Datum> datum, std::ostream& uit, std::ostream& fout) {
  laad_config();
  const std::string tekst = cfg_met([&datum](const Json& c) { return hijri_tekst_op(datum.value_or(vandaag()), c); });
  if (tekst.empty()) {
    fout << "tervalo-widget: geen Hijri-datum voor " << datum_tekst(datum.value_or(vandaag())) << '\n';
    return 1;
  }
  uit << tekst << '\n';
  return 0;
}

// The mosque folders of this computer, checked: every folder looked in, then
// each mosque and each problem.
int toon_moskeeen(std::ostream& uit) {
  for (const auto& map : moskee_mappen()) {
    std::error_code fout;
    // The error_code overload gives false for a missing folder instead of throwing, so the list
    // goes on.
    uit << "Map: " << map.string() << (fs::is_directory(map, fout) ? "" : " (bestaat niet)") << '\n';
  }
  const auto set = lokale_moskeeen();
  uit << controle_tekst(*set);
  return set->problemen.empty() ? 0 : 1;
}

}  // namespace

std::optional<Datum> lees_datum(const char* tekst) {
  Datum datum{};
  // Null and a refused text alike give an empty result; the caller turns that into a usage error,
  // not into today's date.
  if (tekst == nullptr || lees_datum(tekst, datum, {.kleinste_jaar = 1}) != DatumFout::geen)
    return std::nullopt;
  return datum;
}

std::optional<int> voer_opdrachtregel_uit(int argc, const char* const* argv, std::ostream& uit,
                                          std::ostream& fout) {
  // argc can be 0 as well as 1; past this line argv[1] exists.
  if (argc <= 1) return std::nullopt;
  const std::string_view optie = argv[1];
  if (optie == "--help" || optie == "-h") {
    if (argc > 2) return fout_gebruik(fout, "--help neemt geen argumenten");
    uit << GEBRUIK;
    return 0;
  }
  if (optie == "--version") {
    if (argc > 2) return fout_gebruik(fout, "--version neemt geen argumenten");
    uit << "tervalo-widget " << VERSION << '\n';
    return 0;
  }
  if (optie == "--times" || optie == "--hijri") {
    // argc counts the program and the option: --times alone is 2 and leaves datum empty for today,
    // --times 2026-06-21 is 3, and a further argument is refused.
    if (argc > 3) return fout_gebruik(fout, std::string(optie) + " neemt hoogstens één datum");
    std::optional<Datum> datum;
    if (argc == 3) {
      datum = lees_datum(argv[2]);
      if (!datum)
        return fout_gebruik(fout, std::string("\"") + argv[2] +
                                      "\" is geen geldige datum; gebruik JJJJ-MM-DD, bijvoorbeeld 2026-06-21");
    }
    return optie == "--times" ? toon_tijden(datum, uit, fout) : toon_hijri(datum, uit, fout);
  }
  if (optie == "--moskeeen") {
    if (argc > 2) return fout_gebruik(fout, "--moskeeen neemt geen argumenten");
    return toon_moskeeen(uit);
  }
  // Options match as whole words, so --times=2026-06-21 ends here too.
  return fout_gebruik(fout, std::string("onbekende optie \"") + argv[1] + "\"");
}

}  // namespace tervalo
