#pragma once
// The reminder thread: a pass at once, then one every 30 seconds and at every
// change of the day's schedule, until it is stopped.
#include "toestand/state.h"

namespace tervalo {

class Dagrooster;

// The reminder thread's body: a pass at once, then one every 30 seconds or
// sooner when woken (wek_herinneringen). Returns once stop_herinneringen has
// been called.
void loop();
// Starts loop() on a thread of its own, "tervalo-wekker", following `rooster`
// (volg_dagrooster).
void start_herinneringen(Dagrooster& rooster);
// The reminders follow `rooster`: at every change a pass at once, and after a
// save the reminders of the day that are still due are sent again.
void volg_dagrooster(Dagrooster& rooster);
// A pass now rather than at the end of the pause (any thread).
void wek_herinneringen();
// Ends the reminder thread: its pause ends at once, and the call returns once
// the thread has ended. Nothing when it does not run.
void stop_herinneringen();

}  // namespace tervalo
