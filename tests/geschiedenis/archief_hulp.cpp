// The history store from the command line, for the follower's test:
//   archief_hulp open MAP                          opens (makes) the repository; prints HEAD's version of nothing
//   archief_hulp publiceer MAP SLUG AUTEUR BERICHT NAAM=BESTAND...
//                                                  publishes on the current version; prints the new id
//   archief_hulp laatste MAP SLUG                  prints the id of the newest version of SLUG
//   archief_hulp status KLOON                      prints the follower's status as read: "naam gezond tijd versie bron"
#include <fstream>
#include <iostream>
#include <iterator>

#include "geschiedenis/archief.h"
#include "geschiedenis/volgstatus.h"

using namespace tervalo::geschiedenis;

int main(int argc, char** argv) {
  try {
    const std::string opdracht = argc > 1 ? argv[1] : "";
    auto klok = [] { return std::int64_t{1'766'000'000}; };
    if (opdracht == "open" && argc == 3) {
      Archief::open(argv[2], klok);
      return 0;
    }
    if (opdracht == "laatste" && argc == 4) {
      auto v = Archief::open(argv[2], klok).laatste(argv[3]);
      std::cout << (v ? v->id : "") << "\n";
      return 0;
    }
    if (opdracht == "publiceer" && argc >= 7) {
      Archief a = Archief::open(argv[2], klok);
      std::map<std::string, std::optional<std::string>> bestanden;
      for (int i = 6; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto is = arg.find('=');
        std::ifstream in(arg.substr(is + 1), std::ios::binary);
        bestanden[arg.substr(0, is)] = std::string(std::istreambuf_iterator<char>(in), {});
      }
      auto basis = a.laatste(argv[3]);
      auto u = a.publiceer(argv[3], bestanden, {argv[4], ""}, argv[5], basis ? basis->id : "");
      if (!u.gelukt) {
        std::cerr << "geweigerd\n";
        return 1;
      }
      std::cout << u.versie.id << "\n";
      return 0;
    }
    if (opdracht == "status" && argc == 3) {
      auto s = lees_volgstatus(argv[2]);
      if (!s) {
        std::cout << "geen\n";
        return 0;
      }
      std::cout << s->naam() << " " << (s->gezond() ? "gezond" : "ongezond") << " " << s->tijd << " "
                << (s->versie.empty() ? "-" : s->versie) << " " << (s->bron.empty() ? "-" : s->bron) << "\n";
      return 0;
    }
    std::cerr << "gebruik: archief_hulp open|laatste|publiceer|status ...\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "archief_hulp: " << e.what() << "\n";
    return 1;
  }
}
