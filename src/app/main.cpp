#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/startup.h"

int main() {
  int status = 1;
  try {
    status = tervalo::start_programma();
  } catch (const std::exception& e) {
    std::cerr << "tervalo-widget: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "tervalo-widget: onbekende fout\n";
  }
  // The reminder thread and any settings workers may still be sleeping or
  // waiting on the network: leave without running static destructors under them.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}
