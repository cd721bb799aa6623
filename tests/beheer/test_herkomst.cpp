// Where a request comes from: the client address behind the proxy, TLS
// through the proxy, and the same-origin check of changing requests.
#include <gtest/gtest.h>

#include "beheer/herkomst.h"

using namespace tervalo::beheer;

TEST(Herkomst, KlantAdresAlleenVanDeProxyDoorgegeven) {
  const Vertrouwd proxy{{"127.0.0.1", "::1"}};
  struct Geval {
    std::string peer, xff, verwacht;
  } gevallen[] = {
      {"127.0.0.1", "198.51.100.7", "198.51.100.7"},
      // The proxy appends the peer it saw: only the last element is its own.
      {"127.0.0.1", "10.0.0.1, 198.51.100.7", "198.51.100.7"},
      {"127.0.0.1", "198.51.100.7,2001:db8::1", "2001:db8::1"},
      {"::ffff:127.0.0.1", "198.51.100.7", "198.51.100.7"},
      {"::1", " 2001:DB8::0:1 ", "2001:db8::1"},
      // Not from the proxy: the header is the client's own word.
      {"203.0.113.9", "198.51.100.7", "203.0.113.9"},
      {"::ffff:203.0.113.9", "", "203.0.113.9"},
      // From the proxy without a usable address: the proxy's.
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "198.51.100.7, unknown", "127.0.0.1"},
      {"127.0.0.1", "198.51.100.7:1234", "127.0.0.1"},
  };
  for (const auto& g : gevallen) EXPECT_EQ(klant_adres(g.peer, g.xff, proxy), g.verwacht) << g.peer << " " << g.xff;
  EXPECT_EQ(klant_adres("127.0.0.1", "198.51.100.7", Vertrouwd{}), "127.0.0.1");
}

TEST(Herkomst, TlsVanDeProxyAlleenAlsHijHetIs) {
  const Vertrouwd proxy{{"127.0.0.1"}};
  EXPECT_TRUE(via_tls(true, "203.0.113.9", "", proxy));
  EXPECT_TRUE(via_tls(false, "127.0.0.1", "https", proxy));
  EXPECT_TRUE(via_tls(false, "127.0.0.1", " HTTPS ", proxy));
  EXPECT_FALSE(via_tls(false, "127.0.0.1", "http", proxy));
  EXPECT_FALSE(via_tls(false, "127.0.0.1", "", proxy));
  EXPECT_FALSE(via_tls(false, "203.0.113.9", "https", proxy));
}

TEST(Herkomst, KlantSleutel) {
  EXPECT_EQ(klant_sleutel("198.51.100.7"), "ip:198.51.100.7");
  EXPECT_EQ(klant_sleutel("2001:db8:1:2:3:4:5:6"), "ip:2001:db8:1:2::/64");
  EXPECT_EQ(klant_sleutel("2001:db8:1:2::9"), klant_sleutel("2001:db8:1:2:ffff::1"));
  EXPECT_NE(klant_sleutel("2001:db8:1:2::9"), klant_sleutel("2001:db8:1:3::9"));
}

TEST(Herkomst, EigenOorsprong) {
  struct Geval {
    std::string host;
    bool tls;
    std::string verwacht;
  } gevallen[] = {
      {"beheer.moskee.nl", true, "https://beheer.moskee.nl"},
      {"Beheer.Moskee.NL:443", true, "https://beheer.moskee.nl"},
      {"beheer.moskee.nl:8443", true, "https://beheer.moskee.nl:8443"},
      {"127.0.0.1:8081", false, "http://127.0.0.1:8081"},
      {"127.0.0.1:80", false, "http://127.0.0.1"},
      {"[::1]:8081", false, "http://[::1]:8081"},
      {"", true, ""},
      {"beheer.moskee.nl:", true, ""},
      {"beheer.moskee.nl:99999", true, ""},
      {"a@b", true, ""},
      {"a b", true, ""},
      {"[::1", true, ""},
      {"[zz]", true, ""},
  };
  for (const auto& g : gevallen) EXPECT_EQ(eigen_oorsprong(g.host, g.tls), g.verwacht) << g.host;
}

TEST(Herkomst, ZelfdeOorsprongVoorHetLichaam) {
  const std::string eigen = eigen_oorsprong("beheer.moskee.nl", true);
  using O = std::optional<std::string_view>;
  struct Geval {
    O origin, referer;
    bool verwacht;
  } gevallen[] = {
      {"https://beheer.moskee.nl", std::nullopt, true},
      {"https://BEHEER.moskee.nl:443", std::nullopt, true},
      {std::nullopt, "https://beheer.moskee.nl/beheer/moskee/noor?x=1", true},
      {std::nullopt, "https://beheer.moskee.nl", true},
      {"https://kwaad.example", std::nullopt, false},
      {"http://beheer.moskee.nl", std::nullopt, false},  // another scheme is another origin
      {"https://beheer.moskee.nl:8443", std::nullopt, false},
      {"https://beheer.moskee.nl.kwaad.example", std::nullopt, false},
      {"null", "https://beheer.moskee.nl/beheer/", false},  // an Origin counts even when it is null
      {"", "https://beheer.moskee.nl/beheer/", false},
      {std::nullopt, "https://kwaad.example/https://beheer.moskee.nl/", false},
      {std::nullopt, "https://beheer.moskee.nl@kwaad.example/", false},
      {std::nullopt, "https://kwaad.example@beheer.moskee.nl/", false},  // user information: refused
      {std::nullopt, "", false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& g : gevallen)
    EXPECT_EQ(zelfde_oorsprong(g.origin, g.referer, eigen), g.verwacht)
        << g.origin.value_or("(geen)") << " | " << g.referer.value_or("(geen)");
  // A request with a broken Host is refused whatever it says.
  EXPECT_FALSE(zelfde_oorsprong(O(""), O(""), eigen_oorsprong("", true)));
}
