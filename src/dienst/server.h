#pragma once
// Listening and accepting: one TCP address, plain HTTP or TLS (1.2 and up,
// with the given certificate chain and key). Accepts until stopped; over the
// connection limit a new connection is closed at once; out of file
// descriptors, it sheds the waiting connection (a descriptor kept in reserve
// for that) and tries again shortly, so it keeps accepting once some are free.
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "dienst/verbinding.h"

namespace tervalo::dienst {

struct ServerInstellingen {
  boost::asio::ip::tcp::endpoint adres;
  std::string cert;  // PEM certificate chain; TLS when cert and key are given
  std::string key;
  Grenzen grenzen;
};

class Server {
 public:
  // Binds and listens; throws std::runtime_error with a Dutch reason (address
  // in use, certificate not readable) when it cannot.
  Server(boost::asio::io_context& ioc, const ServerInstellingen& instellingen, Omgeving omgeving,
         Meting* meting);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint adres() const;
  bool tls() const;
  void start();
  // Stops accepting and closes idle connections; a request in flight is
  // answered and its connection closed then. Any thread.
  void stop();
  std::size_t open_verbindingen() const;

 private:
  class Luisteraar;
  std::shared_ptr<Luisteraar> luisteraar_;
};

}  // namespace tervalo::dienst
