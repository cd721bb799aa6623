#pragma once
namespace tervalo {

class OverlayVenster;

// Quits: closes the popup, then destroys the floating window, whose
// destruction ends the event loop. The configuration is not saved.
void afsluiten(OverlayVenster& venster);

// Makes the popup's quit button (forwarded by the floating window) call
// afsluiten for that window. Start-up does this once the window exists.
void verbind_afsluiten(OverlayVenster& venster);

}  // namespace tervalo
