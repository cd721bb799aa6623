#pragma once
// Proxies from the environment as curl reads it: https_proxy, HTTPS_PROXY,
// all_proxy, ALL_PROXY (http_proxy for http), and no_proxy / NO_PROXY for the
// hosts that go direct.
#include <QNetworkProxyFactory>

#include <functional>
#include <optional>
#include <string>

namespace tervalo {

// A proxy as the environment names it.
struct ProxyAdres {
  std::string schema;  // "http" or "socks5"
  std::string host;
  int poort = 0;
  std::string gebruiker, wachtwoord;
};
// Reads one environment variable; null when it is not set.
using Omgeving = std::function<const char*(const char*)>;
// The proxy for a request with `schema` to `host`, by the variables curl
// reads; nothing for a direct connection (none set, no_proxy names the host,
// or a proxy of a kind Qt cannot use).
std::optional<ProxyAdres> kies_proxy(const std::string& schema, const std::string& host,
                                     const Omgeving& omgeving);

namespace netwerk {

// kies_proxy over the process's environment, for Qt; read afresh for every
// connection Qt opens.
class OmgevingsProxy : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

}  // namespace netwerk
}  // namespace tervalo
