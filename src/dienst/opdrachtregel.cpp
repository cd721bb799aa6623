/*
 * Turns the arguments into an Opdracht, or into a Dutch message about the first mistake, which
 * main prints with the usage text before exiting with 2. One pass from left to right reads the
 * options, with lees_adres and openbare_url judging the harder values; rules between options are
 * checked after it, so their order on the command line does not matter.
 */
#include "dienst/opdrachtregel.h"

#include <charconv>

#include <boost/asio/ip/address.hpp>

namespace tervalo::dienst {

// Lists --beheer although lees_opdracht does not know it: main hands that option to tervalo-beheer
// before it parses anything.
std::string gebruik() {
  return "Gebruik: tervalo-dienst [--listen ADRES:POORT] [--moskeeen MAP] [--cert BESTAND --key BESTAND]\n"
         "                       [--url URL] [--draden N] [--zonder-toegangslog]\n"
         "       tervalo-dienst --moskeeen MAP --controleer\n"
         "       tervalo-dienst --beheer --moskeeen MAP --gebruikers BESTAND ...  (zie --beheer --help)\n"
         "\n"
         "  --listen ADRES:POORT   waar de dienst luistert (standaard 127.0.0.1:8080; IPv6 als [::1]:8080)\n"
         "  --moskeeen MAP         map met een map per moskee (moskee.json en CSV-roosters); mag vaker\n"
         "  --cert, --key          TLS zelf doen met dit certificaat (PEM, met tussencertificaten) en deze sleutel\n"
         "  --url URL              het adres waarop de leden de dienst bereiken (https://tijden.example.nl),\n"
         "                         voor de QR-code op het scherm (standaard: de Host van het verzoek)\n"
         "  --draden N             aantal werkdraden (standaard: een per kern)\n"
         "  --zonder-toegangslog   geen regel per verzoek op standaardfout\n"
         "  --controleer           de moskeemap nakijken en stoppen (exit 0: alles goed, 1: problemen)\n"
         "\n"
         "SIGHUP leest de moskeemap opnieuw (dat gebeurt ook vanzelf als er iets verandert);\n"
         "SIGTERM stopt netjes.\n";
}

namespace {

// Splits at the last colon, since an IPv6 address has colons of its own: "[::1]:8080" gives host
// "::1" and port 8080. Only an IP address passes, not a host name, and o is changed only when
// everything is right.
bool lees_adres(const std::string& tekst, Opdracht& o) {
  const auto dubbelepunt = tekst.rfind(':');
  if (dubbelepunt == std::string::npos || dubbelepunt + 1 >= tekst.size()) return false;
  std::string host = tekst.substr(0, dubbelepunt);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  boost::system::error_code ec;
  boost::asio::ip::make_address(host, ec);
  if (host.empty() || ec) return false;
  const std::string p = tekst.substr(dubbelepunt + 1);
  unsigned poort = 0;
  const auto [eind, fout] = std::from_chars(p.data(), p.data() + p.size(), poort);
  // from_chars stops at the first character that is not a digit, so the end is compared as well:
  // "80x" is refused. Port 0 is accepted.
  if (fout != std::errc() || eind != p.data() + p.size() || poort > 65535) return false;
  o.adres = host;
  o.poort = static_cast<unsigned short>(poort);
  return true;
}

// http(s)://host[:port][/path] of printable ASCII, without a query or fragment.
bool openbare_url(const std::string& t) {
  const auto schema = t.find("://");
  // Compares everything before "://" with the whole word, in lower case only, so "ftp" and "HTTPS"
  // are both refused.
  if (schema == std::string::npos || (t.compare(0, schema, "https") != 0 && t.compare(0, schema, "http") != 0))
    return false;
  if (t.size() == schema + 3 || t[schema + 3] == '/' || t.size() > 200) return false;
  for (const char c : t)
    if (c <= ' ' || c > '~' || c == '?' || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  return true;
}

}  // namespace

std::variant<Opdracht, std::string> lees_opdracht(const std::vector<std::string>& args) {
  Opdracht o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop does not read it again as an option.
    auto waarde = [&](std::string& uit) -> bool {
      if (i + 1 >= args.size()) return false;
      uit = args[++i];
      return true;
    };
    std::string w;
    if (a == "--help" || a == "-h") {
      // Only noted here: a mistake further on still gives its message instead of the help.
      o.hulp = true;
    } else if (a == "--version") {
      o.versie = true;
    } else if (a == "--controleer") {
      o.controleer = true;
    } else if (a == "--zonder-toegangslog") {
      o.toegangslog = false;
    } else if (a == "--listen") {
      if (!waarde(w)) return "--listen mist ADRES:POORT";
      if (!lees_adres(w, o)) return "--listen verwacht ADRES:POORT, niet '" + w + "'";
    } else if (a == "--moskeeen") {
      if (!waarde(w) || w.empty()) return "--moskeeen mist een map";
      // Repeating this option adds a folder; for the other options with a value the last one
      // counts.
      o.mappen.emplace_back(w);
    } else if (a == "--cert") {
      if (!waarde(o.cert) || o.cert.empty()) return "--cert mist een bestand";
    } else if (a == "--key") {
      if (!waarde(o.key) || o.key.empty()) return "--key mist een bestand";
    } else if (a == "--url") {
      if (!waarde(w) || !openbare_url(w)) return "--url verwacht een adres als https://tijden.example.nl";
      o.url = w;
      while (!o.url.empty() && o.url.back() == '/') o.url.pop_back();
    } else if (a == "--draden") {
      if (!waarde(w)) return "--draden mist een aantal";
      unsigned n = 0;
      const auto [eind, fout] = std::from_chars(w.data(), w.data() + w.size(), n);
      // 0 is refused because dien reads a zero in draden as one thread per core.
      if (fout != std::errc() || eind != w.data() + w.size() || n == 0 || n > 256)
        return "--draden verwacht een aantal van 1 tot 256";
      o.draden = n;
    } else {
      return "onbekende optie '" + a + "'";
    }
  }
  // Refuses one without the other; with neither, the service runs without TLS.
  if (o.cert.empty() != o.key.empty()) return "--cert en --key horen samen";
  if (o.controleer && o.mappen.empty()) return "--controleer heeft --moskeeen MAP nodig";
  return o;
}

}  // namespace tervalo::dienst
