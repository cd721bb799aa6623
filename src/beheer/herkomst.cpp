/*
 * Works out which client a request comes from, whether it came over https, and whether its Origin
 * or Referer names this server. Addresses and origins are first rewritten to one fixed spelling,
 * after which plain string comparison is enough. Forwarded values count only when the direct peer
 * is a listed proxy. An empty string stands for an unusable address or origin, so it has to be
 * ruled out before two results are compared.
 */
#include "beheer/herkomst.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "prive/tekst.h"

namespace tervalo::beheer {

namespace {

bool gelijk_klein(std::string_view a, std::string_view b) { return klein(a) == klein(b); }

// Parses an address; `v6` holds it as IPv6 (IPv4 as mapped). False for no address.
bool lees_ip(std::string_view tekst, in6_addr& v6, bool& is_v4) {
  // inet_pton needs a terminated string and a string_view has none, so one byte of buf is kept for
  // the '\0'.
  if (tekst.empty() || tekst.size() >= INET6_ADDRSTRLEN) return false;
  char buf[INET6_ADDRSTRLEN];
  std::memcpy(buf, tekst.data(), tekst.size());
  buf[tekst.size()] = '\0';
  in_addr v4{};
  if (::inet_pton(AF_INET, buf, &v4) == 1) {
    std::memset(&v6, 0, sizeof v6);
    v6.s6_addr[10] = v6.s6_addr[11] = 0xff;
    std::memcpy(&v6.s6_addr[12], &v4, 4);
    is_v4 = true;
    return true;
  }
  if (::inet_pton(AF_INET6, buf, &v6) != 1) return false;
  is_v4 = IN6_IS_ADDR_V4MAPPED(&v6);
  return true;
}

std::string schrijf_ip(const in6_addr& v6, bool is_v4) {
  char buf[INET6_ADDRSTRLEN];
  if (is_v4) {
    in_addr v4{};
    std::memcpy(&v4, &v6.s6_addr[12], 4);
    return ::inet_ntop(AF_INET, &v4, buf, sizeof buf) ? buf : "";
  }
  return ::inet_ntop(AF_INET6, &v6, buf, sizeof buf) ? buf : "";
}

// "host", "host:port", "[v6]" or "[v6]:port" in lower case without the
// scheme's default port; empty when it is none of these.
std::string gewone_autoriteit(std::string_view a, bool tls) {
  if (a.empty() || a.size() > 300) return {};
  std::string host;
  std::string_view poort;
  bool heeft_poort = false;
  if (a.front() == '[') {
    const size_t sluit = a.find(']');
    if (sluit == std::string_view::npos) return {};
    in6_addr v6{};
    bool v4 = false;
    const std::string_view binnen = a.substr(1, sluit - 1);
    if (binnen.find(':') == std::string_view::npos || !lees_ip(binnen, v6, v4)) return {};
    // False keeps a mapped address in IPv6 notation, as the brackets demand.
    host = "[" + schrijf_ip(v6, false) + "]";
    a.remove_prefix(sluit + 1);
    if (!a.empty()) {
      if (a.front() != ':') return {};
      poort = a.substr(1);
      heeft_poort = true;
    }
  } else {
    const size_t dp = a.find(':');
    if (dp != std::string_view::npos) {
      poort = a.substr(dp + 1);
      heeft_poort = true;
    }
    const std::string_view naam = a.substr(0, dp);
    if (naam.empty() || naam.front() == '.' || naam.front() == '-') return {};
    for (char c : naam)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
        return {};
    host = klein(naam);
  }
  if (heeft_poort) {
    // Five digits give at most 99999, so n cannot overflow before the range check.
    if (poort.empty() || poort.size() > 5) return {};
    unsigned n = 0;
    for (char c : poort) {
      if (c < '0' || c > '9') return {};
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0 || n > 65535) return {};
    if (n != (tls ? 443u : 80u)) host += ":" + std::to_string(n);
  }
  return (tls ? "https://" : "http://") + host;
}

}  // namespace

std::string gewoon_adres(std::string_view tekst) {
  in6_addr v6{};
  bool v4 = false;
  if (!lees_ip(tekst, v6, v4)) return {};
  return schrijf_ip(v6, v4);
}

bool Vertrouwd::is_proxy(std::string_view adres) const {
  const std::string a = gewoon_adres(adres);
  if (a.empty()) return false;
  // A listed proxy that is no valid address becomes empty and cannot match, since `a` is not empty
  // here.
  return std::any_of(proxies.begin(), proxies.end(), [&](const std::string& p) { return gewoon_adres(p) == a; });
}

std::string klant_adres(std::string_view peer, std::string_view xff, const Vertrouwd& vertrouwd) {
  const std::string eigen = gewoon_adres(peer);
  if (eigen.empty() || !vertrouwd.is_proxy(eigen)) return eigen;
  const size_t komma = xff.rfind(',');
  std::string_view laatste = bijgesneden(komma == std::string_view::npos ? xff : xff.substr(komma + 1));
  const std::string doorgegeven = gewoon_adres(laatste);
  return doorgegeven.empty() ? eigen : doorgegeven;
}

std::string klant_sleutel(std::string_view adres) {
  in6_addr v6{};
  bool v4 = false;
  if (!lees_ip(adres, v6, v4)) return "ip:" + std::string(adres);
  // Clears the lower 64 bits, so one IPv6 network shares a key: 2001:db8:1:2:3:4:5:6 gives
  // "ip:2001:db8:1:2::/64".
  if (!v4) std::memset(&v6.s6_addr[8], 0, 8);
  return "ip:" + schrijf_ip(v6, v4) + (v4 ? "" : "/64");
}

bool via_tls(bool eigen_tls, std::string_view peer, std::string_view xfp, const Vertrouwd& vertrouwd) {
  if (eigen_tls) return true;
  return vertrouwd.is_proxy(peer) && gelijk_klein(bijgesneden(xfp), "https");
}

std::string eigen_oorsprong(std::string_view host, bool tls) { return gewone_autoriteit(bijgesneden(host), tls); }

std::string oorsprong_van(std::string_view url) {
  url = bijgesneden(url);
  const size_t scheiding = url.find("://");
  // An Origin of "null" ends here and so matches no origin.
  if (scheiding == std::string_view::npos) return {};
  const std::string schema = klein(url.substr(0, scheiding));
  if (schema != "http" && schema != "https") return {};
  std::string_view rest = url.substr(scheiding + 3);
  const std::string_view autoriteit = rest.substr(0, rest.find_first_of("/?#"));
  if (autoriteit.find('@') != std::string_view::npos) return {};
  return gewone_autoriteit(autoriteit, schema == "https");
}

bool zelfde_oorsprong(std::optional<std::string_view> origin, std::optional<std::string_view> referer,
                      std::string_view eigen) {
  // Without this test an unreadable Origin and an unreadable own host would both be empty and
  // count as equal.
  if (eigen.empty()) return false;
  // A present Origin decides alone; Referer is consulted only when there is none.
  if (origin) return oorsprong_van(*origin) == eigen;
  if (referer) return oorsprong_van(*referer) == eigen;
  return false;
}

}  // namespace tervalo::beheer
