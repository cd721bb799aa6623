// The configuration's JSON text: the reader (standard JSON plus NaN/Infinity),
// the writer (Python's json.dumps(indent=2, ensure_ascii=False) layout) and the
// shortest number text (Python's repr(float)).
#include "kern/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace tervalo;

namespace {

// The double is the input and the text is the exact expected output, so a lost sign, a missing
// ".0" or an exponent written with one digit fails the row.
struct GetalGeval {
  double v;
  const char* tekst;
};

// Expected texts are Python's repr() of the same double.
const GetalGeval GETALLEN[] = {
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {1.0, "1.0"},
    {9.0, "9.0"},
    {-1.5, "-1.5"},
    {100.0, "100.0"},
    {0.1, "0.1"},
    {0.5, "0.5"},
    {51.5555, "51.5555"},
    {5.0913, "5.0913"},
    {3.14159, "3.14159"},
    {0.30000000000000004, "0.30000000000000004"},
    {1e-05, "1e-05"},
    {1e-07, "1e-07"},
    {0.0001, "0.0001"},
    {0.00012345, "0.00012345"},
    {1.23456e-08, "1.23456e-08"},
    {1e15, "1000000000000000.0"},
    {1e16, "1e+16"},
    {1.5e16, "1.5e+16"},
    {9999999999999998.0, "9999999999999998.0"},
    {9007199254740992.0, "9007199254740992.0"},
    {123456789012345.6, "123456789012345.6"},
    {1234567890123456.8, "1234567890123456.8"},
    {1e22, "1e+22"},
    {1e100, "1e+100"},
    {-1e-100, "-1e-100"},
    {1.5e300, "1.5e+300"},
    {5e-324, "5e-324"},
    {2.2250738585072014e-308, "2.2250738585072014e-308"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {std::numeric_limits<double>::infinity(), "Infinity"},
    {-std::numeric_limits<double>::infinity(), "-Infinity"},
};

// The table brackets the points where the layout changes: 0.0001 is still written out while 1e-05
// gets an exponent, and 9999999999999998.0 is written out while 1e16 becomes "1e+16".
TEST(GetalTekst, LikePythonRepr) {
  for (const auto& g : GETALLEN) EXPECT_EQ(getal_tekst(g.v), g.tekst) << g.tekst;
}

// Random bit patterns, rather than random values from a range, reach every exponent, including
// subnormal numbers. The fixed seed gives the same sequence on each run, so a failure can be
// repeated.
TEST(GetalTekst, ReadsBackAsTheSameDouble) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = rng();
    double v;
    // Copying the bytes reinterprets the pattern as a double; a plain assignment would convert the
    // integer's value instead and reach only large whole numbers.
    std::memcpy(&v, &bits, sizeof v);
    // NaN is unequal to itself and would fail the last comparison. Infinities are skipped with it;
    // the table above covers both.
    if (!std::isfinite(v)) continue;
    const std::string t = getal_tekst(v);
    auto terug = lees_json(t);
    ASSERT_TRUE(terug.has_value()) << t;
    // Whole values must keep a point or an exponent in their text. If 100.0 were written as "100",
    // the reader would return an integer and the kind would be lost.
    ASSERT_TRUE(terug->is_number_float()) << t;
    // The sign is compared separately because -0.0 == 0.0, so the equality below would not notice
    // a lost minus.
    ASSERT_EQ(std::signbit(terug->get<double>()), std::signbit(v)) << t;
    ASSERT_EQ(terug->get<double>(), v) << t;
  }
}

// ---- writer -----------------------------------------------------------------------

TEST(SchrijfJson, DefaultsLayout) {
  // The expected text lists the keys in the order they are set here, which is not alphabetical, so
  // the test also fails if Json starts sorting its keys.
  Json c = Json::object();
  c["stad"] = "Tilburg";
  c["lat"] = 51.5555;
  c["notify_min"] = 15;
  c["autostart"] = true;
  EXPECT_EQ(schrijf_json(c),
            "{\n"
            "  \"stad\": \"Tilburg\",\n"
            "  \"lat\": 51.5555,\n"
            "  \"notify_min\": 15,\n"
            "  \"autostart\": true\n"
            "}");
}

// Empty containers stay on one line at any depth, while a filled one puts each element on its own
// line, two spaces further in than its parent.
TEST(SchrijfJson, NestedAndEmptyContainers) {
  Json c = Json::object();
  c["a"] = Json::array();
  c["b"] = Json::object();
  // The named factories fix the kind of each container. A bare brace list is left to the JSON
  // library to interpret, and it becomes an object when all its elements are pairs that start with
  // a text.
  c["c"] = Json::array({1, Json::array({2, Json::object()}), Json::object({{"x", nullptr}})});
  c["d"] = false;
  EXPECT_EQ(schrijf_json(c),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    1,\n"
            "    [\n"
            "      2,\n"
            "      {}\n"
            "    ],\n"
            "    {\n"
            "      \"x\": null\n"
            "    }\n"
            "  ],\n"
            "  \"d\": false\n"
            "}");
  // A value at the top level needs no surrounding container, and no line break follows the last
  // character.
  EXPECT_EQ(schrijf_json(Json::object()), "{}");
  EXPECT_EQ(schrijf_json(Json::array()), "[]");
  EXPECT_EQ(schrijf_json(Json(nullptr)), "null");
}

// The input is glued together from pieces because a NUL inside a literal would end the text when
// it is converted from a character pointer; std::string(1, '\0') adds it by length.
TEST(SchrijfJson, TextEscapes) {
  // Only ", \ and the control characters below 32 are escaped; DEL, U+2028,
  // accented letters and emoji are written as themselves.
  const std::string s = std::string("\xC3\xA9") + '\x01' + '\x1f' + '\x7f' + "\xE2\x80\xA8" +
                        "\"\\/\n\t\b\f\r" + std::string(1, '\0') + "\xF0\x9F\x95\x8C";
  EXPECT_EQ(schrijf_json(Json(s)), std::string("\"\xC3\xA9\\u0001\\u001f\x7f\xE2\x80\xA8") +
                                        "\\\"\\\\/\\n\\t\\b\\f\\r\\u0000\xF0\x9F\x95\x8C\"");
  // Keys are escaped the same way.
  Json o = Json::object();
  // An unescaped quote in this key would end it early and make the whole output unreadable.
  o["k\"\n"] = 1;
  EXPECT_EQ(schrijf_json(o), "{\n  \"k\\\"\\n\": 1\n}");
}

// The single bad byte becomes one U+FFFD (EF BF BD) and its neighbours survive, so writing does
// not fail on such a text. The literals are split before "b" because that letter is a hex digit
// and would be taken into the escape.
TEST(SchrijfJson, InvalidUtf8InAStringBecomesReplacementCharacter) {
  EXPECT_EQ(schrijf_json(Json(std::string("a\xFF" "b"))), "\"a\xEF\xBF\xBD" "b\"");
}

TEST(SchrijfJson, Numbers) {
  EXPECT_EQ(schrijf_json(Json(9)), "9");
  EXPECT_EQ(schrijf_json(Json(9.0)), "9.0");
  EXPECT_EQ(schrijf_json(Json(-1)), "-1");
  // The magnitude of this minimum does not fit in a signed 64-bit integer, so a writer that first
  // negates the number would overflow here.
  EXPECT_EQ(schrijf_json(Json(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  // This value has to be written as unsigned; taken through a signed 64-bit integer it would come
  // out as -1.
  EXPECT_EQ(schrijf_json(Json(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(schrijf_json(Json(std::nan(""))), "NaN");
  EXPECT_EQ(schrijf_json(Json(-0.0)), "-0.0");
}

// ---- reader -----------------------------------------------------------------------

TEST(LeesJson, NumbersKeepTheirKind) {
  // The checks below address these numbers by position, so a new one belongs at the end of the
  // list.
  auto v = lees_json(R"([9, 9.0, -0, -0.0, 1E5, 1e-05, 0.1, 9223372036854775807,
      9223372036854775808, 18446744073709551615, -9223372036854775808, NaN, Infinity, -Infinity,
      1e400, -1e-400])");
  // An ASSERT is needed here: with EXPECT the test would go on and dereference an empty result.
  ASSERT_TRUE(v);
  const Json& a = *v;
  // A whole number that fits in a signed 64-bit integer is stored as signed, even when positive.
  // The second half is needed because is_number_integer is also true for unsigned values.
  EXPECT_TRUE(a[0].is_number_integer() && !a[0].is_number_unsigned());
  EXPECT_EQ(a[0].get<std::int64_t>(), 9);
  EXPECT_TRUE(a[1].is_number_float());
  EXPECT_EQ(a[1].get<double>(), 9.0);
  // Without a fraction or exponent, "-0" is an integer and its minus disappears; "-0.0" below is a
  // double and keeps it.
  EXPECT_TRUE(a[2].is_number_integer());
  EXPECT_EQ(a[2].get<std::int64_t>(), 0);
  EXPECT_TRUE(a[3].is_number_float());
  EXPECT_TRUE(std::signbit(a[3].get<double>()));
  EXPECT_TRUE(a[4].is_number_float());
  EXPECT_EQ(a[4].get<double>(), 100000.0);
  EXPECT_EQ(a[5].get<double>(), 1e-05);
  EXPECT_EQ(a[6].get<double>(), 0.1);
  EXPECT_EQ(a[7].get<std::int64_t>(), std::numeric_limits<std::int64_t>::max());
  // This is one above the signed maximum, the first value that needs the unsigned kind.
  EXPECT_TRUE(a[8].is_number_unsigned());
  EXPECT_EQ(a[8].get<std::uint64_t>(), 9223372036854775808ULL);
  EXPECT_EQ(a[9].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(a[10].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(std::isnan(a[11].get<double>()));
  EXPECT_EQ(a[12].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(a[13].get<double>(), -std::numeric_limits<double>::infinity());
  // A number too large for a double reads as infinity instead of being refused. The one below, too
  // small for a double, becomes zero but keeps its minus.
  EXPECT_EQ(a[14].get<double>(), std::numeric_limits<double>::infinity());
  EXPECT_EQ(a[15].get<double>(), 0.0);
  EXPECT_TRUE(std::signbit(a[15].get<double>()));
}

// The first two numbers lie one step outside the unsigned maximum and the signed minimum. A double
// could not hold all digits of such numbers: the third one's value is rounded to
// 1.2345678901234568e29, yet it is written back in full.
TEST(LeesJson, WholeNumbersBeyond64BitsKeepTheirDigits) {
  auto v = lees_json("[18446744073709551616, -9223372036854775809, 123456789012345678901234567890]");
  ASSERT_TRUE(v);
  EXPECT_EQ(groot_geheel_cijfers((*v)[0]), "18446744073709551616");
  EXPECT_EQ(groot_geheel_cijfers((*v)[1]), "-9223372036854775809");
  EXPECT_EQ(groot_geheel_waarde((*v)[2]), 1.2345678901234568e29);
  EXPECT_EQ(schrijf_json(*v),
            "[\n  18446744073709551616,\n  -9223372036854775809,\n  123456789012345678901234567890\n]");
  // Both helpers answer only for numbers beyond 64 bits: an ordinary 5 has no kept digits, and the
  // text "5" gives NaN instead of being converted.
  EXPECT_FALSE(groot_geheel_cijfers(Json(5)));
  EXPECT_TRUE(std::isnan(groot_geheel_waarde(Json("5"))));
}

TEST(LeesJson, Texts) {
  auto v = lees_json(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u00C9", "\ud83d\udd4c", "\u0000", "é 🕌"])");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)[0], "a\"b\\c/d\b\f\n\r\t");
  EXPECT_EQ((*v)[1], "\xC3\xA9\xC3\x89");
  EXPECT_EQ((*v)[2], "\xF0\x9F\x95\x8C");
  // The comparison goes through a string of length one, since the literal "\0" would compare as an
  // empty text.
  EXPECT_EQ((*v)[3].get<std::string>(), std::string(1, '\0'));
  EXPECT_EQ((*v)[4], "\xC3\xA9 \xF0\x9F\x95\x8C");
}

// The second "a" replaces the value 1 but stays ahead of "b", and the same rule holds for the
// nested "x".
TEST(LeesJson, DuplicateKeyTakesLastValueAtFirstPlace) {
  auto v = lees_json(R"({"a": 1, "b": 2, "a": {"x": 1, "x": [3]}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(schrijf_json(*v), "{\n  \"a\": {\n    \"x\": [\n      3\n    ]\n  },\n  \"b\": 2\n}");
}

TEST(LeesJson, WhitespaceAroundTheValue) {
  EXPECT_TRUE(lees_json(" \t\r\n{ \"a\" : [ 1 , 2 ] } \n\t\r "));
  EXPECT_TRUE(lees_json("{}"));
  EXPECT_TRUE(lees_json("0"));
  EXPECT_TRUE(lees_json("\"x\""));
  EXPECT_TRUE(lees_json("null"));
}

// Several entries, such as "{} {}" and "[] 0", start with a complete value, so the reader must
// also check that nothing but whitespace follows it.
TEST(LeesJson, RejectsEverythingElse) {
  // The entry with a NUL gets an explicit length of 3; without it the text would be cut to "{}",
  // which is valid.
  const std::vector<std::string> fout = {
      "",
      " ",
      "{",
      "}",
      "{\"a\":1,}",
      "[1,]",
      "[,1]",
      "{\"a\" 1}",
      "{a:1}",
      "{'a':1}",
      "{\"a\":1}}",
      "{\"a\":1} x",
      "{} {}",
      "[] 0",
      "01",
      "-",
      "-01",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "nan",
      "inf",
      "-NaN",
      "+Infinity",
      "Infinit",
      "tru",
      "True",
      "None",
      "\"abc",
      "\"a\nb\"",           // raw line feed in a text
      "\"a\tb\"",           // raw tab in a text
      std::string("\"a\x01" "b\""),
      "\"\\x41\"",
      "\"\\u12\"",
      "\"\\u12g4\"",
      "\"\\ud800\"",        // lone high surrogate
      "\"\\udc00\"",        // lone low surrogate
      "\"\\ud800\\u0041\"", // high surrogate without its low half
      "\"\\ud800x\"",
      "\xEF\xBB\xBF{}",     // byte-order mark
      "{\"a\": \"\xFF\"}",  // invalid UTF-8
      "{\"a\": \"\xC3\"}",  // truncated sequence
      "{\"a\": \"\xC0\xAF\"}",      // overlong
      "{\"a\": \"\xED\xA0\x80\"}",  // UTF-8 encoded surrogate
      "{\"a\": \"\xF4\x90\x80\x80\"}",  // above U+10FFFF
      "{} \xFF",
      "\v{}",               // vertical tab is no JSON whitespace
      "\f{}",
      std::string("{}\0", 3),
      "\xC2\xA0{}",         // no-break space
  };
  // The brackets in the message make entries of only blanks or control characters visible.
  for (const auto& t : fout) EXPECT_FALSE(lees_json(t).has_value()) << "[" << t << "]";
}

// Depth 1000 is the last one accepted and 1001 is refused, although its brackets match.
TEST(LeesJson, NestingLimit) {
  std::string diep(1000, '[');
  diep += std::string(1000, ']');
  EXPECT_TRUE(lees_json(diep));
  std::string te_diep(1001, '[');
  te_diep += std::string(1001, ']');
  EXPECT_FALSE(lees_json(te_diep));
  // This text is invalid anyway because nothing is closed; what counts is that the reader returns
  // an empty result instead of exhausting the stack.
  EXPECT_FALSE(lees_json(std::string(100000, '[')));
}

// Texts as Python's json.dumps(indent=2, ensure_ascii=False) writes them read
// back and write out byte for byte.
TEST(RoundTrip, PythonLayoutIsAFixedPoint) {
  // The second text mixes the number kinds: "c" needs the unsigned 64-bit range, "l" fits in no
  // 64-bit integer, and "g" and "h" differ only in being 9 or 9.0.
  const std::vector<std::string> teksten = {
      "{\n  \"stad\": \"Tilburg\",\n  \"lat\": 51.5555,\n  \"lng\": 5.0913,\n  \"methode\": \"zarvo\",\n"
      "  \"moskee\": \"\",\n  \"moskee_naam\": \"\",\n  \"jummah\": \"\",\n  \"notify_min\": 15,\n"
      "  \"fajr_angle\": 9,\n  \"isha_angle\": 12,\n  \"positie_x\": -1,\n  \"positie_y\": -1,\n"
      "  \"autostart\": true\n}",
      "{\n  \"stad\": \"Den Bosch \xE2\x80\x94 \xC3\x89\xC3\xA9n \xD8\xA7\xD9\x84\xD9\x84\xD9\x87 \xF0\x9F\x95\x8C\",\n"
      "  \"lat\": 1e-05,\n  \"lng\": 1e+16,\n  \"a\": 0.1,\n  \"b\": -0.0,\n"
      "  \"c\": 12345678901234567890,\n  \"d\": NaN,\n  \"e\": Infinity,\n  \"f\": -Infinity,\n"
      "  \"g\": 9,\n  \"h\": 9.0,\n  \"i\": [],\n  \"j\": {},\n"
      "  \"k\": [\n    1,\n    [\n      [],\n      {\n        \"x\": null,\n        \"y\": false\n      }\n    ],\n"
      "    \"\\u001b\\n\"\n  ],\n  \"l\": 99999999999999999999999999,\n  \"m\": -9223372036854775808,\n"
      "  \"n\": 1.5e+300,\n  \"o\": 5e-324,\n  \"p\": 1000000000000000.0\n}",
      "[]",
      "{}",
      "\"x\"",
  };
  for (const auto& t : teksten) {
    auto v = lees_json(t);
    ASSERT_TRUE(v) << t;
    // Comparing whole texts checks key order, number kinds, escapes and indentation at once.
    EXPECT_EQ(schrijf_json(*v), t);
  }
}

}  // namespace
