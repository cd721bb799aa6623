/*
 * Finds the target of a redirect and checks that Qt's encoding of an address matches its written
 * text. Neither function follows or refuses anything: the caller gets a target or a verdict and
 * has to act on it, the https rule and the redirect limit included.
 */
#include "netwerk/omleiding.h"

#include <QByteArray>
#include <QNetworkRequest>

namespace tervalo::netwerk {

std::optional<QUrl> omleiding(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
    return std::nullopt;
  const QByteArray naar = reply.rawHeader("Location").trimmed();
  if (naar.isEmpty()) return std::nullopt;
  return reply.url().resolved(QUrl::fromEncoded(naar, QUrl::TolerantMode));
}

bool gaat_letterlijk(const std::string& url, const QUrl& u) {
  const auto na_schema = url.find("://");
  if (na_schema == std::string::npos) return false;
  const auto begin = url.find_first_of("/?#", na_schema + 3);
  std::string doel = begin == std::string::npos ? std::string() : url.substr(begin);
  doel = doel.substr(0, doel.find('#'));
  if (doel.empty() || doel.front() == '?') doel.insert(0, "/");
  QUrl kopie = u;
  if (kopie.path().isEmpty()) kopie.setPath(QStringLiteral("/"));
  const QByteArray qt = kopie.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority |
                                        QUrl::RemoveFragment | QUrl::FullyEncoded |
                                        QUrl::NormalizePathSegments);
  return qt == QByteArray(doel.data(), static_cast<qsizetype>(doel.size()));
}

}  // namespace tervalo::netwerk
