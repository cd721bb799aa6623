#pragma once
// Desktop notifications through notify-send.
#include <string>

namespace tervalo {

// Starts notify-send with the title and body, without a shell, not waited for.
// The first time it cannot be started, one line on stderr says so; later
// failures are silent.
void notif(const std::string& titel, const std::string& bericht);

}  // namespace tervalo
