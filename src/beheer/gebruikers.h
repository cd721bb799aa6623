#pragma once
// The accounts of the back office: one file, one account a line,
//
//   # tervalo-gebruikers
//   naam:slug,slug:$argon2id$v=19$m=65536,t=2,p=1$…$…
//   beheerder:*:$argon2id$…
//
// the name, the mosques it may change ("*": all) and the password's
// crypto_pwhash_str hash, separated by ':'. Blank lines and lines starting
// with '#' are skipped. The file is written atomically with mode 0600.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::beheer {

// The longest accounts file read: 1 MiB.
inline constexpr std::size_t MAX_GEBRUIKERSBESTAND = 1u << 20;
// The longest account name, in bytes.
inline constexpr std::size_t MAX_NAAM = 64;
// What the mosque list of an operator of all mosques holds.
inline constexpr std::string_view ALLE_MOSKEEEN = "*";

struct Gebruiker {
  std::string naam;
  std::vector<std::string> moskeeen;  // slugs, ordered and unique; or only "*"
  std::string hash;
  // Whether this account may see and change the mosque with that slug.
  bool mag(std::string_view slug) const;
};

struct Gebruikers {
  std::vector<Gebruiker> lijst;         // in the file's order
  std::vector<std::string> problemen;   // "regel N: reden" (Dutch), or a reason for the whole file
  const Gebruiker* vind(std::string_view naam) const;
};

// An empty text when `naam` may name an account, else the Dutch reason: 1 to
// MAX_NAAM characters of a-z, 0-9, '.', '-', '_' and '@', starting with a
// letter or digit.
std::string naam_fout(std::string_view naam);

// A typed login name as accounts are named: spaces and tabs at either end
// removed, A-Z as a-z (phones start a field with a capital).
std::string gewone_naam(std::string_view getypt);

// The mosques of --moskee: "*" or slugs separated by commas (rooster's
// geldige_slug), ordered and without doubles. The Dutch reason in `fout`
// when the text is no such list.
std::vector<std::string> lees_moskeelijst(std::string_view tekst, std::string& fout);

// Reads the text of an accounts file. A line that breaks a rule is skipped and
// named in `problemen`; a name on two lines counts on neither. Never throws
// for what is in the text.
Gebruikers lees_gebruikers(std::string_view tekst);

// The text of an accounts file holding these accounts (each valid).
std::string gebruikers_tekst(const std::vector<Gebruiker>& lijst);

// Reads the file (a regular file of at most MAX_GEBRUIKERSBESTAND bytes). A
// file that is missing or cannot be read gives no accounts and the reason as
// its one problem; `bestaat` tells which of the two.
Gebruikers lees_gebruikersbestand(const std::filesystem::path& pad, bool* bestaat = nullptr);

// What tells that a file changed: device, inode, size, modification and
// change time (nanoseconds).
struct Stempel {
  std::uint64_t apparaat = 0, inode = 0, grootte = 0;
  std::int64_t gewijzigd_ns = 0, veranderd_ns = 0;
  bool bestaat = false;
  bool operator==(const Stempel&) const = default;
};
Stempel stempel_van(const std::filesystem::path& pad);

// The accounts file, read again whenever its stamp changed (checked at each
// call: one stat). A file that disappears or cannot be read means no accounts
// until it is back. Any thread.
class GebruikersBron {
 public:
  explicit GebruikersBron(std::filesystem::path pad);
  std::shared_ptr<const Gebruikers> huidig();
  const std::filesystem::path& pad() const { return pad_; }

 private:
  const std::filesystem::path pad_;
  std::mutex mutex_;
  Stempel stempel_;
  bool gelezen_ = false;
  std::shared_ptr<const Gebruikers> gebruikers_;
};

}  // namespace tervalo::beheer
