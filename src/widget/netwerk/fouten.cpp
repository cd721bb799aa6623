/*
 * Turns the end of an exchange into one FetchFout and that kind into Dutch words. soort weighs the
 * exchange's own flags first, then Qt's error code, with the collected TLS errors refining a
 * failed handshake; an HTTP error status still counts as an answer. fout_tekst works from the kind
 * alone, adding the time-out or Qt's code where the kind does not say enough.
 */
#include "netwerk/fouten.h"

#include <QNetworkRequest>

namespace tervalo::netwerk {
namespace {

bool is_http_status_fout(QNetworkReply::NetworkError e) {
  // The codes Qt gives for an HTTP error status; the server did answer.
  switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    // This one and UnknownServerError are Qt's catch-alls for the 4xx and 5xx statuses without a
    // code of their own, such as 429 and 502. A code left out of this list, such as
    // ProxyAuthenticationRequiredError, ends as a network failure even though a status came in.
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

// One handshake can report several errors in any order, so they are gathered first and a fixed
// ranking picks the kind: an expired, self-signed certificate gives tls_niet_vertrouwd, not
// tls_verlopen. An empty list, or one with only other errors, gives plain tls.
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

}  // namespace

FetchFout soort(const QNetworkReply& reply, const Uitwisseling& u) {
  // These flags must be read before Qt's code: a reply that was aborted carries
  // OperationCanceledError, which the switch below would call a time-out.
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
  // A status alone does not make an answer: the transfer can still break after the headers,
  // leaving a valid status beside an error that is not an HTTP one.
  return FetchFout::netwerk;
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
      // A time-out below one second is shown as 1, so 0 reads as "1 s".
      return "time-out: " + std::to_string(adres.timeout_s < 1 ? 1 : adres.timeout_s) +
             " s niets ontvangen";
    // The size is written out here, so it has to change together with MAX_BODY.
    case FetchFout::te_groot: return "antwoord groter dan 8 MiB";
    case FetchFout::onveilige_omleiding: return "omleiding naar een adres zonder https geweigerd";
    case FetchFout::te_veel_omleidingen:
      return "meer dan " + std::to_string(MAX_OMLEIDINGEN) + " omleidingen";
    case FetchFout::verbroken: return "verbinding verbroken voor het antwoord compleet was";
    case FetchFout::netwerk: return "netwerkfout (Qt-code " + std::to_string(qt_code) + ")";
    case FetchFout::afgebroken: return "afgebroken";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new kind has no words yet.
  return "onbekende fout";
}

}  // namespace tervalo::netwerk
