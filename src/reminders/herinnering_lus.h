#pragma once
// The reminder thread: a pass at once, then one every 30 seconds.
#include "core/state.h"

namespace tervalo {

// The reminder thread's body: a pass at once, then one every 30 seconds;
// after each pass `ververs` (the floating window's refresh) is posted to the
// GUI thread. Never returns.
void loop(GuiTaak ververs);
// Starts loop(ververs) on a detached background thread.
void start_herinneringen(GuiTaak ververs);

}  // namespace tervalo
