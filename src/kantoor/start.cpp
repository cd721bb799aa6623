/*
 * Turns the back office's command line into a running process. Arguments are first parsed into a
 * BeheerOpdracht or a Dutch reason, without touching network or disk. beheer_hoofd then checks the
 * address and the directory, builds the Kantoor and the Server on one io_context, and blocks in
 * its loop until a signal stops it.
 */
#include "kantoor/start.h"

#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>

#include "beheer/herkomst.h"

namespace tervalo::kantoor {
namespace net = boost::asio;

// Looks at every argument, so a --beheer standing where another option's value belongs counts too.
bool is_beheer(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--beheer") return true;
  return false;
}

std::string beheer_gebruik() {
  return "Gebruik: tervalo-dienst --beheer --moskeeen MAP --gebruikers BESTAND [--listen ADRES:POORT]\n"
         "                      [--cert BESTAND --key BESTAND] [--proxy ADRES]...\n"
         "  --beheer               de beheerpagina's voor de vrijwilligers onder /beheer/ (eigen proces)\n"
         "  --moskeeen MAP         de moskeemap (een git-repository; wordt er een als ze dat niet is)\n"
         "  --gebruikers BESTAND   het accountbestand (tervalo-dienst --gebruikers BESTAND --gebruiker NAAM)\n"
         "  --listen ADRES:POORT   standaard 127.0.0.1:8081; zonder --cert/--key alleen een loopback-adres\n"
         "  --cert/--key BESTAND   TLS met dit certificaat en deze sleutel (PEM)\n"
         "  --proxy ADRES          de reverse proxy wiens X-Forwarded-For en X-Forwarded-Proto gelden\n"
         "  --werkers N            draden voor wachtwoorden en git (standaard 4)\n";
}

namespace {
// Splits at the last colon, because an IPv6 host has colons itself: "[::1]:8081" gives host "::1"
// and port 8081. The host is not checked here; beheer_hoofd does that. On failure o stays
// unchanged.
bool lees_adres(const std::string& tekst, BeheerOpdracht& o) {
  const auto dp = tekst.rfind(':');
  if (dp == std::string::npos || dp == 0) return false;
  std::string host = tekst.substr(0, dp);
  const std::string p = tekst.substr(dp + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned poort = 0;
  const auto [eind, fout] = std::from_chars(p.data(), p.data() + p.size(), poort);
  // from_chars stops at the first character that is no digit, so the end is compared too: "80x" is
  // refused, as is an empty port. Port 0 passes.
  if (fout != std::errc() || eind != p.data() + p.size() || poort > 65535) return false;
  o.adres = host;
  o.poort = static_cast<unsigned short>(poort);
  return true;
}
}  // namespace

// A repeated option overwrites the earlier value, except --proxy, which adds to the list. The
// first error ends the parse, even when --help was given.
std::variant<BeheerOpdracht, std::string> lees_beheer_opdracht(const std::vector<std::string>& args) {
  BeheerOpdracht o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as it stands, even one starting with "--", and moves i past it so
    // that the loop does not read it as an option.
    auto waarde = [&](std::string& uit) {
      if (i + 1 >= args.size()) return false;
      uit = args[++i];
      return true;
    };
    std::string w;
    if (a == "--beheer") continue;
    if (a == "--help" || a == "-h") o.hulp = true;
    else if (a == "--listen") {
      if (!waarde(w) || !lees_adres(w, o)) return "--listen verwacht ADRES:POORT";
    } else if (a == "--moskeeen") {
      if (!waarde(o.moskeeen)) return "--moskeeen mist MAP";
    } else if (a == "--gebruikers") {
      if (!waarde(o.gebruikers)) return "--gebruikers mist BESTAND";
    } else if (a == "--cert") {
      if (!waarde(o.cert)) return "--cert mist BESTAND";
    } else if (a == "--key") {
      if (!waarde(o.key)) return "--key mist BESTAND";
    } else if (a == "--proxy") {
      if (!waarde(w) || beheer::gewoon_adres(w).empty()) return "--proxy verwacht een IP-adres";
      // Keeps the form gewoon_adres returns, not the text as typed.
      o.proxies.push_back(beheer::gewoon_adres(w));
    } else if (a == "--werkers") {
      unsigned n = 0;
      if (!waarde(w)) return "--werkers mist N";
      const auto [eind, fout] = std::from_chars(w.data(), w.data() + w.size(), n);
      if (fout != std::errc() || eind != w.data() + w.size() || n < 1 || n > 64) return "--werkers verwacht 1 tot 64";
      o.werkers = n;
    } else {
      return "onbekende optie voor --beheer: '" + a + "'";
    }
  }
  // Before the checks on required options, so that "--beheer --help" works without them.
  if (o.hulp) return o;
  if (o.moskeeen.size() == 0) return "--beheer vraagt --moskeeen MAP";
  if (o.gebruikers.empty()) return "--beheer vraagt --gebruikers BESTAND";
  // Both or neither: beheer_hoofd relies on this when it looks at cert alone to see whether TLS is
  // wanted.
  if (o.cert.empty() != o.key.empty()) return "--cert en --key horen samen";
  return o;
}

int beheer_hoofd(const std::vector<std::string>& args) {
  const auto gelezen = lees_beheer_opdracht(args);
  if (const auto* fout = std::get_if<std::string>(&gelezen)) {
    std::cerr << "tervalo-dienst: " << *fout << "\n\n" << beheer_gebruik();
    return 2;
  }
  const BeheerOpdracht& o = std::get<BeheerOpdracht>(gelezen);
  if (o.hulp) {
    std::cout << beheer_gebruik();
    return 0;
  }
  try {
    boost::system::error_code ec;
    // Parses literal addresses only, so "localhost" is refused. The error_code form keeps a bad
    // address at exit status 2; an exception would end in the catch below with 1.
    const auto adres = net::ip::make_address(o.adres, ec);
    if (ec) {
      std::cerr << "tervalo-dienst: '" << o.adres << "' is geen IP-adres\n";
      return 2;
    }
    if (o.cert.empty() && !adres.is_loopback()) {
      std::cerr << "tervalo-dienst: het beheer luistert zonder TLS alleen op een loopback-adres "
                   "(achter de proxy); geef anders --cert en --key\n";
      return 2;
    }
    if (!std::filesystem::is_directory(o.moskeeen)) {
      std::cerr << "tervalo-dienst: " << o.moskeeen << " is geen map\n";
      return 1;
    }
    Instellingen inst;
    inst.map = o.moskeeen;
    inst.gebruikers = o.gebruikers;
    inst.vertrouwd.proxies = o.proxies;
    // Declared before the server, which takes it by reference, and so destroyed after it.
    Kantoor kantoor(std::move(inst));

    net::io_context ioc(1);
    // From here on SIGTERM and SIGINT no longer end the process by default; one that arrives
    // before async_wait is queued for it.
    net::signal_set signalen(ioc, SIGTERM, SIGINT);
    ServerInstellingen si;
    si.adres = {adres, o.poort};
    si.cert = o.cert;
    si.key = o.key;
    si.werkers = o.werkers;
    Server server(ioc, si, kantoor);
    server.start();
    const auto eind = server.adres();
    const std::string host =
        eind.address().is_v6() ? "[" + eind.address().to_string() + "]" : eind.address().to_string();
    std::cout << "tervalo-dienst (beheer) luistert op " << (server.tls() ? "https://" : "http://") << host << ":"
              << eind.port() << std::endl;
    // Capturing locals by reference works because run() below blocks in this same frame. An error
    // here means the wait was cancelled, not that a signal came.
    signalen.async_wait([&](boost::system::error_code e, int) {
      if (e) return;
      std::cerr << "tervalo-beheer: stopt" << std::endl;
      server.stop();
      // Makes run() return even while connections still have work pending.
      ioc.stop();
    });
    ioc.run();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tervalo-dienst: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tervalo::kantoor
