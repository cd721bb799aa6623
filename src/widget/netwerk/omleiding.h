#pragma once
// Redirects, which the network thread follows itself (each to https only),
// and the check that an address goes out exactly as written.
#include <QNetworkReply>
#include <QUrl>

#include <optional>
#include <string>

namespace tervalo::netwerk {

// Where a redirect points, resolved against the address it came from; nothing
// for any other answer (a 3xx without a Location is an answer like any other).
std::optional<QUrl> omleiding(const QNetworkReply& reply);

// Whether Qt will send the request target (path and query) of `url`, read as
// `u`, exactly as written. It removes "." and ".." segments and decodes
// escaped letters and digits; an address it would change is not sent at all.
bool gaat_letterlijk(const std::string& url, const QUrl& u);

}  // namespace tervalo::netwerk
