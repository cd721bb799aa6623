#pragma once
// The command line of tervalo-dienst.
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace tervalo::dienst {

struct Opdracht {
  std::string adres = "127.0.0.1";
  unsigned short poort = 8080;
  std::vector<std::filesystem::path> mappen;  // --moskeeen, in the order given
  std::string cert, key;
  // --url: where the members reach the service ("https://tijden.example.nl"),
  // for the screen's QR code; empty: the request's own Host.
  std::string url;
  bool controleer = false;
  bool toegangslog = true;
  unsigned draden = 0;  // 0: one per core
  bool hulp = false;
  bool versie = false;
};

// The usage text (Dutch).
std::string gebruik();

// The command line without the program name; a Dutch reason when it is wrong.
std::variant<Opdracht, std::string> lees_opdracht(const std::vector<std::string>& args);

}  // namespace tervalo::dienst
