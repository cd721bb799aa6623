// The reasons a write failed, as the user reads them (Dutch): one table of
// error numbers, and the reasons that real failed writes of the configuration
// and the autostart entry give.
#include "toestand/fouttekst.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "toestand/autostart.h"
#include "toestand/config.h"
#include "tempdir.h"

using namespace tervalo;
namespace fs = std::filesystem;

TEST(RedenTekst, EveryErrorNumberItsDutchReason) {
  testhulp::TempDir dir;
  testhulp::schrijf(dir / "bestand", "geen map");
  struct Geval {
    int foutnummer;
    fs::path pad;
    std::string reden;
  };
  const Geval gevallen[] = {
      {EACCES, "/opt/tervalo/config.json", "geen schrijfrechten in /opt/tervalo"},
      {EPERM, "/opt/tervalo/config.json", "geen schrijfrechten in /opt/tervalo"},
      {ENOSPC, "/opt/tervalo/config.json", "de schijf is vol"},
      {EDQUOT, "/opt/tervalo/config.json", "de schijf is vol"},
      {EFBIG, "/opt/tervalo/config.json", "het bestand is te groot"},
      {ENOENT, "/opt/weg/config.json", "de map /opt/weg bestaat niet"},
      {EISDIR, "/opt/tervalo/config.json", "/opt/tervalo/config.json is een map"},
      {EROFS, "/media/cd/config.json", "het bestandssysteem is alleen-lezen"},
      {EIO, "/opt/tervalo/config.json", "onbekende fout (5)"},
      {0, "/opt/tervalo/config.json", "onbekende fout (0)"},
      // Not a directory: the part of the path that is a file is named.
      {ENOTDIR, dir / "bestand" / "autostart" / "x.desktop", (dir / "bestand").string() + " is geen map"},
      {ENOTDIR, dir / "bestand" / "config.json", (dir / "bestand").string() + " is geen map"},
      // ... and when none is found, it is a directory that does not exist.
      {ENOTDIR, dir / "weg" / "config.json", "de map " + (dir / "weg").string() + " bestaat niet"},
  };
  for (const Geval& g : gevallen)
    EXPECT_EQ(reden_tekst(g.foutnummer, g.pad), g.reden) << g.foutnummer << " " << g.pad;
}

// What the writers throw carries the error number and the file it is about,
// whichever step failed; the English detail stays in what().
TEST(RedenTekst, OfTheWritersFailures) {
  testhulp::TempDir dir;
  testhulp::schrijf(dir / "gewoon", "oud");
  fs::create_directory(dir / "map.json");
  const auto reden = [](auto&& schrijf) -> std::optional<std::pair<std::string, std::string>> {
    try {
      schrijf();
    } catch (const std::exception& e) {
      return std::make_pair(reden_tekst(e), std::string(e.what()));
    }
    return std::nullopt;
  };

  auto r = reden([&] { schrijf_config(dir / "weg" / "config.json", DEFAULT_CONFIG()); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, "de map " + (dir / "weg").string() + " bestaat niet");
  EXPECT_NE(r->second.find("No such file or directory"), std::string::npos) << r->second;

  r = reden([&] { schrijf_config(dir / "map.json", DEFAULT_CONFIG()); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, (dir / "map.json").string() + " is een map");

  r = reden([&] { schrijf_config(dir / "gewoon" / "config.json", DEFAULT_CONFIG()); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, (dir / "gewoon").string() + " is geen map");

  // The autostart entry under a HOME whose .config is a file.
  const char* oud = std::getenv("HOME");
  const std::optional<std::string> oud_home = oud ? std::optional<std::string>(oud) : std::nullopt;
  testhulp::TempDir home;
  testhulp::schrijf(home / ".config", "geen map");
  setenv("HOME", home.pad().c_str(), 1);
  const auto aan = reden([] { zet_autostart(true); });
  const auto uit = reden([] { zet_autostart(false); });
  if (oud_home)
    setenv("HOME", oud_home->c_str(), 1);
  else
    unsetenv("HOME");
  ASSERT_TRUE(aan);
  EXPECT_EQ(aan->first, (home / ".config").string() + " is geen map");
  ASSERT_TRUE(uit);
  EXPECT_EQ(uit->first, (home / ".config").string() + " is geen map");

  EXPECT_EQ(reden_tekst(std::runtime_error("iets anders")), "onbekende fout");
}
