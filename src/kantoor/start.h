#pragma once
// tervalo-dienst --beheer: the back office as a process of its own.
//   tervalo-dienst --beheer --moskeeen MAP --gebruikers BESTAND [--listen ADRES:POORT]
//                  [--cert BESTAND --key BESTAND] [--proxy ADRES]… [--werkers N]
// Plain HTTP only on a loopback address (for the proxy in front); on any
// other address --cert and --key are required.
#include <string>
#include <variant>
#include <vector>

#include "kantoor/server.h"

namespace tervalo::kantoor {

// Whether the command line asks for the back office (it holds --beheer).
bool is_beheer(const std::vector<std::string>& args);

struct BeheerOpdracht {
  std::string adres = "127.0.0.1";
  unsigned short poort = 8081;
  std::string moskeeen;
  std::string gebruikers;
  std::string cert, key;
  std::vector<std::string> proxies;
  unsigned werkers = 4;
  bool hulp = false;
};

std::string beheer_gebruik();

// The command line without the program name; a Dutch reason when it is wrong.
std::variant<BeheerOpdracht, std::string> lees_beheer_opdracht(const std::vector<std::string>& args);

// Runs the back office until SIGTERM or SIGINT. Exit status: 0, 1 failed, 2 a wrong command line.
int beheer_hoofd(const std::vector<std::string>& args);

}  // namespace tervalo::kantoor
