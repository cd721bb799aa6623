#pragma once
// The HTTPS GET itself, over libcurl. Only the helper program tervalo-haal
// (and the tests of this layer) link it; the widget fetches through
// prayer/ophalen.h, which starts that helper.
#include <optional>
#include <string>

#include "prayer/ophalen.h"

namespace tervalo {

// Once, before any thread exists.
void http_init();

// GET url, redirects followed, certificate verified. The body, or nothing on
// any transport failure or for a body over MAX_BODY. The HTTP status is not
// looked at.
std::optional<std::string> http_get(const std::string& url, const HttpOpties& opties);

}  // namespace tervalo
