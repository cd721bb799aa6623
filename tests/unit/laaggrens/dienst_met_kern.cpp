// Builds: the service sees the shared libraries it links.
#include "kern/klok.h"
#include "rooster/rooster.h"
#include "dienst/vraag.h"

int laaggrens_kern() { return 0; }
