#pragma once
// The back office's listener: one address, plain HTTP or TLS. Per request the
// header within 10 s (at most 8 KiB), then the checks of Kantoor::voor, then
// the body (when one may come) on a deadline of its own, read by the event
// loop so that a slow body holds no worker; then the answer is made on a small
// pool of workers (they may wait for a password hash or git) and written back.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "kantoor/kantoor.h"

namespace tervalo::kantoor {

struct ServerInstellingen {
  boost::asio::ip::tcp::endpoint adres;
  std::string cert, key;  // TLS when both are given
  std::chrono::milliseconds kop{10000};       // first byte to complete header
  std::chrono::milliseconds lichaam{300000};  // the body, after the header
  std::chrono::milliseconds stilte{30000};    // an idle kept-alive connection
  std::chrono::milliseconds schrijven{60000}; // the answer to be taken
  std::size_t kop_bytes = 8 * 1024;
  std::size_t max_verbindingen = 1000;
  unsigned werkers = 4;                       // the pool's threads
};

class Server {
 public:
  // Binds and listens; throws std::runtime_error with a Dutch reason.
  Server(boost::asio::io_context& ioc, const ServerInstellingen& inst, Kantoor& kantoor);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  boost::asio::ip::tcp::endpoint adres() const;
  bool tls() const;
  void start();
  void stop();
  std::size_t open_verbindingen() const;

  struct Binnen;

 private:
  std::shared_ptr<Binnen> b_;
};

}  // namespace tervalo::kantoor
