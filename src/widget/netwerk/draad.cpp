#include "netwerk/draad.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QThread>

#include <dlfcn.h>
#include <openssl/opensslv.h>
#include <openssl/ssl.h>

#include <climits>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "netwerk/fouten.h"
#include "netwerk/omleiding.h"
#include "netwerk/proxy.h"

namespace tervalo {
namespace netwerk {
namespace {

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
// down). The mutex covers making them, posting to them and taking them out
// to be ended; no thread waits for the network thread while holding it.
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

}  // namespace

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

bool op_netwerkdraad(std::function<void()> taak) {
  return post_naar_netwerk([taak = std::move(taak)](Netwerk&) { taak(); });
}

}  // namespace netwerk

using namespace netwerk;

void stop_netwerk() {
  // Taken out under the mutex and ended outside it: the network thread takes
  // the same mutex (an exchange ended while it starts posts its abort), and
  // waiting for that thread while holding it could wait for ever. From here
  // on a post finds no network, and the next exchange starts a new one.
  Netwerk* obj = nullptr;
  QThread* draad = nullptr;
  {
    NetwerkDraad& d = netwerk_draad();
    std::lock_guard<std::mutex> hold(d.mutex);
    obj = std::exchange(d.obj, nullptr);
    draad = std::exchange(d.draad, nullptr);
  }
  if (obj == nullptr) return;
  // The managers go with the object, on their own thread, and with them
  // their connections and Qt's thread for HTTP; an exchange still under way
  // ends as a failure.
  QMetaObject::invokeMethod(obj, [obj] { delete obj; }, Qt::BlockingQueuedConnection);
  draad->quit();
  draad->wait();
  delete draad;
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

}  // namespace tervalo
