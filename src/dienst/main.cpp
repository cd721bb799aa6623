// tervalo-dienst: the prayer-times service. Wires the parts together: the
// command line, the mosque folder and its reloading, the zone database and
// the gazetteer (loaded before the first request), the listener, the worker
// threads, and the signals (SIGHUP: read the folder again; SIGTERM/SIGINT:
// stop accepting, finish what is in flight within 10 s, exit 0). The back
// office and the account command are another program (tervalo-beheer), which
// this one executes in its own place for their options.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include "dienst/eindpunten.h"
#include "dienst/feed.h"
#include "dienst/scherm.h"
#include "dienst/meting.h"
#include "dienst/voorraad_draad.h"
#include "dienst/opdrachtregel.h"
#include "dienst/server.h"
#include "dienst/zone.h"
#include "plaatsen/plaatsen.h"
#include "versie.h"
#include "rooster/rooster.h"

namespace net = boost::asio;
using namespace tervalo;
using namespace tervalo::dienst;

namespace {

constexpr auto AFRONDTIJD = std::chrono::seconds(10);

// The options that belong to tervalo-beheer: the back office (--beheer) and the
// account command (--gebruiker, --verwijder, each with --gebruikers BESTAND).
// A plain comparison, so that this program links none of their code.
bool voor_beheer(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--beheer" || a == "--gebruiker" || a == "--verwijder") return true;
  return false;
}

// Replaces this process by tervalo-beheer with the same arguments (argv[0]
// too, so it shows as the command the operator typed): first the one beside
// this program (a build tree), then the installed one. No shell, no PATH.
// Returns only when neither could be executed.
int start_beheer(char** argv) {
  std::vector<std::string> paden;
  std::error_code ec;
  const auto zelf = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) paden.push_back((zelf.parent_path() / "tervalo-beheer").string());
  paden.push_back(TERVALO_BEHEER_MAP "/tervalo-beheer");
  std::string redenen;
  for (const auto& pad : paden) {
    ::execv(pad.c_str(), argv);
    redenen += "\n  " + pad + ": " + std::strerror(errno);
  }
  std::cerr << "tervalo-dienst: het beheerprogramma tervalo-beheer is niet te starten:" << redenen << "\n";
  return 2;
}

int controleer(const Opdracht& o) {
  const MoskeeSet set = lees_moskeeen(o.mappen);
  std::cout << controle_tekst(set) << std::flush;
  return set.problemen.empty() ? 0 : 1;
}

int dien(const Opdracht& o) {
  // Everything a request needs is loaded before the first one.
  laad_zones();
  if (!dichtstbij(0, 0)) log_regel("het plaatsenbestand is leeg: tijden in de eigen tijdzone van de dienst");

  VoorraadDraad bron(o.mappen, [](const std::string& regel) { log_regel(regel); });
  if (!o.mappen.empty()) bron.herlaad();

  Meting meting(o.toegangslog);
  net::io_context ioc;
  // The signals are ours before anyone can learn that the service is up.
  net::signal_set signalen(ioc, SIGTERM, SIGINT, SIGHUP);
  ServerInstellingen inst;
  boost::system::error_code ec;
  const auto adres = net::ip::make_address(o.adres, ec);
  if (ec) {
    std::cerr << "tervalo-dienst: '" << o.adres << "' is geen IP-adres\n";
    return 2;
  }
  inst.adres = {adres, o.poort};
  inst.cert = o.cert;
  inst.key = o.key;
  FeedCache feeds;
  SchermCache schermen;
  Omgeving omgeving;
  omgeving.moskeeen = &bron;
  omgeving.meting = &meting;
  omgeving.feeds = &feeds;
  omgeving.schermen = &schermen;
  omgeving.url = o.url;
  omgeving.tls = !o.cert.empty();
  Server server(ioc, inst, omgeving, &meting);
  server.start();
  if (!o.mappen.empty()) bron.start();

  const auto eind = server.adres();
  const std::string host = eind.address().is_v6() ? "[" + eind.address().to_string() + "]"
                                                  : eind.address().to_string();
  std::cout << "tervalo-dienst luistert op " << (server.tls() ? "https://" : "http://") << host
            << ":" << eind.port() << std::endl;

  net::steady_timer afronden(ioc);
  std::chrono::steady_clock::time_point uiterlijk;
  std::function<void()> kijk_of_klaar = [&] {
    if (server.open_verbindingen() == 0 || std::chrono::steady_clock::now() >= uiterlijk) {
      ioc.stop();
      return;
    }
    afronden.expires_after(std::chrono::milliseconds(50));
    afronden.async_wait([&](boost::system::error_code e) {
      if (!e) kijk_of_klaar();
    });
  };
  std::function<void(boost::system::error_code, int)> signaal = [&](boost::system::error_code e,
                                                                     int nr) {
    if (e) return;
    if (nr == SIGHUP) {
      bron.vraag_herlading();
      signalen.async_wait(signaal);
      return;
    }
    log_regel("tervalo-dienst stopt: geen nieuwe verbindingen, lopende verzoeken worden afgemaakt");
    server.stop();
    uiterlijk = std::chrono::steady_clock::now() + AFRONDTIJD;
    kijk_of_klaar();
  };
  signalen.async_wait(signaal);

  const unsigned draden =
      o.draden ? o.draden : std::max(1u, std::thread::hardware_concurrency());
  // The top of every worker thread: an exception that leaves a handler is
  // counted and logged, and the thread runs on.
  auto werk = [&] {
    for (;;) {
      try {
        ioc.run();
        return;
      } catch (const std::exception& e) {
        meting.uitzondering("een werkdraad", e.what());
      } catch (...) {
        meting.uitzondering("een werkdraad", "onbekende uitzondering");
      }
    }
  };
  std::vector<std::thread> werkers;
  for (unsigned i = 1; i < draden; ++i) werkers.emplace_back(werk);
  werk();
  for (auto& t : werkers) t.join();
  bron.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The back office is a process of its own (it writes the folder; the service only reads it).
  if (voor_beheer(args)) return start_beheer(argv);
  const auto gelezen = lees_opdracht(args);
  if (const auto* fout = std::get_if<std::string>(&gelezen)) {
    std::cerr << "tervalo-dienst: " << *fout << "\n\n" << gebruik();
    return 2;
  }
  const Opdracht& o = std::get<Opdracht>(gelezen);
  if (o.hulp) {
    std::cout << gebruik();
    return 0;
  }
  if (o.versie) {
    std::cout << "tervalo-dienst " << VERSION << "\n";
    return 0;
  }
  try {
    if (o.controleer) return controleer(o);
    return dien(o);
  } catch (const std::exception& e) {
    std::cerr << "tervalo-dienst: " << e.what() << "\n";
    return 1;
  }
}
