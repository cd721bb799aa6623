#pragma once
// The reminder thread and desktop notifications.
#include <functional>
#include <string>

namespace tervalo {

// The reminder thread's body: a pass at once, then one every 30 seconds. Never returns.
void loop();
// Starts loop() on a detached background thread.
void start_herinneringen();

// Starts notify-send with the title and body, without a shell, not waited for.
// The first time it cannot be started, one line on stderr says so; later
// failures are silent.
void notif(const std::string& titel, const std::string& bericht);
// Tests: the next failure to start is reported again.
void _vergeet_notif_melding();

// The floating window's refresh (update_overlay). The floating window registers
// it once it exists; after every pass the reminder thread posts a task to the
// GUI thread (post_naar_gui) that calls it there. A post while no floating
// window exists is dropped by post_naar_gui, and nothing is posted while no
// refresh is registered. The task catches and reports on stderr anything the
// refresh throws. Any thread may call this; an empty function unregisters.
void zet_overlay_verversing(std::function<void()> ververs);

}  // namespace tervalo
