// A program that owns an adhan, for the adhan's tests: plays the file
// argv[1] with the program's adhan, asked for by a thread that ends at once,
// then writes on standard output the player's process id (-1: none plays)
// and, after "|", the children that thread had (the kernel's list, which
// names the thread that forked each), and waits until it is killed.
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "herinneringen/adhan.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  QCoreApplication app(argc, argv);
  pid_t draad_id = 0;
  std::string kinderen;
  std::thread kort([&draad_id, &kinderen, bestand = std::string(argv[1])] {
    draad_id = ::gettid();
    tervalo::adhan().bij_gebed("2026-12-15", "isha", "Tijd voor Isha!", "tekst", tervalo::Json{{"adhan", bestand}});
    std::ifstream lijst("/proc/self/task/" + std::to_string(draad_id) + "/children");
    std::getline(lijst, kinderen);
  });
  kort.join();
  // Once the thread is gone from /proc, all that its end sets off has happened.
  const std::filesystem::path taak = "/proc/self/task/" + std::to_string(draad_id);
  while (std::filesystem::exists(taak)) ::usleep(1000);
  std::printf("%d|%s\n", static_cast<int>(tervalo::adhan().speler_pid()), kinderen.c_str());
  std::fflush(stdout);
  for (;;) ::pause();
}
