#pragma once
namespace tervalo {
// Closes the popup, destroys the floating window; the event loop then ends.
void afsluiten();
}  // namespace tervalo
