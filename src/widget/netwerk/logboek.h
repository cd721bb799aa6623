#pragma once
// The one line on standard error for a failing origin: written when an
// exchange changes that origin's state (the first failure after a success, or
// a failure of another kind), never at every retry, and never with the query.
#include <optional>
#include <string>

namespace tervalo::netwerk {

// Records how an exchange with `url` ended (`wat` the failure, nothing for a
// success) and writes the line of a failure that changes its origin's state.
void meld(const std::string& url, const std::optional<std::string>& wat);

}  // namespace tervalo::netwerk
