#pragma once
namespace tervalo {
// The start-up sequence; returns the process exit status.
int start_programma();
}  // namespace tervalo
