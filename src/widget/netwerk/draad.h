#pragma once
// The network thread: one thread of its own, started at the first exchange,
// that makes every exchange over Qt Network while the calling thread waits
// (inside the network layer only; fetch.h is the way in).
#include <functional>
#include <string>
#include <vector>

#include "netwerk/fetch.h"
#include "netwerk/uitwisseling.h"

namespace tervalo::netwerk {

// GET `url` on the network thread, the calling thread waiting for the end;
// ended early by the Afbreker of the calling thread's AfbreekBereik.
Uitslag voer_uit(const std::string& url, const DienstAdres& adres,
                 const std::vector<std::string>& headers, Kanaal kanaal);

// Runs `taak` on the network thread, started if need be; false when it could
// not be posted. Tests use it to hold the thread still at a chosen moment.
bool op_netwerkdraad(std::function<void()> taak);

}  // namespace tervalo::netwerk
