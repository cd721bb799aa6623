// Must not build: the service does not see the widget's headers.
#include "toestand/state.h"

int laaggrens_widget() { return 0; }
