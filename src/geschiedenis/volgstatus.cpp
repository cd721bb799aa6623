// Reading the status file a replica's follower leaves beside its clone.
#include "geschiedenis/volgstatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

#include <nlohmann/json.hpp>

namespace tervalo::geschiedenis {

namespace {

// In bytes. The reader asks for one byte more, which is how it tells a file of exactly this size
// from a longer one.
constexpr std::size_t MAX_GROOTTE = 4096;

// Read in both directions: naam() goes from state to name, lees_volgstatus() from name to state. A
// new state needs a row here, or the reader refuses it.
constexpr std::array<std::pair<VolgStatus::Toestand, std::string_view>, 5> NAMEN{{
    {VolgStatus::Toestand::bijgewerkt, "bijgewerkt"},
    {VolgStatus::Toestand::ongewijzigd, "ongewijzigd"},
    {VolgStatus::Toestand::afgeweken, "afgeweken"},
    {VolgStatus::Toestand::mislukt, "mislukt"},
    {VolgStatus::Toestand::onleesbaar, "onleesbaar"},
}};

// True for an empty string or exactly 40 hex digits. Null fails, so callers choose by their
// default whether a missing member is allowed.
bool commit_tekst(const nlohmann::json& j) {
  if (!j.is_string()) return false;
  const auto& s = j.get_ref<const std::string&>();
  return (s.empty() || s.size() == 40) &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string_view VolgStatus::naam() const {
  for (const auto& [t, n] : NAMEN)
    if (t == toestand) return n;
  return "onleesbaar";
}

std::string VolgStatus::tekst() const {
  switch (toestand) {
    case Toestand::bijgewerkt: return "bijgewerkt: de kloon volgt de bron";
    case Toestand::ongewijzigd: return "de kloon is gelijk aan de bron";
    case Toestand::afgeweken:
      return "de kloon is van de bron afgeweken en kan niet vooruit (git pull --ff-only); "
             "hij blijft zijn laatste goede versie geven";
    case Toestand::mislukt:
      return "ophalen bij de bron mislukt (zie journalctl -u tervalo-dienst-volg); "
             "de kloon blijft zijn laatste goede versie geven";
    case Toestand::onleesbaar: break;
  }
  return "het statusbestand van tervalo-dienst-volg is onleesbaar";
}

std::filesystem::path volgstatus_pad(const std::filesystem::path& kloon) {
  return kloon / ".git" / "tervalo-volg.json";
}

std::optional<VolgStatus> lees_volgstatus(const std::filesystem::path& kloon) {
  const auto pad = volgstatus_pad(kloon);
  // O_NOFOLLOW makes a symbolic link fail to open, which is reported as onleesbaar; O_NONBLOCK
  // keeps the open from waiting for a writer when the path is a pipe.
  const int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // ENOTDIR also covers a .git that is a file and not a folder.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return VolgStatus{};
  }
  std::string tekst(MAX_GROOTTE + 1, '\0');
  std::size_t gelezen = 0;
  bool fout = false;
  while (gelezen < tekst.size()) {
    const ssize_t n = ::read(fd, tekst.data() + gelezen, tekst.size() - gelezen);
    // EINTR is tried again; another error and the end of the file both leave the loop, but only
    // the error sets fout.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fout = true;
    if (n <= 0) break;
    gelezen += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Starts as onleesbaar with empty fields and is filled only after every check, so each early
  // return gives a whole, consistent refusal.
  VolgStatus s;
  if (fout || gelezen > MAX_GROOTTE) return s;
  tekst.resize(gelezen);
  // With exceptions off, bad JSON gives a discarded value, which the is_object() test below
  // refuses.
  const auto j = nlohmann::json::parse(tekst, nullptr, false);
  // A missing versie defaults to null and is refused; a missing bron defaults to an empty string
  // and passes.
  if (!j.is_object() || !j.contains("toestand") || !j["toestand"].is_string() || !j.contains("tijd") ||
      !j["tijd"].is_number_integer() || !commit_tekst(j.value("versie", nlohmann::json())) ||
      !commit_tekst(j.value("bron", nlohmann::json(""))))
    return s;
  const auto& naam = j["toestand"].get_ref<const std::string&>();
  const auto it = std::find_if(NAMEN.begin(), NAMEN.end(), [&](const auto& p) { return p.second == naam; });
  // The name "onleesbaar" is in the table for naam(), but a file may not claim it as its state.
  if (it == NAMEN.end() || it->first == VolgStatus::Toestand::onleesbaar) return s;
  s.toestand = it->first;
  s.tijd = j["tijd"].get<std::int64_t>();
  s.versie = j["versie"].get<std::string>();
  s.bron = j.value("bron", std::string());
  return s;
}

}  // namespace tervalo::geschiedenis
