#pragma once
// The reminder thread: a pass at once, then one every 30 seconds, until it is stopped.
#include "core/state.h"

namespace tervalo {

// The reminder thread's body: a pass at once, then one every 30 seconds;
// after each pass `ververs` (the floating window's refresh) is posted to the
// GUI thread. Returns once stop_herinneringen has been called.
void loop(GuiTaak ververs);
// Starts loop(ververs) on a thread of its own, "tervalo-wekker".
void start_herinneringen(GuiTaak ververs);
// Ends the reminder thread: its pause ends at once, an exchange under way is
// ended (Afbreker), and the call returns once the thread has ended. Nothing
// when it does not run.
void stop_herinneringen();

}  // namespace tervalo
