// The program as a build without a service address makes it: every schedule
// is computed on the device. For the end-to-end tests, whose main build
// talks to the local stand-in service.
#include "programma/startup.h"
#include "ophalen/prayer_service.h"

int main(int argc, char** argv) {
  tervalo::zet_geen_gebedsdienst();
  tervalo::voer_uit(argc, argv);
}
