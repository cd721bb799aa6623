/*
 * Serves the back office over HTTP or TLS with asynchronous Boost.Beast reads and writes. Each
 * accepted connection runs on its own strand through a cycle: wait for a first byte, read the
 * header, let Kantoor::voor decide, read the body, have Kantoor::behandel make the answer on a
 * thread pool, write it, then wait again or close. The connections share one Binnen, which holds
 * the acceptor, the pool, the stop flag and the count of open connections. The caller calls
 * start() and runs the io_context; stop() ends idle connections and lets busy ones finish their
 * answer.
 */
#include "kantoor/server.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>

namespace tervalo::kantoor {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

// Held by shared_ptr from the server, the accept handler and each connection, so it can outlive
// the Server object. The kantoor and ioc references are not owned and must live longer still. The
// flag and the counter are atomic because several threads use them; stoppers is guarded by mutex.
struct Server::Binnen : std::enable_shared_from_this<Server::Binnen> {
  ServerInstellingen inst;
  Kantoor& kantoor;
  net::io_context& ioc;
  tcp::acceptor acceptor;
  std::optional<net::ssl::context> tls;
  net::thread_pool pool;
  std::atomic<bool> stoppen{false};
  std::atomic<std::size_t> open{0};
  std::mutex mutex;
  std::unordered_map<const void*, std::function<void()>> stoppers;

  // The acceptor gets its own strand, and 0 werkers still gives one pool thread. tls stays empty,
  // meaning plain HTTP, until the Server constructor fills it.
  Binnen(net::io_context& ioc, const ServerInstellingen& i, Kantoor& k)
      : inst(i), kantoor(k), ioc(ioc), acceptor(net::make_strand(ioc)), pool(std::max(1u, i.werkers)) {}

  void accepteer();
};

namespace {

using PlatteStroom = beast::tcp_stream;
using TlsStroom = beast::ssl_stream<beast::tcp_stream>;

// Keeps an absent field (nullopt) apart from one that is present but empty.
std::optional<std::string> kop_of_niets(const http::request_header<>& k, http::field f) {
  auto it = k.find(f);
  if (it == k.end()) return std::nullopt;
  return std::string(it->value());
}

// The value of the last field of that name (a proxy appends its own).
std::string laatste(const http::request_header<>& k, http::field f) {
  // An absent field gives an empty string. A list within one field, such as "a, b", comes back
  // whole.
  std::string uit;
  for (auto [it, eind] = k.equal_range(f); it != eind; ++it) uit = std::string(it->value());
  return uit;
}

// One client connection. No container owns it: the handler of the pending operation holds a
// shared_ptr to it, and when the last handler ends without starting another, the object is
// destroyed.
template <class Stroom>
class Verbinding : public std::enable_shared_from_this<Verbinding<Stroom>> {
  static constexpr bool TLS = std::is_same_v<Stroom, TlsStroom>;

 public:
  template <class... Args>
  Verbinding(std::shared_ptr<Server::Binnen> s, Args&&... args)
      : s_(std::move(s)), stroom_(std::forward<Args>(args)...) {
    ++s_->open;
  }
  // Undoes what the constructor and begin() registered. The lock is released at the end of this
  // body, before s_ gives up its hold on the mutex's owner.
  ~Verbinding() {
    std::lock_guard<std::mutex> hold(s_->mutex);
    s_->stoppers.erase(this);
    --s_->open;
  }

  // Separate from the constructor because shared_from_this() works only once a shared_ptr owns the
  // object.
  void begin() {
    boost::system::error_code ec;
    const auto ep = laag().socket().remote_endpoint(ec);
    if (!ec) {
      auto a = ep.address();
      // An IPv4 client on an IPv6 socket appears as ::ffff:a.b.c.d; this turns it into a.b.c.d, so
      // one client has one spelling.
      if (a.is_v6() && a.to_v6().is_v4_mapped()) a = net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
      peer_ = a.to_string();
    }
    {
      std::lock_guard<std::mutex> hold(s_->mutex);
      // A weak pointer, since a shared one in this map would keep the connection from ever being
      // destroyed. stil_ is read on the strand because it is not atomic; a connection busy with a
      // request is left to finish.
      s_->stoppers.emplace(this, [w = this->weak_from_this()] {
        if (auto self = w.lock())
          net::post(self->stroom_.get_executor(), [self] {
            if (self->stil_) self->laag().cancel();
          });
      });
    }
    net::dispatch(stroom_.get_executor(), [self = this->shared_from_this()] {
      if constexpr (TLS) {
        self->laag().expires_after(self->s_->inst.kop);
        self->stroom_.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
          if (ec) return self->sluit();
          self->wacht();
        });
      } else {
        self->wacht();
      }
    });
  }

 private:
  beast::tcp_stream& laag() { return beast::get_lowest_layer(stroom_); }

  // Begins each request. The parser is made anew because it handles one message, while buffer_
  // stays, as it may already hold bytes of the next request.
  void wacht() {
    if (s_->stoppen) return sluit();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(s_->inst.kop_bytes));
    // The body's limit is set once the header is known (Kantoor::voor).
    parser_->body_limit(boost::none);
    // Idle only if nothing is left over from the previous read. A request already in the buffer
    // goes straight to lees_kop() under the shorter-lived header phase instead of waiting for new
    // bytes.
    stil_ = buffer_.size() == 0;
    laag().expires_after(stil_ ? s_->inst.stilte : s_->inst.kop);
    if (!stil_) return lees_kop();
    // Reads the first bytes separately so that their arrival ends the idle state and starts the
    // header's deadline. The buffer is empty here, so 4096 bytes fit within its maximum.
    stroom_.async_read_some(buffer_.prepare(4096), [self = this->shared_from_this()](beast::error_code ec,
                                                                                       std::size_t n) {
      self->stil_ = false;
      if (ec) return self->sluit();
      self->buffer_.commit(n);
      self->laag().expires_after(self->s_->inst.kop);
      self->lees_kop();
    });
  }

  void lees_kop() {
    http::async_read_header(stroom_, buffer_, *parser_,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                              self->kop_gelezen(ec);
                            });
  }

  void kop_gelezen(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return weiger(431, "Verzoekkop te groot");
    // Malformed HTTP gets a 400. A client that closed between requests or halfway through a header
    // gets no answer, nor does a timeout or other network error.
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
      return weiger(400, "Ongeldig verzoek");
    if (ec) return sluit();
    const auto& k = parser_->get();
    kop_ = Kop{};
    kop_.methode = std::string(k.method_string());
    kop_.doel = std::string(k.target());
    kop_.host = laatste(k, http::field::host);
    kop_.origin = kop_of_niets(k, http::field::origin);
    kop_.referer = kop_of_niets(k, http::field::referer);
    kop_.cookie = laatste(k, http::field::cookie);
    kop_.content_type = laatste(k, http::field::content_type);
    kop_.x_forwarded_for = std::string(k["X-Forwarded-For"]);
    {
      std::string xff;
      for (auto [it, eind] = k.equal_range("X-Forwarded-For"); it != eind; ++it) xff = std::string(it->value());
      kop_.x_forwarded_for = xff;
    }
    kop_.x_forwarded_proto = std::string(k["X-Forwarded-Proto"]);
    // Stays empty for a chunked body, whose size is not known beforehand.
    if (auto n = parser_->content_length()) kop_.lengte = *n;
    kop_.peer = peer_;
    kop_.eigen_tls = TLS;
    versie_ = k.version();
    houden_ = k.keep_alive();

    Voorcontrole v = s_->kantoor.voor(kop_);
    if (v.direct) {
      // The body is not read: the connection closes after the answer.
      houden_ = false;
      return schrijf(std::move(*v.direct));
    }
    // No body is expected, so there is nothing to read.
    if (parser_->is_done()) return werk(std::string());
    // With a maximum of 5000, a declared length of 6000 is refused before the body is read. The
    // parser's limit below also catches a chunked body that grows past it.
    if (kop_.lengte && *kop_.lengte > v.max_lichaam) return te_groot();
    parser_->body_limit(v.max_lichaam);
    laag().expires_after(s_->inst.lichaam);
    http::async_read(stroom_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code e, std::size_t) {
      if (e == http::error::body_limit) return self->te_groot();
      if (e) return self->sluit();
      self->werk(std::move(self->parser_->get().body()));
    });
  }

  // Closes after the answer, because the unread rest of the body would otherwise be taken for the
  // next request.
  void te_groot() {
    houden_ = false;
    Antwoord a;
    a.status = 413;
    a.content_type = "text/plain; charset=utf-8";
    a.body = "Te groot: een bestand mag hoogstens 5 MiB groot zijn.\n";
    schrijf(std::move(a));
  }

  // The answer is made on the pool, then written from the connection's strand.
  void werk(std::string lichaam) {
    // No deadline while the pool works, as a password hash or git may take long; schrijf() sets a
    // new one. kop_ can be read from the pool thread because it is not refilled until this answer
    // has been written.
    laag().expires_never();
    net::post(s_->pool, [self = this->shared_from_this(), lichaam = std::move(lichaam)]() mutable {
      Antwoord a;
      try {
        a = self->s_->kantoor.behandel(self->kop_, std::move(lichaam));
      } catch (...) {
        // An exception leaving a pool thread would end the whole process.
        a.status = 500;
        a.content_type = "text/plain; charset=utf-8";
        a.body = "Er ging iets mis.\n";
      }
      net::post(self->stroom_.get_executor(), [self, a = std::move(a)]() mutable { self->schrijf(std::move(a)); });
    });
  }

  // For a header that could not be parsed: versie_ may still be that of an earlier request, so it
  // is reset to HTTP/1.1, and the remaining bytes are dropped.
  void weiger(unsigned status, std::string_view reden) {
    Antwoord a;
    a.status = status;
    a.content_type = "text/plain; charset=utf-8";
    a.body = std::string(reden) + "\n";
    houden_ = false;
    versie_ = 11;
    buffer_.consume(buffer_.size());
    schrijf(std::move(a));
  }

  void schrijf(Antwoord a) {
    // Once stopping, the answer still goes out, but the connection closes after it.
    const bool houden = houden_ && !s_->stoppen;
    // Shared with the handler because async_write only refers to the message, which must exist
    // until the write completes.
    auto res = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(a.status), versie_);
    res->set(http::field::content_type, a.content_type);
    // insert() keeps repeated names, such as several Set-Cookie fields, where set() would replace
    // them.
    for (auto& [naam, waarde] : a.koppen) res->insert(naam, waarde);
    res->body() = std::move(a.body);
    res->keep_alive(houden);
    // Derives Content-Length from the body, so it must follow the body's assignment.
    res->prepare_payload();
    laag().expires_after(s_->inst.schrijven);
    http::async_write(stroom_, *res, [self = this->shared_from_this(), res, houden](beast::error_code ec, std::size_t) {
      if (ec) return self->sluit();
      if (!houden) return self->sluit_netjes();
      self->wacht();
    });
  }

  void sluit_netjes() {
    if constexpr (TLS) {
      // A client that does not answer the TLS close holds the connection for two seconds at most.
      laag().expires_after(std::chrono::seconds(2));
      stroom_.async_shutdown([self = this->shared_from_this()](beast::error_code) { self->sluit(); });
    } else {
      beast::error_code ec;
      laag().socket().shutdown(tcp::socket::shutdown_send, ec);
      sluit();
    }
  }

  void sluit() {
    beast::error_code ec;
    laag().socket().close(ec);
  }

  std::shared_ptr<Server::Binnen> s_;
  Stroom stroom_;
  // Its maximum also bounds the header: one that does not fit ends in buffer_overflow and a 431,
  // even if kop_bytes is larger.
  beast::flat_buffer buffer_{16 * 1024};
  std::optional<http::request_parser<http::string_body>> parser_;
  Kop kop_;
  std::string peer_;
  unsigned versie_ = 11;
  bool houden_ = false;
  bool stil_ = false;
};

}  // namespace

// Each completed accept starts the next, so one accept is pending at a time, until stop() sets the
// flag.
void Server::Binnen::accepteer() {
  acceptor.async_accept(net::make_strand(ioc),
                        [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                          if (self->stoppen) return;
                          if (!ec) {
                            // With a maximum of 100, the 101st connection is accepted and closed
                            // without an answer. The count rises only in this handler's strand, so
                            // it cannot pass the maximum.
                            if (self->open >= self->inst.max_verbindingen) {
                              beast::error_code e;
                              socket.close(e);
                            } else if (self->tls) {
                              std::make_shared<Verbinding<TlsStroom>>(self, std::move(socket), *self->tls)->begin();
                            } else {
                              std::make_shared<Verbinding<PlatteStroom>>(self, std::move(socket))->begin();
                            }
                          }
                          self->accepteer();
                        });
}

// Loads the certificate and binds the port at once, so that a bad file or an occupied port throws
// here. Connections are accepted only after start().
Server::Server(net::io_context& ioc, const ServerInstellingen& inst, Kantoor& kantoor)
    : b_(std::make_shared<Binnen>(ioc, inst, kantoor)) {
  if (!inst.cert.empty() || !inst.key.empty()) {
    if (inst.cert.empty() || inst.key.empty()) throw std::runtime_error("--cert en --key horen samen");
    b_->tls.emplace(net::ssl::context::tls_server);
    b_->tls->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                         net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1 |
                         net::ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(b_->tls->native_handle(), TLS1_2_VERSION);
    boost::system::error_code ec;
    b_->tls->use_certificate_chain_file(inst.cert, ec);
    if (ec) throw std::runtime_error(inst.cert + ": certificaat niet te lezen (" + ec.message() + ")");
    b_->tls->use_private_key_file(inst.key, net::ssl::context::pem, ec);
    if (ec) throw std::runtime_error(inst.key + ": sleutel niet te lezen (" + ec.message() + ")");
  }
  boost::system::error_code ec;
  b_->acceptor.open(inst.adres.protocol(), ec);
  // Each step runs only if the previous one succeeded, so ec keeps the first error for the
  // message.
  if (!ec) b_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) b_->acceptor.bind(inst.adres, ec);
  if (!ec) b_->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("kan niet luisteren op " + inst.adres.address().to_string() + ":" +
                             std::to_string(inst.adres.port()) + " (" + ec.message() + ")");
}

Server::~Server() {
  stop();
  // Waits for the answers still being made, since they use the Kantoor by reference.
  b_->pool.join();
}

// Gives the port really bound, also when port 0 was asked for. Throws once the acceptor is closed.
tcp::endpoint Server::adres() const { return b_->acceptor.local_endpoint(); }
bool Server::tls() const { return b_->tls.has_value(); }
void Server::start() {
  net::dispatch(b_->acceptor.get_executor(), [b = b_] { b->accepteer(); });
}
// Returns without waiting for connections to end, and a second call does nothing. The flag is set
// before the stoppers run, so a connection that becomes idle later sees it in wacht() and closes.
// The posted work needs a running io_context.
void Server::stop() {
  if (b_->stoppen.exchange(true)) return;
  net::post(b_->acceptor.get_executor(), [b = b_] {
    beast::error_code ec;
    b->acceptor.close(ec);
  });
  std::lock_guard<std::mutex> hold(b_->mutex);
  for (auto& [p, f] : b_->stoppers) f();
}
// Counts connection objects, so the number drops when a connection is destroyed, not when its
// socket closes.
std::size_t Server::open_verbindingen() const { return b_->open.load(); }

}  // namespace tervalo::kantoor
