// What the program sets in its environment for itself alone: set only when the
// user had not, and never passed to the programs it starts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "toestand/omgeving.h"
#include "tempdir.h"

using namespace tervalo;
using testhulp::TempDir;
namespace fs = std::filesystem;

namespace {

// An unset variable reads as "(geen)", so it can be told apart from one that is set to the empty
// string.
std::string waarde(const char* naam) {
  const char* w = std::getenv(naam);
  return w ? w : "(geen)";
}

// Looks in the environment meant for started programs instead of this process's own, with the same
// marker for a missing variable as waarde().
std::string kind_waarde(const char* naam) {
  return kind_omgeving().value(QString::fromLatin1(naam), QStringLiteral("(geen)")).toStdString();
}

}  // namespace

TEST(EigenOmgeving, SetOnlyWhenTheUserHadNoneAndNeverInheritedByChildren) {
  struct Geval {
    const char* naam;
    const char* gebruiker;  // the user's value, or null
    const char* tenzij;     // a variable that, when set, keeps the program from setting naam
    const char* tenzij_waarde;
    std::string in_proces, in_kind;
  };
  // A is set here and hidden from children; B keeps the user's 2 in both places; C stays unset
  // because its scale variable holds 1.5; D names such a variable too, but that one is unset, so 0
  // is set after all.
  const Geval gevallen[] = {
      {"TERVALO_PROEF_A", nullptr, nullptr, nullptr, "0", "(geen)"},
      {"TERVALO_PROEF_B", "2", nullptr, nullptr, "2", "2"},
      {"TERVALO_PROEF_C", nullptr, "TERVALO_PROEF_C_SCHAAL", "1.5", "(geen)", "(geen)"},
      {"TERVALO_PROEF_D", nullptr, "TERVALO_PROEF_D_SCHAAL", nullptr, "0", "(geen)"},
  };
  for (const Geval& g : gevallen) {
    SCOPED_TRACE(g.naam);
    // The user's values have to be in place before zet_eigen_omgeving runs, since it decides by
    // what it finds then. Nothing is unset afterwards, so each case has variable names of its own.
    if (g.gebruiker) setenv(g.naam, g.gebruiker, 1);
    if (g.tenzij_waarde) setenv(g.tenzij, g.tenzij_waarde, 1);
    if (g.tenzij)
      zet_eigen_omgeving(g.naam, "0", {g.tenzij});
    else
      zet_eigen_omgeving(g.naam, "0");
    EXPECT_EQ(waarde(g.naam), g.in_proces);
    EXPECT_EQ(kind_waarde(g.naam), g.in_kind);
    // The variable that held the program back is the user's own, so a child must still see it.
    if (g.tenzij_waarde) {
      EXPECT_EQ(kind_waarde(g.tenzij), g.tenzij_waarde);
    }
  }
  // Everything else of the user's environment is passed on.
  setenv("TERVALO_PROEF_GEBRUIKER", "blijft", 1);
  EXPECT_EQ(kind_waarde("TERVALO_PROEF_GEBRUIKER"), "blijft");
}

TEST(EigenOmgeving, AStartedProgramGetsItsArgumentsOneByOneInTheUsersEnvironment) {
  TempDir dir;
  const fs::path script = dir / "kind";
  const fs::path uit = dir / "uit";
  {
    // The inner block closes the script before it is started: Linux refuses to execute a file that
    // is still open for writing.
    std::ofstream f(script);
    // Line one of the result holds each argument in brackets, line two the variable as the child
    // sees it. The text is written under another name and then moved, so the wait below never
    // meets a half-written file.
    f << "#!/bin/sh\n"
      << "{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; echo \"${TERVALO_PROEF_E-(geen)}\"; } > "
      << uit.string() << ".tmp\n"
      << "/bin/mv " << uit.string() << ".tmp " << uit.string() << "\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  zet_eigen_omgeving("TERVALO_PROEF_E", "0");
  ASSERT_EQ(waarde("TERVALO_PROEF_E"), "0");

  ASSERT_TRUE(start_los(QString::fromStdString(script.string()),
                        {QStringLiteral("https://a.nl/x?y=1&z"), QStringLiteral("twee woorden; $(echo nee)")}));
  // Waits at most 600 times 50 ms, 30 seconds; if the file never comes, both lines stay empty and
  // the comparisons fail.
  for (int i = 0; i < 600 && !fs::exists(uit); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream f(uit);
  std::string args, eigen;
  std::getline(f, args);
  std::getline(f, eigen);
  EXPECT_EQ(args, "[https://a.nl/x?y=1&z][twee woorden; $(echo nee)]");
  EXPECT_EQ(eigen, "(geen)");

  EXPECT_FALSE(start_los(QString::fromStdString((dir / "bestaat-niet").string()), {}));
}
