#include "netwerk/logboek.h"

#include <QByteArray>
#include <QUrl>

#include <cstdio>
#include <map>
#include <mutex>

namespace tervalo::netwerk {
namespace {

// The address as far as it may be shown: scheme, host, port and path, never
// the query (it holds the user's place and search texts) nor any user info.
std::string toonbaar_adres(const std::string& url) {
  const QUrl u = QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())),
                                   QUrl::TolerantMode);
  if (u.host().isEmpty()) return "(ongeldig adres)";
  return u.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toStdString();
}

// The origin of an address (scheme, host, port): what the state of the
// failure lines is kept for.
std::string herkomst(const std::string& url) {
  const QUrl u = QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())),
                                   QUrl::TolerantMode);
  if (u.host().isEmpty()) return "(ongeldig adres)";
  return u.toEncoded(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
      .toStdString();
}

// The last failure of each origin, until its next success.
std::mutex g_toestand_mutex;
std::map<std::string, std::string> g_toestand;

}  // namespace

void meld(const std::string& url, const std::optional<std::string>& wat) {
  try {
    const std::string sleutel = herkomst(url);
    {
      std::lock_guard<std::mutex> hold(g_toestand_mutex);
      if (!wat) {
        g_toestand.erase(sleutel);
        return;
      }
      auto it = g_toestand.find(sleutel);
      if (it != g_toestand.end() && it->second == *wat) return;
      g_toestand[sleutel] = *wat;
    }
    const std::string regel =
        "tervalo-widget: ophalen van " + toonbaar_adres(url) + " mislukt: " + *wat + "\n";
    std::fwrite(regel.data(), 1, regel.size(), stderr);
  } catch (...) {
    // a line on standard error is not worth failing the exchange for
  }
}

}  // namespace tervalo::netwerk
