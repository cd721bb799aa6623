#pragma once
// The reminder thread and desktop notifications.
#include <string>

#include "core/state.h"

namespace tervalo {

// The reminder thread's body: a pass at once, then one every 30 seconds;
// after each pass `ververs` (the floating window's refresh) is posted to the
// GUI thread. Never returns.
void loop(GuiTaak ververs);
// Starts loop(ververs) on a detached background thread.
void start_herinneringen(GuiTaak ververs);

// Starts notify-send with the title and body, without a shell, not waited for.
// The first time it cannot be started, one line on stderr says so; later
// failures are silent.
void notif(const std::string& titel, const std::string& bericht);
// Tests: the next failure to start is reported again.
void _vergeet_notif_melding();

}  // namespace tervalo
