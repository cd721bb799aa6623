// Form and path encoding of both clients' requests.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "netwerk/url.h"

using namespace tervalo;

// The pairs sit in a vector, so a row fixes their order in the output too: source, lat, lng come
// out as listed, not sorted.
struct FormGeval {
  std::vector<std::pair<std::string, std::string>> params;
  std::string verwacht;
};

// A space becomes '+', so a real plus has to become %2B: "1e+16" sent bare would be decoded as "1e
// 16". Other escapes go byte by byte in upper-case hex, é (C3 A9) giving %C3%A9.
TEST(FormEncode, Table) {
  // The row with a NUL passes its length, 3; built from the bare literal, the string would end
  // after "a".
  const std::vector<FormGeval> gevallen = {
      {{}, ""},
      {{{"a", "b"}}, "a=b"},
      {{{"source", "zarvo"}, {"lat", "51.5555"}, {"lng", "5.0913"}},
       "source=zarvo&lat=51.5555&lng=5.0913"},
      {{{"q", "Den Haag"}}, "q=Den+Haag"},
      {{{"q", "é"}}, "q=%C3%A9"},
      {{{"q", "café moskee"}}, "q=caf%C3%A9+moskee"},
      {{{"k", "AZaz09-._~"}}, "k=AZaz09-._~"},
      {{{"k", "a+b&c=d/e?f#g%h"}}, "k=a%2Bb%26c%3Dd%2Fe%3Ff%23g%25h"},
      {{{"k", "1e+16"}}, "k=1e%2B16"},
      {{{"k", "-4.5"}}, "k=-4.5"},
      {{{"k", ""}}, "k="},
      {{{"", ""}}, "="},
      {{{"a b", "c d"}}, "a+b=c+d"},
      {{{"k", "  "}}, "k=++"},
      {{{"k", "'s-Hertogenbosch"}}, "k=%27s-Hertogenbosch"},
      {{{"k", "\t\n\r"}}, "k=%09%0A%0D"},
      {{{"k", std::string("a\0b", 3)}}, "k=a%00b"},
      {{{"k", "\x7f"}}, "k=%7F"},
      {{{"k", "🕌"}}, "k=%F0%9F%95%8C"},
      {{{"k", "Ünïcödé"}}, "k=%C3%9Cn%C3%AFc%C3%B6d%C3%A9"},
      {{{"k", "!*'();:@$,[]"}}, "k=%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D"},
      {{{"k", "\xff\xfe"}}, "k=%FF%FE"},  // bytes go as bytes, valid UTF-8 or not
  };
  for (const auto& g : gevallen) EXPECT_EQ(form_encode(g.params), g.verwacht) << g.verwacht;
}

// Unlike in a form, a space is %20 here, since '+' in a path is a literal plus. '/' is escaped so
// that the value stays one segment.
TEST(PadSegment, Table) {
  const std::vector<std::pair<std::string, std::string>> gevallen = {
      {"", ""},
      {"al-fadjr-tilburg", "al-fadjr-tilburg"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b", "a%2Bb"},
      {"a/b", "a%2Fb"},
      {"..", ".."},
      {"é", "%C3%A9"},
      {"?#%&=", "%3F%23%25%26%3D"},
      {"🕌", "%F0%9F%95%8C"},
  };
  for (const auto& [in, uit] : gevallen) EXPECT_EQ(pad_segment(in), uit) << in;
}

