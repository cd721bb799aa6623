/*
 * Carries out the command that adds, changes or removes one account. The arguments are checked
 * first, without touching the disk; then the file is read, the list is edited in memory and the
 * whole file is written again. The folder lock is held from before the reading until after the
 * writing, the password prompt included, so a second command waits that long. The saved terminal
 * settings and the echo flag are shared with a signal handler, so only one GeenEcho may exist at a
 * time.
 */
#include "beheer/gebruikers_opdracht.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>

#include "beheer/atomisch.h"
#include "beheer/gebruikers.h"

namespace tervalo::beheer {

namespace fs = std::filesystem;

namespace {

// The terminal's settings while echo is off, for a signal that ends the
// program midway (a signal handler may only use what lives here).
termios bewaard_terminal;
volatile sig_atomic_t echo_uit = 0;

// After the default action is back, raising the signal again makes the process end by that signal,
// so its parent sees the real cause. The signal is blocked while this handler runs, so it strikes
// on return.
extern "C" void herstel_en_stop(int nr) {
  if (echo_uit) ::tcsetattr(STDIN_FILENO, TCSANOW, &bewaard_terminal);
  ::signal(nr, SIG_DFL);
  ::raise(nr);
}

// Echo off on standard input's terminal for its lifetime (nothing when it is no terminal).
class GeenEcho {
 public:
  GeenEcho() {
    // Without a terminal echo_uit stays 0, and the destructor then has nothing to undo.
    if (::tcgetattr(STDIN_FILENO, &bewaard_terminal) != 0) return;
    termios t = bewaard_terminal;
    t.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Still echoes the newline itself, so the next prompt starts on a fresh line.
    t.c_lflag |= ECHONL;
    struct sigaction sa {};
    sa.sa_handler = herstel_en_stop;
    sigemptyset(&sa.sa_mask);
    for (int nr : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(nr, &sa, &oud_[nr]);
    // Raised before echo goes off: a signal in between merely puts back settings that are still in
    // force. The other way round, a signal in the gap would leave the terminal without echo.
    echo_uit = 1;
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) != 0) {
      echo_uit = 0;
      herstel_signalen();
    }
  }
  ~GeenEcho() {
    if (!echo_uit) return;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &bewaard_terminal);
    // The flag drops only after the terminal is restored, and the old handlers return last, so a
    // signal halfway through still finds a handler that restores the echo.
    echo_uit = 0;
    herstel_signalen();
  }
  GeenEcho(const GeenEcho&) = delete;
  GeenEcho& operator=(const GeenEcho&) = delete;

 private:
  void herstel_signalen() {
    for (int nr : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(nr, &oud_[nr], nullptr);
  }
  // Indexed by signal number, hence NSIG entries although only four are used.
  struct sigaction oud_[NSIG] {};
};

// One line of `in` without its line end; nothing at the end of the input.
std::optional<std::string> regel(std::istream& in) {
  std::string r;
  if (!std::getline(in, r)) return std::nullopt;
  if (!r.empty() && r.back() == '\r') r.pop_back();
  return r;
}

// The password of a line on `in`: nothing when there is none or it is empty;
// the reason in `reden` when it cannot be used.
std::optional<std::string> lees_wachtwoord(std::istream& in, std::ostream& fout, bool terminal, bool nodig,
                                           std::string& reden) {
  std::optional<std::string> eerste, tweede;
  if (terminal) {
    // Lives until the end of this block, so echo is back on before the caller prints a message.
    GeenEcho geen_echo;
    // Prompts go to the error stream, which leaves `uit` for the result message alone.
    fout << (nodig ? "Wachtwoord: " : "Nieuw wachtwoord (leeg: ongewijzigd): ") << std::flush;
    eerste = regel(in);
    if (eerste && !eerste->empty()) {
      fout << "Nogmaals: " << std::flush;
      tweede = regel(in);
    }
  } else {
    eerste = regel(in);
  }
  // `reden` stays empty here; that is how the caller tells "no password given" from "password
  // refused".
  if (!eerste || eerste->empty()) return std::nullopt;
  // If input ends at the second prompt, `tweede` holds nothing and counts as different.
  if (terminal && eerste != tweede) {
    reden = "de wachtwoorden verschillen";
    return std::nullopt;
  }
  reden = wachtwoord_fout(*eerste);
  if (!reden.empty()) return std::nullopt;
  return eerste;
}

// An exclusive lock on the folder of the file while it is read and written,
// so that two commands at once do not lose one's change.
class MapSlot {
 public:
  explicit MapSlot(const fs::path& bestand) {
    // A bare file name has no parent path, so the current folder is locked.
    const fs::path map = bestand.has_parent_path() ? bestand.parent_path() : fs::path(".");
    fd_ = ::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Waits until another holder lets go. The lock is advisory: it holds off only programs that
    // also call flock on this folder.
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~MapSlot() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
  }
  bool gelukt() const { return fd_ >= 0; }
  MapSlot(const MapSlot&) = delete;
  MapSlot& operator=(const MapSlot&) = delete;

 private:
  int fd_ = -1;
};

std::string lijst_tekst(const std::vector<std::string>& moskeeen) {
  if (moskeeen.size() == 1 && moskeeen[0] == ALLE_MOSKEEEN) return "alle";
  std::string uit;
  for (size_t i = 0; i < moskeeen.size(); ++i) uit += (i ? ", " : "") + moskeeen[i];
  return uit;
}

}  // namespace

bool is_gebruikers_opdracht(const std::vector<std::string>& args) {
  // Compares whole arguments, so --gebruikers by itself does not make it the account command.
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--gebruiker" || a == "--verwijder"; });
}

std::string gebruikers_gebruik() {
  return "       tervalo-dienst --gebruikers BESTAND --gebruiker NAAM [--moskee SLUG[,SLUG...]|'*']\n"
         "       tervalo-dienst --gebruikers BESTAND --verwijder NAAM\n"
         "\n"
         "  --gebruikers BESTAND   de accounts van het beheer (alleen wachtwoordhashes, modus 0600)\n"
         "  --gebruiker NAAM       account toevoegen of wijzigen; het wachtwoord komt als een regel\n"
         "                         van standaardinvoer (op een terminal: twee keer gevraagd, onzichtbaar);\n"
         "                         bij een bestaand account houdt geen regel het oude wachtwoord\n"
         "  --moskee SLUG,...      de moskeeen die het account beheert; '*': alle\n"
         "  --verwijder NAAM       account verwijderen\n";
}

// The first mistake found is the one returned. An option takes the next argument as its value even
// when that looks like an option: in "--gebruiker --moskee" the name becomes "--moskee", which
// naam_fout refuses for its leading '-'.
std::variant<GebruikersOpdracht, std::string> lees_gebruikers_opdracht(const std::vector<std::string>& args) {
  GebruikersOpdracht o;
  bool gebruiker = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool heeft_waarde = i + 1 < args.size();
    if (a == "--gebruikers") {
      if (!heeft_waarde || args[i + 1].empty()) return "--gebruikers mist een bestand";
      if (!o.bestand.empty()) return "--gebruikers staat er twee keer";
      o.bestand = args[++i];
    } else if (a == "--gebruiker" || a == "--verwijder") {
      if (!heeft_waarde) return a + " mist een naam";
      // A filled naam shows that one of the two options came earlier; they share this field.
      if (!o.naam.empty()) return "--gebruiker en --verwijder noemen samen een account";
      o.naam = args[++i];
      o.verwijder = a == "--verwijder";
      gebruiker = !o.verwijder;
    } else if (a == "--moskee") {
      if (!heeft_waarde) return "--moskee mist een moskee";
      if (o.moskeeen) return "--moskee staat er twee keer";
      o.moskeeen = args[++i];
    } else {
      return "onbekende optie bij --gebruiker/--verwijder: '" + a + "'";
    }
  }
  if (o.bestand.empty()) return "--gebruiker en --verwijder hebben --gebruikers BESTAND nodig";
  if (!gebruiker && o.moskeeen) return "--moskee hoort bij --gebruiker";
  if (std::string reden = naam_fout(o.naam); !reden.empty()) return "'" + o.naam + "': " + reden;
  if (o.moskeeen) {
    std::string reden;
    // Called for its reason only. gebruikers_opdracht parses the same text again when it fills the
    // account and relies on this check having passed.
    lees_moskeelijst(*o.moskeeen, reden);
    if (!reden.empty()) return "--moskee: " + reden;
  }
  return o;
}

int gebruikers_opdracht(const std::vector<std::string>& args, std::istream& in, std::ostream& uit,
                        std::ostream& fout, bool terminal, const HashKosten& kosten) {
  const auto gelezen = lees_gebruikers_opdracht(args);
  if (const auto* reden = std::get_if<std::string>(&gelezen)) {
    fout << "tervalo-dienst: " << *reden << "\n";
    return 2;
  }
  const GebruikersOpdracht& o = std::get<GebruikersOpdracht>(gelezen);
  const std::string pad = o.bestand.string();
  try {
    MapSlot slot(o.bestand);
    if (!slot.gelukt()) {
      fout << "tervalo-dienst: de map van " << pad << " is niet te openen: " << std::strerror(errno) << "\n";
      return 1;
    }
    bool bestaat = false;
    Gebruikers g = lees_gebruikersbestand(o.bestand, &bestaat);
    // A missing file also reports a problem, but it passes as an empty list so that the first
    // account can create the file. Other problems stop the command, because a rewrite would drop
    // the lines that reading skipped.
    if (bestaat && !g.problemen.empty()) {
      fout << "tervalo-dienst: " << pad << " wordt niet herschreven; herstel eerst:\n";
      for (const auto& p : g.problemen) fout << "  " << p << "\n";
      return 1;
    }
    auto it = std::find_if(g.lijst.begin(), g.lijst.end(), [&](const Gebruiker& x) { return x.naam == o.naam; });
    std::string bericht;
    if (o.verwijder) {
      if (it == g.lijst.end()) {
        fout << "tervalo-dienst: geen account '" << o.naam << "' in " << pad << "\n";
        return 1;
      }
      g.lijst.erase(it);
      bericht = "account " + o.naam + " verwijderd";
    } else {
      const bool nieuw = it == g.lijst.end();
      // Tested before the password is read, so nobody types one in vain.
      if (nieuw && !o.moskeeen) {
        fout << "tervalo-dienst: een nieuw account heeft --moskee SLUG[,SLUG...] of --moskee '*' nodig\n";
        return 2;
      }
      std::string reden;
      const auto wachtwoord = lees_wachtwoord(in, fout, terminal, nieuw, reden);
      // For an existing account no password is fine and the old hash stays; for a new one it is an
      // error.
      if (!reden.empty() || (nieuw && !wachtwoord)) {
        fout << "tervalo-dienst: " << (reden.empty() ? "geen wachtwoord op standaardinvoer" : reden) << "\n";
        return 1;
      }
      if (nieuw) {
        g.lijst.push_back({o.naam, {}, {}});
        // push_back may move the elements, which makes the earlier iterator invalid.
        it = std::prev(g.lijst.end());
      }
      if (o.moskeeen) it->moskeeen = lees_moskeelijst(*o.moskeeen, reden);
      if (wachtwoord) it->hash = maak_hash(*wachtwoord, kosten);
      bericht = "account " + o.naam + (nieuw ? " toegevoegd" : " gewijzigd") + " (moskeeen: " +
                lijst_tekst(it->moskeeen) + (!nieuw && wachtwoord ? "; nieuw wachtwoord" : "") + ")";
    }
    // The confirmation is printed only after this write succeeded.
    if (std::string reden = schrijf_atomisch(o.bestand, gebruikers_tekst(g.lijst), 0600); !reden.empty()) {
      fout << "tervalo-dienst: " << pad << ": " << reden << "\n";
      return 1;
    }
    uit << bericht << "\n";
    return 0;
  } catch (const std::exception& e) {
    fout << "tervalo-dienst: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace tervalo::beheer
