#pragma once
// Where a request comes from: the client's address (behind the proxy the one
// it forwards, trusted only from the proxy's own address), whether it came
// over TLS, and whether a changing request comes from the back office's own
// pages (its Origin, or without one its Referer).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::beheer {

// The proxies whose forwarded headers are trusted: IP addresses as text
// ("127.0.0.1", "::1"); IPv4 written in IPv6 ("::ffff:127.0.0.1") counts as IPv4.
struct Vertrouwd {
  std::vector<std::string> proxies;
  bool is_proxy(std::string_view adres) const;
};

// An IP address in its one written form (IPv4 dotted, IPv6 as inet_ntop
// writes it, IPv4-mapped IPv6 as IPv4); empty when the text is no address.
std::string gewoon_adres(std::string_view tekst);

// The client's address: the peer's; when the peer is a trusted proxy, the
// last element of `x_forwarded_for` (the one that proxy appends: give the value
// of the request's last X-Forwarded-For field), when that is an address.
std::string klant_adres(std::string_view peer, std::string_view x_forwarded_for, const Vertrouwd& vertrouwd);

// The throttling key of a client address: "ip:" and the IPv4 address, or the
// first 64 bits of an IPv6 address (one subscriber's network).
std::string klant_sleutel(std::string_view adres);

// Whether the request came over TLS: the connection's own, or the proxy's
// (`X-Forwarded-Proto: https` from a trusted proxy).
bool via_tls(bool eigen_tls, std::string_view peer, std::string_view x_forwarded_proto, const Vertrouwd& vertrouwd);

// The origin a request addressed: "https://" or "http://" and the Host header
// in lower case, the default port left out. Empty when the Host is no host
// name, IPv4 or [IPv6] with an optional port.
std::string eigen_oorsprong(std::string_view host, bool tls);

// The origin of a URL (an Origin or Referer value) in the same form: scheme,
// host and port other than the default; empty for "null", for a URL with
// user information, or anything else that is not http(s)://host[:port][/…].
std::string oorsprong_van(std::string_view url);

// The check made before a changing request's body is read: the Origin header
// names `eigen` (eigen_oorsprong); without an Origin header the Referer's
// origin must; with neither the request is refused. Empty `eigen` refuses all.
// Nothing for a header the request does not have (an empty one counts as given).
bool zelfde_oorsprong(std::optional<std::string_view> origin, std::optional<std::string_view> referer,
                      std::string_view eigen);

}  // namespace tervalo::beheer
