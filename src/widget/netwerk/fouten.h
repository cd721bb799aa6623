#pragma once
// How an exchange ended, in the kinds of FetchFout, and the words of each for
// the line on standard error.
#include <QNetworkReply>

#include <string>

#include "netwerk/fetch.h"
#include "netwerk/uitwisseling.h"

namespace tervalo::netwerk {

// The kind of the finished `reply` of exchange `u`: an answer whatever its
// HTTP status, or the reason there is none.
FetchFout soort(const QNetworkReply& reply, const Uitwisseling& u);

// The failure in Dutch, with Qt's code for an unclassified one.
std::string fout_tekst(FetchFout f, const DienstAdres& adres, int qt_code);

}  // namespace tervalo::netwerk
