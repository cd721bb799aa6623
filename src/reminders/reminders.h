#pragma once
// The reminder thread and desktop notifications.
#include <string>

namespace tervalo {

// The reminder thread's body: a pass at once, then one every 30 seconds. Never returns.
void loop();
// Starts loop() on a detached background thread.
void start_herinneringen();

// Starts notify-send with the title and body, without a shell, not waited for.
void notif(const std::string& titel, const std::string& bericht);

}  // namespace tervalo
