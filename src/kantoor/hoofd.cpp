// tervalo-beheer: the back office (--beheer) and the account command
// (--gebruikers BESTAND --gebruiker NAAM / --verwijder NAAM) as a program of
// their own, so that the public service maps none of their libraries (libgit2,
// libsodium, libzip, expat). Operators type tervalo-dienst --beheer ... and
// tervalo-dienst --gebruikers ...: tervalo-dienst executes this program with
// the same arguments (installed in $libexecdir/tervalo, or beside it in a build).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "beheer/gebruikers_opdracht.h"
#include "kantoor/start.h"

using namespace tervalo;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (beheer::is_gebruikers_opdracht(args))
      return beheer::gebruikers_opdracht(args, std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1);
    if (kantoor::is_beheer(args)) return kantoor::beheer_hoofd(args);
  } catch (const std::exception& e) {
    std::cerr << "tervalo-dienst: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "tervalo-beheer: geef --beheer (de beheerpagina's) of --gebruiker/--verwijder (een account)\n\n"
            << kantoor::beheer_gebruik() << "\n"
            << beheer::gebruikers_gebruik();
  return 2;
}
