/*
 * Opens one listening socket, with TLS if a certificate and key are given, and hands each accepted
 * connection to start_verbinding. Accepting is a chain: one accept is pending at a time, and its
 * handler starts the next, at once or after a short pause when descriptors ran out or an exception
 * was thrown. The acceptor and the pause timer are worked on one strand, so the chain needs no
 * lock of its own. The connections share a state object with the limits, the stop flag and a
 * mutex-guarded list, which stop() uses to reach them.
 */
#include "dienst/server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <openssl/ssl.h>

#include "dienst/meting.h"

namespace tervalo::dienst {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// Held by shared_ptr because each pending handler keeps a reference to it: the listener lives
// until the last accept or timer has completed, even if the Server is gone earlier.
class Server::Luisteraar : public std::enable_shared_from_this<Server::Luisteraar> {
 public:
  Luisteraar(net::io_context& ioc, const ServerInstellingen& inst, Omgeving omgeving,
             Meting* meting)
      : ioc_(ioc), acceptor_(net::make_strand(ioc)), pauze_(acceptor_.get_executor()),
        gedeeld_(std::make_shared<Gedeeld>()) {
    gedeeld_->grenzen = inst.grenzen;
    gedeeld_->omgeving = std::move(omgeving);
    gedeeld_->meting = meting;
    // One of the two alone is an error rather than a silent fall back to plain HTTP. The files are
    // read before the socket is opened, so a bad certificate never leaves a port bound.
    if (!inst.cert.empty() || !inst.key.empty()) {
      if (inst.cert.empty() || inst.key.empty())
        throw std::runtime_error("--cert en --key horen samen");
      tls_.emplace(net::ssl::context::tls_server);
      tls_->set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                        net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 |
                        net::ssl::context::no_tlsv1_1 | net::ssl::context::single_dh_use);
      SSL_CTX_set_min_proto_version(tls_->native_handle(), TLS1_2_VERSION);
      boost::system::error_code ec;
      tls_->use_certificate_chain_file(inst.cert, ec);
      if (ec) throw std::runtime_error(inst.cert + ": certificaat niet te lezen (" + ec.message() + ")");
      tls_->use_private_key_file(inst.key, net::ssl::context::pem, ec);
      if (ec) throw std::runtime_error(inst.key + ": sleutel niet te lezen (" + ec.message() + ")");
    }
    boost::system::error_code ec;
    acceptor_.open(inst.adres.protocol(), ec);
    // Each step runs only if the previous one succeeded, so `ec` still holds the first error for
    // the message. The option has to be set before bind to have effect.
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(inst.adres, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
      throw std::runtime_error("kan niet luisteren op " + inst.adres.address().to_string() + ":" +
                               std::to_string(inst.adres.port()) + " (" + ec.message() + ")");
    }
    // Opened last: a constructor that throws runs no destructor, and at the earlier throws there
    // is no descriptor to close yet.
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  ~Luisteraar() {
    if (reserve_ >= 0) ::close(reserve_);
  }

  // Separate from the constructor, since shared_from_this works only once a shared_ptr owns the
  // object.
  void start() {
    net::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->accepteer(); });
  }

  void stop() {
    // Set before anything else, so that a connection accepted while the close is still queued is
    // closed instead of started.
    gedeeld_->stoppen = true;
    // stop() may come from any thread, so the acceptor and timer are touched only on their strand.
    // Closing ends the pending accept and cancelling ends a pause; neither handler then starts a
    // new accept.
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      boost::system::error_code ec;
      self->acceptor_.close(ec);
      self->pauze_.cancel();
    });
    // Strong references are gathered under the mutex and stopped after its release, so what stop()
    // calls may take the mutex itself. Connections already gone give a null pointer and are
    // skipped.
    std::vector<std::shared_ptr<Stopbaar>> open;
    {
      std::lock_guard<std::mutex> hold(gedeeld_->mutex);
      for (auto& [k, w] : gedeeld_->verbindingen)
        if (auto v = w.lock()) open.push_back(std::move(v));
    }
    for (auto& v : open) v->stop();
  }

  // Asks the socket, so with port 0 in the settings it gives the port the system chose. After
  // closing it gives an empty endpoint rather than throwing.
  tcp::endpoint adres() const {
    boost::system::error_code ec;
    return acceptor_.local_endpoint(ec);
  }
  bool tls() const { return tls_.has_value(); }
  std::size_t open_verbindingen() const { return gedeeld_->open; }

 private:
  void accepteer() {
    if (!acceptor_.is_open()) return;
    // The new socket gets a strand of its own, so connections can run in parallel, while this
    // handler runs on the acceptor's strand.
    acceptor_.async_accept(net::make_strand(ioc_),
                           [self = shared_from_this()](boost::system::error_code ec,
                                                       tcp::socket s) {
                             // The edge of the accept handler: an exception is
                             // counted and logged, and accepting goes on.
                             try {
                               self->geaccepteerd(ec, std::move(s));
                               return;
                             } catch (const std::exception& e) {
                               if (self->gedeeld_->meting) self->gedeeld_->meting->uitzondering("het aannemen", e.what());
                             } catch (...) {
                               if (self->gedeeld_->meting)
                                 self->gedeeld_->meting->uitzondering("het aannemen", "onbekende uitzondering");
                             }
                             // The exception broke the chain before a next accept was certain, so
                             // the timer takes it up again; a cancelled timer reports an error and
                             // lets it end.
                             self->pauze_.expires_after(std::chrono::milliseconds(20));
                             self->pauze_.async_wait([self](boost::system::error_code e) {
                               if (!e) self->accepteer();
                             });
                           });
  }

  void geaccepteerd(boost::system::error_code ec, tcp::socket s) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    // The process or the system is out of descriptors or memory. The connection stays in the
    // queue, so accepting again at once would fail in a tight loop; hence the pause.
    if (ec == net::error::no_descriptors || ec.value() == ENFILE || ec.value() == ENOBUFS ||
        ec.value() == ENOMEM) {
      // Logged once per shortage: the next successful accept clears the flag.
      if (!gemeld_) {
        log_regel("geen bestandsdescriptors meer vrij: wachtende verbindingen worden gesloten "
                  "tot er weer ruimte is (LimitNOFILE / ulimit -n verhogen)");
        gemeld_ = true;
      }
      werp_af();
      pauze_.expires_after(std::chrono::milliseconds(20));
      pauze_.async_wait([self = shared_from_this()](boost::system::error_code e) {
        if (!e) self->accepteer();
      });
      return;
    }
    if (!ec) {
      gemeld_ = false;
      // With a limit of 100 and 100 open, the next connection is closed here, before any TLS
      // handshake.
      if (gedeeld_->open >= gedeeld_->grenzen.max_verbindingen || gedeeld_->stoppen) {
        boost::system::error_code e;
        s.close(e);
      } else {
        start_verbinding(std::move(s), tls_ ? &*tls_ : nullptr, gedeeld_);
      }
    }
    // Also reached after other errors, such as a client that gave up while waiting: they cost one
    // connection and not the listener.
    accepteer();
  }

  // Out of descriptors: free the reserve one, take the oldest waiting
  // connection off the queue and close it, take the reserve back.
  void werp_af() {
    // Without a reserve there is nothing to free, and only the caller's pause remains.
    if (reserve_ < 0) return;
    ::close(reserve_);
    const int fd = ::accept4(acceptor_.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) ::close(fd);
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer pauze_;
  std::optional<net::ssl::context> tls_;
  // Shared with the connections, so it stays valid for those that outlast the listener.
  std::shared_ptr<Gedeeld> gedeeld_;
  int reserve_ = -1;
  bool gemeld_ = false;
};

Server::Server(net::io_context& ioc, const ServerInstellingen& instellingen, Omgeving omgeving,
               Meting* meting)
    : luisteraar_(std::make_shared<Luisteraar>(ioc, instellingen, std::move(omgeving), meting)) {}

// Drops only this reference. Once started, the pending accept keeps the listener alive, so it is
// stop() that ends accepting.
Server::~Server() = default;

tcp::endpoint Server::adres() const { return luisteraar_->adres(); }
bool Server::tls() const { return luisteraar_->tls(); }
void Server::start() { luisteraar_->start(); }
void Server::stop() { luisteraar_->stop(); }
std::size_t Server::open_verbindingen() const { return luisteraar_->open_verbindingen(); }

}  // namespace tervalo::dienst
