#pragma once
// tervalo-dienst's account command:
//   tervalo-dienst --gebruikers BESTAND --gebruiker NAAM [--moskee SLUG[,SLUG…]|'*']
//   tervalo-dienst --gebruikers BESTAND --verwijder NAAM
// adds an account, changes its mosques or its password, or removes it. The
// password comes from standard input as one line (at a terminal: asked twice,
// not shown), never from an argument.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "beheer/wachtwoord.h"

namespace tervalo::beheer {

struct GebruikersOpdracht {
  std::filesystem::path bestand;
  std::string naam;
  std::optional<std::string> moskeeen;  // --moskee as given
  bool verwijder = false;
};

// Whether the command line is the account command (it holds --gebruiker or --verwijder).
bool is_gebruikers_opdracht(const std::vector<std::string>& args);

// The account command's lines of the usage text (Dutch).
std::string gebruikers_gebruik();

// The command line without the program name; a Dutch reason when it is wrong.
std::variant<GebruikersOpdracht, std::string> lees_gebruikers_opdracht(const std::vector<std::string>& args);

// Runs the account command: reads the file (refusing to rewrite one with a
// broken line), takes the password from `in` when one is needed (a new
// account; for an existing one a line is optional: no line keeps the
// password), writes the file atomically with mode 0600 under a lock on its
// folder, and says what it did on `uit`. `terminal`: `in` is the terminal of
// standard input (the password is then asked twice with echo off).
// Exit status: 0 done, 1 failed, 2 a wrong command line.
int gebruikers_opdracht(const std::vector<std::string>& args, std::istream& in, std::ostream& uit,
                        std::ostream& fout, bool terminal, const HashKosten& kosten = interactief());

}  // namespace tervalo::beheer
