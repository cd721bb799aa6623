#pragma once
namespace tervalo {
// The widget's start-up sequence; returns the process exit status.
int start_programma();
// The whole program for these arguments: a command-line mode, or the widget.
// Leaves the process with the exit status without running static destructors,
// since the reminder thread and settings workers may still be running.
[[noreturn]] void voer_uit(int argc, char** argv);
}  // namespace tervalo
