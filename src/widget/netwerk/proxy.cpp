/*
 * Chooses the proxy for each connection from the environment variables. Qt calls queryProxy, which
 * takes scheme and host from the query and leaves the choice to kies_proxy; that checks the
 * no_proxy exceptions first, then reads the proxy variable for the scheme. The variables come in
 * through a function, so the choice itself does not depend on the real environment. No match, an
 * unusable value or an exception all end in a direct connection.
 */
#include "netwerk/proxy.h"

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <cstdlib>
#include <vector>

namespace tervalo {

namespace netwerk {

QList<QNetworkProxy> OmgevingsProxy::queryProxy(const QNetworkProxyQuery& query) {
  try {
    const QUrl& url = query.url();
    // A query without a valid URL, as for a bare socket, still has a protocol tag and a peer name
    // to choose by.
    const std::string schema = (url.isValid() ? url.scheme() : query.protocolTag()).toStdString();
    const std::string host = (url.isValid() ? url.host() : query.peerHostName()).toStdString();
    const auto p = kies_proxy(schema, host, [](const char* naam) { return std::getenv(naam); });
    if (p) {
      return {QNetworkProxy(p->schema == "socks5" ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                            QString::fromStdString(p->host), static_cast<quint16>(p->poort),
                            QString::fromStdString(p->gebruiker), QString::fromStdString(p->wachtwoord))};
    }
  } catch (...) {
    // no proxy rather than no answer
  }
  return {QNetworkProxy(QNetworkProxy::NoProxy)};
}

}  // namespace netwerk

std::optional<ProxyAdres> kies_proxy(const std::string& schema, const std::string& host,
                                     const Omgeving& omgeving) {
  const auto lees = [&omgeving](const char* naam) -> std::string {
    const char* w = omgeving ? omgeving(naam) : nullptr;
    // An unset variable and an empty one both read as empty, so an empty https_proxy does not
    // switch the proxy off: the search goes on to HTTPS_PROXY.
    return w ? std::string(w) : std::string();
  };
  const auto klein = [](std::string t) {
    for (char& c : t)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
  };
  // no_proxy: names separated by commas (blanks allowed), "*" for all; a
  // name covers itself and every name below it, a leading dot or "*." aside.
  std::string uitzonderingen = lees("no_proxy");
  if (uitzonderingen.empty()) uitzonderingen = lees("NO_PROXY");
  const std::string doel = klein(host);
  std::size_t begin = 0;
  // With <= an empty list still makes one pass, which finds a blank name and skips it; begin then
  // lies past the end and the loop stops.
  while (begin <= uitzonderingen.size()) {
    std::size_t eind = uitzonderingen.find(',', begin);
    if (eind == std::string::npos) eind = uitzonderingen.size();
    std::string naam = uitzonderingen.substr(begin, eind - begin);
    begin = eind + 1;
    const auto a = naam.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    naam = klein(naam.substr(a, naam.find_last_not_of(" \t") - a + 1));
    if (naam == "*") return std::nullopt;
    // Only the star goes here and the next line takes the dot: "*.example.org" becomes
    // ".example.org", then "example.org", which also covers the bare name.
    if (naam.rfind("*.", 0) == 0) naam.erase(0, 1);
    if (!naam.empty() && naam.front() == '.') naam.erase(0, 1);
    if (naam.empty()) continue;
    // The character before the matching tail must be a dot: for "example.org", "a.example.org" has
    // one at index 13 - 11 - 1 = 1 and matches, while "badexample.org" has a "d" there and does
    // not.
    if (doel == naam ||
        (doel.size() > naam.size() && doel.compare(doel.size() - naam.size(), naam.size(), naam) == 0 &&
         doel[doel.size() - naam.size() - 1] == '.'))
      return std::nullopt;
  }
  // The first variable set names the proxy; http_proxy only in lower case.
  std::string waarde;
  const std::string s = klein(schema);
  const std::vector<const char*> namen =
      s == "https" ? std::vector<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
                   : std::vector<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"};
  for (const char* naam : namen) {
    waarde = lees(naam);
    if (!waarde.empty()) break;
  }
  if (waarde.empty()) return std::nullopt;
  // Without a scheme, "proxy:3128" would be read as scheme "proxy", so http is put in front before
  // parsing.
  if (waarde.find("://") == std::string::npos) waarde = "http://" + waarde;
  const QUrl u(QString::fromStdString(waarde), QUrl::TolerantMode);
  if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
  ProxyAdres p;
  const std::string soort = klein(u.scheme().toStdString());
  if (soort == "http") {
    p.schema = "http";
  } else if (soort == "socks5" || soort == "socks5h") {
    p.schema = "socks5";
  } else {
    return std::nullopt;  // a kind Qt cannot speak (https, socks4)
  }
  p.host = u.host().toStdString();
  // A value without a port gets 1080, for http as well as socks5.
  p.poort = u.port(1080);
  // QUrl hands these out decoded, so a "%40" in the variable reaches the proxy as "@".
  p.gebruiker = u.userName().toStdString();
  p.wachtwoord = u.password().toStdString();
  return p;
}

}  // namespace tervalo
