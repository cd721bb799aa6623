#include "dienst/verbinding.h"

#include <optional>
#include <string>
#include <type_traits>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "dienst/meting.h"

namespace tervalo::dienst {
namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Klok = std::chrono::steady_clock;

using PlatteStroom = beast::tcp_stream;
using TlsStroom = beast::ssl_stream<beast::tcp_stream>;

template <class Stroom>
class Verbinding final : public Stopbaar,
                         public std::enable_shared_from_this<Verbinding<Stroom>> {
  static constexpr bool TLS = std::is_same_v<Stroom, TlsStroom>;

 public:
  template <class... Args>
  Verbinding(std::shared_ptr<Gedeeld> g, Args&&... args)
      : g_(std::move(g)), stroom_(std::forward<Args>(args)...),
        buffer_(g_->grenzen.kop_bytes) {
    ++g_->open;
  }

  ~Verbinding() override {
    {
      std::lock_guard<std::mutex> hold(g_->mutex);
      g_->verbindingen.erase(this);
    }
    --g_->open;
  }

  void begin() {
    {
      std::lock_guard<std::mutex> hold(g_->mutex);
      g_->verbindingen.emplace(this, this->weak_from_this());
    }
    net::dispatch(stroom_.get_executor(), [self = this->shared_from_this()] {
      if constexpr (TLS) {
        self->laag().expires_after(self->g_->grenzen.kop);
        self->stroom_.async_handshake(
            net::ssl::stream_base::server,
            [self](beast::error_code ec) {
              self->bewaak("de TLS-handdruk", [&] {
                if (ec) return self->sluit();
                self->wacht();
              });
            });
      } else {
        self->wacht();
      }
    });
  }

  void stop() override {
    net::post(stroom_.get_executor(), [self = this->shared_from_this()] {
      if (self->stil_) self->laag().cancel();
    });
  }

 private:
  beast::tcp_stream& laag() { return beast::get_lowest_layer(stroom_); }

  // Waits for the first byte of the next request (idle limit), unless it is
  // already in the buffer (a pipelined request).
  void wacht() {
    if (g_->stoppen) return sluit();
    if (buffer_.size() > 0) return lees_kop();
    stil_ = true;
    laag().expires_after(g_->grenzen.stilte);
    stroom_.async_read_some(buffer_.prepare(4096),
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->stil_ = false;
                              self->bewaak("het lezen van een verzoek", [&] {
                                if (ec) return self->sluit();
                                self->buffer_.commit(n);
                                self->lees_kop();
                              });
                            });
  }

  // The rest of the request: the header complete within the header limit
  // from its first byte on, and at most kop_bytes long (request line and
  // fields together; the buffer holds no more than that, so a longer header
  // overflows it); then the body, if any.
  void lees_kop() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(g_->grenzen.kop_bytes));
    parser_->body_limit(g_->grenzen.body_bytes);
    kop_gelezen_ = 0;
    eerste_byte_ = Klok::now();
    laag().expires_after(g_->grenzen.kop);
    lees_meer();
  }

  void lees_meer() {
    http::async_read_some(
        stroom_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
          self->bewaak("het lezen van een verzoek", [&] {
            self->kop_gelezen_ += n;
            if (ec) return self->gelezen(ec);
            if (!self->parser_->is_header_done()) return self->lees_meer();
            if (self->kop_gelezen_ > self->g_->grenzen.kop_bytes)
              return self->gelezen(http::error::header_limit);
            if (self->parser_->is_done()) return self->gelezen({});
            http::async_read(self->stroom_, self->buffer_, *self->parser_, [self](beast::error_code e, std::size_t) {
              self->bewaak("het lezen van een verzoek", [&] { self->gelezen(e); });
            });
          });
        });
  }

  void gelezen(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return weiger(431, "verzoekkop te groot");
    if (ec == http::error::body_limit) return weiger(413, "verzoek te groot");
    // A request that breaks the syntax; a connection that ends, times out or
    // fails is closed without an answer.
    if (ec && ec.category() == http::make_error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
      return weiger(400, "ongeldig verzoek");
    if (ec) return sluit();
    const auto& verzoek = parser_->get();
    // HTTP/1.1 requires the Host header.
    if (verzoek.version() >= 11 && verzoek.find(http::field::host) == verzoek.end())
      return weiger(400, "verzoek zonder Host");
    const auto begin = Klok::now();
    const std::string_view methode = verzoek.method_string();
    const std::string_view doel = verzoek.target();
    Antwoord a = behandel(methode, doel, g_->omgeving, verzoek[http::field::if_none_match], verzoek[http::field::host]);
    if (g_->meting) g_->meting->verzoek(methode, doel, a.eindpunt, a.status, Klok::now() - begin);
    schrijf(std::move(a), verzoek.version(), verzoek.keep_alive() && !g_->stoppen,
            verzoek.method() == http::verb::head);
  }

  // A request that cannot be read: its 4xx, then close. It never became
  // complete, so its time counts from its first byte.
  void weiger(unsigned status, std::string_view reden) {
    Antwoord a = fout_antwoord(status, reden);
    a.koppen.emplace_back("X-Content-Type-Options", "nosniff");
    if (g_->meting)
      g_->meting->verzoek("-", "-", Eindpunt::overig, status, Klok::now() - eerste_byte_);
    buffer_.consume(buffer_.size());
    schrijf(std::move(a), 11, false, false);
  }

  // The answer as it goes out: a body that is the answer's own or shared
  // with a cache, sent as it is (never copied). A HEAD gets the GET's
  // headers, its Content-Length included, and no body; a 304 neither body
  // nor Content-Length.
  struct Uit {
    Antwoord antwoord;
    http::response<http::span_body<const char>> res;
  };

  void schrijf(Antwoord a, unsigned versie, bool houden, bool head) {
    auto uit = std::make_shared<Uit>();
    uit->antwoord = std::move(a);
    const Antwoord& aw = uit->antwoord;
    auto& res = uit->res;
    res.result(static_cast<http::status>(aw.status));
    res.version(versie);
    res.set(http::field::content_type, aw.content_type);
    if (!aw.cache.empty()) res.set(http::field::cache_control, aw.cache);
    if (aw.alleen_get) res.set(http::field::allow, "GET, HEAD");
    for (const auto& [naam, waarde] : aw.koppen) res.set(naam, waarde);
    const std::string_view inhoud = aw.inhoud();
    if (aw.status == 304) {
      // no body, no length
    } else if (head) {
      res.content_length(inhoud.size());
    } else {
      res.body() = http::span_body<const char>::value_type(inhoud.data(), inhoud.size());
      res.content_length(inhoud.size());
    }
    res.keep_alive(houden);
    laag().expires_after(g_->grenzen.schrijven);
    http::async_write(stroom_, res,
                      [self = this->shared_from_this(), uit, houden](beast::error_code ec, std::size_t) {
                        self->bewaak("het schrijven van een antwoord", [&] {
                          if (ec) return self->sluit();
                          if (!houden) return self->sluit_netjes();
                          self->wacht();
                        });
                      });
  }

  // The edge of every handler of this connection: an exception is counted
  // and logged, the connection closed (its state is not known), and the
  // service goes on; none unwinds into the event loop.
  template <class F>
  void bewaak(std::string_view waar, F&& f) noexcept {
    try {
      f();
      return;
    } catch (const std::exception& e) {
      if (g_->meting) g_->meting->uitzondering(waar, e.what());
    } catch (...) {
      if (g_->meting) g_->meting->uitzondering(waar, "onbekende uitzondering");
    }
    beast::error_code ec;
    laag().socket().close(ec);
  }

  void sluit_netjes() {
    if constexpr (TLS) {
      laag().expires_after(std::chrono::seconds(2));
      stroom_.async_shutdown(
          [self = this->shared_from_this()](beast::error_code) { self->sluit(); });
    } else {
      beast::error_code ec;
      laag().socket().shutdown(net::ip::tcp::socket::shutdown_send, ec);
      sluit();
    }
  }

  void sluit() {
    beast::error_code ec;
    laag().socket().close(ec);
  }

  std::shared_ptr<Gedeeld> g_;
  Stroom stroom_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  bool stil_ = false;
  std::size_t kop_gelezen_ = 0;
  Klok::time_point eerste_byte_{};  // of the request being read
};

}  // namespace

void start_verbinding(net::ip::tcp::socket socket, net::ssl::context* tls,
                      std::shared_ptr<Gedeeld> gedeeld) {
  if (tls) {
    std::make_shared<Verbinding<TlsStroom>>(std::move(gedeeld), std::move(socket), *tls)->begin();
  } else {
    std::make_shared<Verbinding<PlatteStroom>>(std::move(gedeeld), std::move(socket))->begin();
  }
}

}  // namespace tervalo::dienst
