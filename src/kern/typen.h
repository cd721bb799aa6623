#pragma once
// The two value types every part shares: a settings record or answer as an
// insertion-ordered JSON object, and one day's prayer times.
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tervalo {

using Json = nlohmann::ordered_json;

// prayer key -> time text (HH:MM as the source gave it)
using Tijden = std::map<std::string, std::string>;
using TijdenPtr = std::shared_ptr<const Tijden>;

// prayer key -> whole minutes added to its computed time
using Correcties = std::map<std::string, long long>;

}  // namespace tervalo
