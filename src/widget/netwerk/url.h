#pragma once
// Encoding of query strings and path segments for both web clients.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tervalo {

// name=value&... form-encoded from UTF-8: letters, digits and -._~ stay,
// a space becomes +, every other byte %XX.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& params);
// One path segment: as above but a space becomes %20.
std::string pad_segment(std::string_view s);

}  // namespace tervalo
