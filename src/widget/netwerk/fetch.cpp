#include "prayer/fetch.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "core/json_text.h"

namespace tervalo {
namespace {

// What a call hands to the network thread.
struct Verzoek {
  QUrl url;
  QList<std::pair<QByteArray, QByteArray>> headers;
  int timeout_ms = 1000;
  QString extra_ca;  // empty: the system store only
  Kanaal kanaal = Kanaal::algemeen;
  std::shared_ptr<Afbreker> afbreker;  // may be null
};

// What comes back: the answer, and for an unclassified failure Qt's code.
struct Uitslag {
  FetchAntwoord antwoord;
  int qt_code = 0;
};

using Belofte = std::shared_ptr<std::promise<Uitslag>>;

// One exchange under way: its request (the address moves with each
// redirect), the redirects followed, and what has come of the current answer.
struct Uitwisseling {
  Verzoek verzoek;
  Belofte belofte;
  std::optional<QSslConfiguration> extra;  // trusting the extra CA alone; none without one
  bool met_extra = false;                  // this attempt trusts the extra CA, not the system
  int omleidingen = 0;
  std::string body;
  bool te_groot = false;
  bool mislukt = false;  // a handler failed (out of memory): the exchange was aborted
  bool afgebroken = false;  // the caller's Afbreker ended it
  QList<QSslError> ssl_fouten;
  bool beantwoord = false;
};

bool is_http_status_fout(QNetworkReply::NetworkError e) {
  // The codes Qt gives for an HTTP error status; the server did answer.
  switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

FetchFout tls_soort(const QList<QSslError>& fouten) {
  bool niet_vertrouwd = false, verkeerde_naam = false, verlopen = false;
  for (const QSslError& f : fouten) {
    switch (f.error()) {
      case QSslError::UnableToGetIssuerCertificate:
      case QSslError::UnableToGetLocalIssuerCertificate:
      case QSslError::UnableToVerifyFirstCertificate:
      case QSslError::SelfSignedCertificate:
      case QSslError::SelfSignedCertificateInChain:
      case QSslError::CertificateUntrusted:
      case QSslError::CertificateRejected:
      case QSslError::InvalidCaCertificate:
        niet_vertrouwd = true;
        break;
      case QSslError::HostNameMismatch:
        verkeerde_naam = true;
        break;
      case QSslError::CertificateExpired:
      case QSslError::CertificateNotYetValid:
        verlopen = true;
        break;
      default:
        break;
    }
  }
  if (niet_vertrouwd) return FetchFout::tls_niet_vertrouwd;
  if (verkeerde_naam) return FetchFout::tls_verkeerde_naam;
  if (verlopen) return FetchFout::tls_verlopen;
  return FetchFout::tls;
}

FetchFout soort(const QNetworkReply& reply, const Uitwisseling& u) {
  if (u.afgebroken) return FetchFout::afgebroken;
  if (u.mislukt) return FetchFout::netwerk;
  if (u.te_groot) return FetchFout::te_groot;
  const QNetworkReply::NetworkError e = reply.error();
  switch (e) {
    case QNetworkReply::NoError:
      return FetchFout::geen;
    case QNetworkReply::HostNotFoundError:
      return FetchFout::naam_onbekend;
    case QNetworkReply::ConnectionRefusedError:
      return FetchFout::geweigerd;
    case QNetworkReply::SslHandshakeFailedError:
      return tls_soort(u.ssl_fouten);
    // Nothing here aborts but for a body over the cap, so a cancelled
    // exchange is one that the transfer time-out ended.
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
      return FetchFout::time_out;
    case QNetworkReply::RemoteHostClosedError:
      return FetchFout::verbroken;
    default:
      break;
  }
  // The status is not looked at: an error status with its whole body is an answer.
  if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && is_http_status_fout(e))
    return FetchFout::geen;
  return FetchFout::netwerk;
}

// Where a redirect points, resolved against the address it came from; nothing
// for any other answer (a 3xx without a Location is an answer like any other).
std::optional<QUrl> omleiding(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
    return std::nullopt;
  const QByteArray naar = reply.rawHeader("Location").trimmed();
  if (naar.isEmpty()) return std::nullopt;
  return reply.url().resolved(QUrl::fromEncoded(naar, QUrl::TolerantMode));
}

// The proxies of the environment (kies_proxy) for Qt; read afresh for every
// connection Qt opens.
class OmgevingsProxy : public QNetworkProxyFactory {
 public:
  QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
    try {
      const QUrl& url = query.url();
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
};

// OpenSSL without its error texts. Qt's TLS backend loads the library at the
// first secure exchange and has it load the texts of all its errors: some
// 0.3 MiB resident for the rest of the run, for messages this program never
// shows (a failure is named from Qt's codes, fout_tekst). OpenSSL keeps what
// it was told at its initialisation, so it is told first, here, with the same
// library Qt loads: it still reads its configuration file (the system's
// policy) and verifies as before. Without that library nothing changes.
void openssl_zonder_foutteksten() {
  static std::once_flag eens;
  std::call_once(eens, [] {
    // Stays loaded: Qt's backend uses this same library.
    const std::string naam = "libssl.so." + std::to_string(OPENSSL_SHLIB_VERSION);
    void* ssl = dlopen(naam.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (ssl == nullptr) return;
    const auto init = reinterpret_cast<decltype(&OPENSSL_init_ssl)>(dlsym(ssl, "OPENSSL_init_ssl"));
    if (init != nullptr)
      init(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
  });
}

class Netwerk;

// Posts f to the network object when the network thread runs; false otherwise.
template <class F>
bool post_naar_bestaand_netwerk(F&& f);

// Owns the network access managers; lives in the network thread, and so do
// all replies.
class Netwerk : public QObject {
 public:
  void haal(const Verzoek& v, const Belofte& belofte) {
    std::shared_ptr<Uitwisseling> u;
    try {
      u = std::make_shared<Uitwisseling>();
      u->verzoek = v;
      u->belofte = belofte;
      if (v.afbreker && v.afbreker->afgebroken()) {
        beantwoord(*u, {{{}, FetchFout::afgebroken}, 0});
        return;
      }
      openssl_zonder_foutteksten();
      if (!v.extra_ca.isEmpty()) u->extra = extra_configuratie(v.extra_ca);
      u->met_extra = u->extra.has_value();
      stuur(u);
    } catch (...) {
      // With no exchange made at all the promise goes unanswered, which ends
      // the caller's wait as well.
      if (u && u->belofte) beantwoord(*u, {{{}, FetchFout::netwerk}, 0});
    }
  }

 private:
  static void beantwoord(Uitwisseling& u, Uitslag uitslag) {
    if (u.beantwoord) return;
    u.beantwoord = true;
    if (u.verzoek.afbreker) u.verzoek.afbreker->zet_stop({});
    u.belofte->set_value(std::move(uitslag));
  }

  // Reads what has arrived; past MAX_BODY the exchange is aborted.
  static void lees(QNetworkReply* reply, Uitwisseling& u) {
    const QByteArray deel = reply->readAll();
    if (u.body.size() + static_cast<std::size_t>(deel.size()) > MAX_BODY) {
      u.te_groot = true;
      u.body.clear();
      reply->abort();  // emits finished at once
      return;
    }
    u.body.append(deel.constData(), static_cast<std::size_t>(deel.size()));
  }

  // Redirects are followed here rather than by Qt, which takes a 3xx without
  // a Location for a failed redirect and loses its body. Each one must lead
  // to https, whatever the origin's scheme.
  void klaar(QNetworkReply* reply, const std::shared_ptr<Uitwisseling>& u) {
    reply->deleteLater();
    if (!u->te_groot && !u->mislukt && reply->isOpen()) lees(reply, *u);
    Uitslag uitslag;
    uitslag.antwoord.fout = soort(*reply, *u);
    if (uitslag.antwoord.fout == FetchFout::tls_niet_vertrouwd && u->met_extra) {
      // The extra CA does not vouch for this server: the system store next.
      // The handshake failed, so no request went out yet.
      u->met_extra = false;
      u->ssl_fouten.clear();
      stuur(u);
      return;
    }
    if (uitslag.antwoord.gelukt()) {
      if (const auto naar = omleiding(*reply)) {
        if (naar->scheme() != QLatin1String("https") || naar->host().isEmpty()) {
          uitslag.antwoord.fout = FetchFout::onveilige_omleiding;
        } else if (++u->omleidingen > MAX_OMLEIDINGEN) {
          uitslag.antwoord.fout = FetchFout::te_veel_omleidingen;
        } else {
          u->verzoek.url = *naar;
          u->body.clear();
          u->ssl_fouten.clear();
          u->met_extra = u->extra.has_value();
          stuur(u);
          return;
        }
      }
    }
    if (uitslag.antwoord.gelukt()) {
      uitslag.antwoord.body = std::move(u->body);
    } else {
      uitslag.qt_code = static_cast<int>(reply->error());
    }
    beantwoord(*u, std::move(uitslag));
  }

  void stuur(const std::shared_ptr<Uitwisseling>& u) {
    const Verzoek& v = u->verzoek;
    QNetworkRequest r(v.url);
    r.setTransferTimeout(v.timeout_ms);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // No cookies kept or sent: each exchange stands alone.
    r.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    r.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [naam, waarde] : v.headers) r.setRawHeader(naam, waarde);
    if (u->met_extra) r.setSslConfiguration(*u->extra);

    QNetworkReply* reply = manager(u->met_extra ? v.extra_ca : QString(), v.kanaal)->get(r);
    if (v.afbreker) {
      // Called on any thread; the abort itself is done here, on the network thread.
      std::weak_ptr<Uitwisseling> zwak = u;
      QPointer<QNetworkReply> antwoord = reply;
      v.afbreker->zet_stop([zwak, antwoord] {
        post_naar_bestaand_netwerk([zwak, antwoord](Netwerk&) {
          auto uitwisseling = zwak.lock();
          if (!uitwisseling || !antwoord) return;
          uitwisseling->afgebroken = true;
          antwoord->abort();  // emits finished at once
        });
      });
    }
    // No exception leaves a handler into the event loop, whichever
    // application object runs it.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, u] {
      try {
        if (!u->te_groot && !u->mislukt) lees(reply, *u);
      } catch (...) {
        u->mislukt = true;
        u->body.clear();
        reply->abort();  // emits finished at once
      }
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [u](const QList<QSslError>& fouten) {
      try {
        u->ssl_fouten += fouten;
      } catch (...) {
        u->mislukt = true;  // the handshake fails all the same
      }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, u] {
      try {
        klaar(reply, u);
      } catch (...) {
        beantwoord(*u, {{{}, FetchFout::netwerk}, 0});
      }
    });
  }

  // One manager per trust setting (the system store, or one extra CA file),
  // so that a connection kept open under one is never reused under another,
  // and per channel, so that each has its own connections. Proxies come from
  // the environment (OmgevingsProxy), one factory for all.
  QNetworkAccessManager* manager(const QString& extra_ca, Kanaal kanaal) {
    const auto sleutel = std::make_pair(extra_ca, kanaal);
    auto it = managers_.find(sleutel);
    if (it == managers_.end()) {
      auto* m = new QNetworkAccessManager(this);
      m->setProxyFactory(new OmgevingsProxy);  // the manager owns it
      it = managers_.emplace(sleutel, m).first;
    }
    return it->second;
  }

  // The extra CA file (read afresh for every exchange) as the only trusted
  // CA; nothing when the file holds no certificate. Qt consults the system
  // store only while no CA is set on a configuration, and listing the
  // system's certificates along with it would cost some 3 MiB and 0.15 s, so
  // the two are tried in turn instead: the extra CA first, then the system.
  static std::optional<QSslConfiguration> extra_configuratie(const QString& extra_ca) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(extra_ca, QSsl::Pem);
    if (extra.isEmpty()) return std::nullopt;
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates(extra);
    return c;
  }

  std::map<std::pair<QString, Kanaal>, QNetworkAccessManager*> managers_;
};

// The network thread and its object, made at the first exchange and kept
// until stop_netwerk (the process ends with _Exit: nothing else tears it
// down). The mutex covers making, posting to and ending them.
struct NetwerkDraad {
  std::mutex mutex;
  QThread* draad = nullptr;
  Netwerk* obj = nullptr;
};

NetwerkDraad& netwerk_draad() {
  static NetwerkDraad d;
  return d;
}

// Posts f to the network object, made first if need be; false if Qt refused it.
template <class F>
bool post_naar_netwerk(F&& f) {
  NetwerkDraad& d = netwerk_draad();
  std::lock_guard<std::mutex> hold(d.mutex);
  if (d.obj == nullptr) {
    d.draad = new QThread;
    d.draad->setObjectName(QStringLiteral("tervalo-netwerk"));
    d.obj = new Netwerk;
    d.obj->moveToThread(d.draad);
    d.draad->start();
  }
  Netwerk* n = d.obj;
  return QMetaObject::invokeMethod(n, [n, f = std::forward<F>(f)] { f(*n); }, Qt::QueuedConnection);
}

template <class F>
bool post_naar_bestaand_netwerk(F&& f) {
  NetwerkDraad& d = netwerk_draad();
  std::lock_guard<std::mutex> hold(d.mutex);
  if (d.obj == nullptr) return false;
  Netwerk* n = d.obj;
  return QMetaObject::invokeMethod(n, [n, f = std::forward<F>(f)] { f(*n); }, Qt::QueuedConnection);
}

// The Afbreker of this thread's exchanges (AfbreekBereik); null when none.
thread_local std::shared_ptr<Afbreker> t_afbreker;

std::optional<std::pair<QByteArray, QByteArray>> kopregel(const std::string& h) {
  const auto dubbelepunt = h.find(':');
  if (dubbelepunt == std::string::npos || dubbelepunt == 0) return std::nullopt;
  auto begin = h.find_first_not_of(" \t", dubbelepunt + 1);
  if (begin == std::string::npos) begin = h.size();
  return std::make_pair(QByteArray(h.data(), static_cast<qsizetype>(dubbelepunt)),
                        QByteArray(h.data() + begin, static_cast<qsizetype>(h.size() - begin)));
}

// Whether Qt will send the request target (path and query) exactly as
// written. It removes "." and ".." segments and decodes escaped letters and
// digits; an address it would change is not sent at all.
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

Uitslag voer_uit(const std::string& url, const DienstAdres& adres,
                 const std::vector<std::string>& headers, Kanaal kanaal) {
  // Without an application object the thread's event loop would never run.
  if (QCoreApplication::instance() == nullptr) return {{{}, FetchFout::geen_toepassing}, 0};

  Verzoek v;
  v.url = QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())),
                            QUrl::StrictMode);
  const QString schema = v.url.scheme();
  if (!v.url.isValid() || v.url.host().isEmpty() ||
      (schema != QLatin1String("https") && schema != QLatin1String("http")) ||
      !gaat_letterlijk(url, v.url))
    return {{{}, FetchFout::ongeldig_adres}, 0};
  for (const auto& h : headers) {
    auto paar = kopregel(h);
    if (!paar) return {{{}, FetchFout::ongeldig_adres}, 0};
    v.headers.append(std::move(*paar));
  }
  const long s = adres.timeout_s < 1 ? 1 : (adres.timeout_s > INT_MAX / 1000 ? INT_MAX / 1000 : adres.timeout_s);
  v.timeout_ms = static_cast<int>(s * 1000);
  v.extra_ca = QString::fromStdString(adres.extra_ca);
  v.kanaal = kanaal;
  v.afbreker = t_afbreker;
  if (v.afbreker && v.afbreker->afgebroken()) return {{{}, FetchFout::afgebroken}, 0};

  // Only the exchange holds the promise: should it be dropped unanswered,
  // the wait below ends.
  auto belofte = std::make_shared<std::promise<Uitslag>>();
  auto toekomst = belofte->get_future();
  if (!post_naar_netwerk([v, belofte = std::move(belofte)](Netwerk& n) { n.haal(v, belofte); }))
    return {{{}, FetchFout::netwerk}, 0};
  try {
    return toekomst.get();
  } catch (const std::future_error&) {
    // The network thread ended with this exchange still under way.
    return {{{}, FetchFout::netwerk}, 0};
  }
}

std::string fout_tekst(FetchFout f, const DienstAdres& adres, int qt_code) {
  switch (f) {
    case FetchFout::geen: return "geen fout";
    case FetchFout::geen_toepassing: return "er is geen Qt-toepassing";
    case FetchFout::ongeldig_adres: return "ongeldig adres";
    case FetchFout::naam_onbekend: return "naam niet gevonden";
    case FetchFout::geweigerd: return "verbinding geweigerd";
    case FetchFout::tls_niet_vertrouwd: return "TLS: certificaat niet vertrouwd";
    case FetchFout::tls_verkeerde_naam: return "TLS: certificaat niet voor deze naam";
    case FetchFout::tls_verlopen: return "TLS: certificaat verlopen of nog niet geldig";
    case FetchFout::tls: return "TLS-handshake mislukt";
    case FetchFout::time_out:
      return "time-out: " + std::to_string(adres.timeout_s < 1 ? 1 : adres.timeout_s) +
             " s niets ontvangen";
    case FetchFout::te_groot: return "antwoord groter dan 8 MiB";
    case FetchFout::onveilige_omleiding: return "omleiding naar een adres zonder https geweigerd";
    case FetchFout::te_veel_omleidingen:
      return "meer dan " + std::to_string(MAX_OMLEIDINGEN) + " omleidingen";
    case FetchFout::verbroken: return "verbinding verbroken voor het antwoord compleet was";
    case FetchFout::netwerk: return "netwerkfout (Qt-code " + std::to_string(qt_code) + ")";
    case FetchFout::afgebroken: return "afgebroken";
  }
  return "onbekende fout";
}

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

// Records how an exchange with `url` ended (`wat` the failure, nothing for a
// success) and writes the line of a failure that changes its origin's state.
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

// The exchange, with its line when it changes the origin's state; an
// exchange the caller ended changes nothing.
Uitslag voer_uit_en_meld(const std::string& url, const DienstAdres& adres,
                         const std::vector<std::string>& headers, Kanaal kanaal, bool json) {
  Uitslag u = voer_uit(url, adres, headers, kanaal);
  if (u.antwoord.fout == FetchFout::afgebroken) return u;
  if (!u.antwoord.gelukt()) {
    meld(url, fout_tekst(u.antwoord.fout, adres, u.qt_code));
  } else if (!json) {
    meld(url, std::nullopt);
  }
  return u;
}

}  // namespace

void stop_netwerk() {
  NetwerkDraad& d = netwerk_draad();
  std::lock_guard<std::mutex> hold(d.mutex);
  if (d.obj == nullptr) return;
  // The managers go with the object, on their own thread, and with them
  // their connections and Qt's thread for HTTP; an exchange still under way
  // ends as a failure.
  Netwerk* obj = d.obj;
  QMetaObject::invokeMethod(obj, [obj] { delete obj; }, Qt::BlockingQueuedConnection);
  d.draad->quit();
  d.draad->wait();
  delete d.draad;
  d.draad = nullptr;
  d.obj = nullptr;
}

FetchAntwoord fetch_body(const std::string& url, const DienstAdres& adres,
                         const std::vector<std::string>& headers, Kanaal kanaal) {
  return std::move(voer_uit_en_meld(url, adres, headers, kanaal, false).antwoord);
}

std::optional<nlohmann::ordered_json> fetch_json(const std::string& url, const DienstAdres& adres,
                                                 std::vector<std::string> headers, Kanaal kanaal) {
  Uitslag u = voer_uit_en_meld(url, adres, headers, kanaal, true);
  if (!u.antwoord.gelukt()) return std::nullopt;
  auto json = lees_json(u.antwoord.body);
  meld(url, json ? std::nullopt : std::optional<std::string>("antwoord is geen JSON"));
  return json;
}

void Afbreker::breek_af() {
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    afgebroken_ = true;
    stop = stop_;
  }
  if (stop) stop();
}

void Afbreker::zet_stop(std::function<void()> stop) {
  bool nu = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = stop;
    nu = afgebroken_ && stop_;
  }
  // Ended between the check before sending and this point: at once.
  if (nu) stop();
}

AfbreekBereik::AfbreekBereik(std::shared_ptr<Afbreker> afbreker) : vorige_(std::move(t_afbreker)) {
  t_afbreker = std::move(afbreker);
}

AfbreekBereik::~AfbreekBereik() { t_afbreker = std::move(vorige_); }

std::optional<ProxyAdres> kies_proxy(const std::string& schema, const std::string& host,
                                     const Omgeving& omgeving) {
  const auto lees = [&omgeving](const char* naam) -> std::string {
    const char* w = omgeving ? omgeving(naam) : nullptr;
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
  while (begin <= uitzonderingen.size()) {
    std::size_t eind = uitzonderingen.find(',', begin);
    if (eind == std::string::npos) eind = uitzonderingen.size();
    std::string naam = uitzonderingen.substr(begin, eind - begin);
    begin = eind + 1;
    const auto a = naam.find_first_not_of(" \t");
    if (a == std::string::npos) continue;
    naam = klein(naam.substr(a, naam.find_last_not_of(" \t") - a + 1));
    if (naam == "*") return std::nullopt;
    if (naam.rfind("*.", 0) == 0) naam.erase(0, 1);
    if (!naam.empty() && naam.front() == '.') naam.erase(0, 1);
    if (naam.empty()) continue;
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
  p.poort = u.port(1080);
  p.gebruiker = u.userName().toStdString();
  p.wachtwoord = u.password().toStdString();
  return p;
}

}  // namespace tervalo
