#pragma once
// One small HTTPS GET layer over libcurl, shared by both web clients.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tervalo {

// Where a client sends its requests and what it trusts.
struct DienstAdres {
  std::string basis;     // origin, e.g. https://host[:port], no trailing slash
  std::string extra_ca;  // extra CA file trusted besides the system store; empty for none
  long timeout_s = 10;   // connection time-out and the longest wait for data
};

// A client's address, replaceable at run time (tests); an empty base address
// brings back the build's default.
class AdresInstelling {
 public:
  explicit AdresInstelling(DienstAdres standaard) : standaard_(std::move(standaard)) {}
  void zet(DienstAdres adres) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (adres.basis.empty()) {
      gezet_.reset();
    } else {
      gezet_ = std::move(adres);
    }
  }
  DienstAdres lees() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return gezet_ ? *gezet_ : standaard_;
  }

 private:
  mutable std::mutex mutex_;
  const DienstAdres standaard_;
  std::optional<DienstAdres> gezet_;
};

struct HttpOpties {
  long timeout_s = 10;
  std::string extra_ca;
  std::vector<std::string> headers;  // "Name: value"
};

// Once at start-up, before any thread exists.
void http_init();

// GET url, redirects followed, certificate verified. The body, or nothing on
// any transport failure. The HTTP status is not looked at.
std::optional<std::string> http_get(const std::string& url, const HttpOpties& opties);

// GET url with the address's time-out and CA (and the given extra headers)
// and read the body as JSON; nothing on any failure or for a body that is not JSON.
std::optional<nlohmann::ordered_json> http_get_json(const std::string& url, const DienstAdres& adres,
                                                    std::vector<std::string> headers = {});

// name=value&... form-encoded from UTF-8: letters, digits and -._~ stay,
// a space becomes +, every other byte %XX.
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& params);
// One path segment: as above but a space becomes %20.
std::string pad_segment(std::string_view s);

}  // namespace tervalo
