#pragma once
// What goes between a calling thread and the network thread for one exchange
// (inside the network layer only).
#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "netwerk/fetch.h"

namespace tervalo::netwerk {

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

}  // namespace tervalo::netwerk
