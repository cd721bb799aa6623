// Must not build: a user of the timetable reader does not see its own headers.
#include "rooster/prive/intern.h"

int laaggrens_rooster_intern() { return 0; }
