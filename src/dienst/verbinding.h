#pragma once
// One connection's life, plain or TLS: (TLS handshake,) then per request:
// wait for its first byte (idle limit), read the header and a small body
// (header limit, size limits), answer, and again while the client keeps the
// connection open. Every wait has a deadline; a connection that misses one
// is closed. A connection never holds up another: each runs on a strand of
// its own, and nothing in it blocks.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include "dienst/eindpunten.h"

namespace tervalo::dienst {

class Meting;

struct Grenzen {
  std::chrono::milliseconds kop{10000};      // first byte to complete header (and TLS handshake)
  std::chrono::milliseconds stilte{10000};   // idle keep-alive connection
  std::chrono::milliseconds schrijven{10000};  // the answer to be taken by the client
  std::size_t kop_bytes = 8 * 1024;          // request line and headers together
  std::size_t body_bytes = 8 * 1024;
  std::size_t max_verbindingen = 10000;      // more at once are closed at once
};

class Stopbaar {
 public:
  virtual ~Stopbaar() = default;
  // Closes the connection when it is waiting for a request; else it closes
  // after the answer it is working on.
  virtual void stop() = 0;
};

// What the listener and its connections share.
struct Gedeeld {
  Grenzen grenzen;
  Omgeving omgeving;
  Meting* meting = nullptr;
  std::atomic<bool> stoppen{false};
  std::atomic<std::size_t> open{0};
  std::mutex mutex;
  std::unordered_map<const void*, std::weak_ptr<Stopbaar>> verbindingen;
};

// Starts serving an accepted socket (its executor a strand of its own);
// TLS when `tls` is not null.
void start_verbinding(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context* tls,
                      std::shared_ptr<Gedeeld> gedeeld);

}  // namespace tervalo::dienst
