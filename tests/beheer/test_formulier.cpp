// The form parsers: what browsers send, and their limits on what they do not.
#include <gtest/gtest.h>

#include "beheer/formulier.h"

using namespace tervalo::beheer;

namespace {

// The boundary value starts with four dashes; in a body each delimiter puts two more in front,
// which is why `deel` and `SLOT` write six. The three strings must change together, or no part is
// found.
const std::string CT = "multipart/form-data; boundary=----grens7MA4YWxk";

// Builds one part: delimiter line, headers, empty line, content, line end. `kop` may hold several
// headers joined by \r\n but carries no final one, since the blank line is added here. The last
// \r\n belongs to the delimiter that follows, so it must not turn up in a parsed value.
std::string deel(const std::string& kop, const std::string& inhoud) {
  return "------grens7MA4YWxk\r\n" + kop + "\r\n\r\n" + inhoud + "\r\n";
}
// The closing delimiter, told from an ordinary one by its two trailing dashes. Cases that leave it
// out stand for a body that was cut off.
const std::string SLOT = "------grens7MA4YWxk--\r\n";

}  // namespace

TEST(Urlencoded, Velden) {
  // Covers '+' and %20 both as a space, a two-byte UTF-8 character in escapes, a field with an
  // empty value, one without '=' and a repeated name. The repeat is kept as a field of its own,
  // which gives six, while `waarde` answers with the first of the two.
  const auto u = lees_urlencoded("formtoken=ab12&naam=Moskee+An-Noor%20%C3%A9&leeg=&alleen&x=1&x=2");
  ASSERT_EQ(u.fout, FormFout::geen) << u.reden;
  EXPECT_EQ(u.formulier.waarde("naam"), "Moskee An-Noor \xc3\xa9");
  EXPECT_EQ(u.formulier.waarde("leeg"), "");
  EXPECT_EQ(u.formulier.waarde("alleen"), "");
  EXPECT_EQ(u.formulier.waarde("x"), "1");
  EXPECT_EQ(u.formulier.velden.size(), 6u);
  // A missing field must differ from an empty one: `leeg` compares equal to "", this one has no
  // value at all.
  EXPECT_FALSE(u.formulier.waarde("ontbreekt"));
}

TEST(Urlencoded, Weigeringen) {
  FormGrenzen g;
  g.max_velden = 3;
  g.max_tekst = 10;
  // Apart from the limits on fields and text, each body breaks one rule of the encoding. The last
  // row is 33 characters raw and decodes to 11, one above the limit of 10.
  struct Geval {
    std::string lichaam;
    FormFout fout;
  } gevallen[] = {
      {"a=%", FormFout::ongeldig},
      {"a=%4", FormFout::ongeldig},
      {"a=%zz", FormFout::ongeldig},
      {"a=%ff", FormFout::ongeldig},   // not UTF-8
      {"a=%00", FormFout::ongeldig},   // NUL
      {"=x", FormFout::ongeldig},
      {"a=1&b=2&c=3&d=4", FormFout::ongeldig},
      {"a=12345678901", FormFout::te_groot},
      {"a=%31%32%33%34%35%36%37%38%39%30%31", FormFout::te_groot},
  };
  for (const auto& c : gevallen) EXPECT_EQ(lees_urlencoded(c.lichaam, g).fout, c.fout) << c.lichaam;
  // Both limits are reached but not passed. The empty piece between the two '&' is no field, so
  // three remain, and the value of `c` takes 30 characters raw but decodes to exactly 10.
  EXPECT_EQ(lees_urlencoded("a=1&&b=2&c=%31%32%33%34%35%36%37%38%39%30", g).fout, FormFout::geen);
}

TEST(Multipart, ZoalsEenBrowserHetStuurt) {
  // The length is given because the data starts with a NUL, which would otherwise end the string
  // at once. The \r\n-- inside looks like the start of a delimiter, but the boundary does not
  // follow, so it must stay in the file's content.
  const std::string bytes("\x00\xff\r\n--\r\n\xfe", 9);
  // Mixes what clients may vary: a Windows path as file name, header names and values in other
  // case, an unquoted name, a line break inside a text, and text after the closing delimiter that
  // must be ignored.
  const std::string lichaam =
      deel("Content-Disposition: form-data; name=\"formtoken\"", "ab12") +
      deel("Content-Disposition: form-data; name=\"rooster\"; filename=\"C:\\\\Users\\\\r.csv\"\r\n"
           "Content-Type: text/csv",
           bytes) +
      deel("content-disposition: FORM-DATA; name=leeg; filename=\"\"", "") +
      deel("Content-Disposition: form-data; name=\"tekst\"", "regel 1\r\nregel 2") + SLOT + "naschrift";
  const auto u = lees_multipart(CT, lichaam);
  ASSERT_EQ(u.fout, FormFout::geen) << u.reden;
  ASSERT_EQ(u.formulier.velden.size(), 4u);
  EXPECT_EQ(u.formulier.waarde("formtoken"), "ab12");
  const Veld* r = u.formulier.vind("rooster");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->bestand);
  EXPECT_EQ(r->waarde, bytes);
  // The folders of the sender's machine are dropped; just the last component of the path is kept.
  EXPECT_EQ(r->bestandsnaam, "r.csv");
  EXPECT_EQ(r->soort, "text/csv");
  // An empty filename still marks a file field: this is how a browser sends a file input where
  // nothing was chosen.
  EXPECT_TRUE(u.formulier.vind("leeg")->bestand);
  EXPECT_EQ(u.formulier.waarde("leeg"), "");
  EXPECT_EQ(u.formulier.waarde("tekst"), "regel 1\r\nregel 2");
  // The boundary quoted, with a preamble before the first part.
  const auto q = lees_multipart("Multipart/Form-Data; charset=utf-8; boundary=\"----grens7MA4YWxk\"",
                                "voorwoord\r\n" + deel("Content-Disposition: form-data; name=\"a\"", "1") + SLOT);
  ASSERT_EQ(q.fout, FormFout::geen) << q.reden;
  EXPECT_EQ(q.formulier.waarde("a"), "1");
}

TEST(Multipart, Grenzen) {
  // Small limits keep the cases short. The ordinary headers below are 40 and 58 characters long,
  // under the 80 allowed, so a refusal comes from what the row adds.
  FormGrenzen g;
  g.max_bestand = 100;
  g.max_tekst = 10;
  g.max_velden = 2;
  g.max_kopregels = 3;
  g.max_kopregel = 80;
  const std::string cd = "Content-Disposition: form-data; name=\"a\"";
  const std::string bestand = "Content-Disposition: form-data; name=\"f\"; filename=\"x.csv\"";
  // Two rows also fix the order of the checks. The cut-off file of 500 bytes lacks its closing
  // delimiter yet counts as too large, and so does the oversized body, although it holds no
  // delimiter at all.
  struct Geval {
    std::string naam, ct, lichaam;
    FormFout fout;
  } gevallen[] = {
      {"bestand op de grens", CT, deel(bestand, std::string(100, 'x')) + SLOT, FormFout::geen},
      {"bestand te groot", CT, deel(bestand, std::string(101, 'x')) + SLOT, FormFout::te_groot},
      {"bestand te groot, afgebroken", CT, deel(bestand, std::string(500, 'x')), FormFout::te_groot},
      {"tekst te groot", CT, deel(cd, std::string(11, 'x')) + SLOT, FormFout::te_groot},
      {"lichaam te groot", CT, std::string(g.max_lichaam() + 1, 'x'), FormFout::te_groot},
      {"te veel velden", CT, deel(cd, "1") + deel(cd, "2") + deel(cd, "3") + SLOT, FormFout::ongeldig},
      {"te veel kopregels", CT, deel(cd + "\r\nA: 1\r\nB: 2\r\nC: 3", "1") + SLOT, FormFout::ongeldig},
      {"te lange kopregel", CT, deel(cd + "; x=\"" + std::string(80, 'x') + "\"", "1") + SLOT, FormFout::ongeldig},
      {"geen naam", CT, deel("Content-Disposition: form-data; filename=\"x\"", "1") + SLOT, FormFout::ongeldig},
      {"geen form-data", CT, deel("Content-Disposition: attachment; name=\"a\"", "1") + SLOT, FormFout::ongeldig},
      {"geen Content-Disposition", CT, deel("Content-Type: text/plain", "1") + SLOT, FormFout::ongeldig},
      {"open aanhalingsteken", CT, deel("Content-Disposition: form-data; name=\"a", "1") + SLOT, FormFout::ongeldig},
      {"gevouwen kopregel", CT, deel(cd + "\r\n continued", "1") + SLOT, FormFout::ongeldig},
      {"geen einde", CT, deel(cd, "1"), FormFout::ongeldig},
      {"kop zonder einde", CT, "------grens7MA4YWxk\r\n" + cd, FormFout::ongeldig},
      {"geen enkele grens", CT, "iets", FormFout::ongeldig},
      {"leeg", CT, "", FormFout::ongeldig},
      {"tekst geen UTF-8", CT, deel(cd, "\xc0\xaf") + SLOT, FormFout::ongeldig},
      {"geen boundary", "multipart/form-data", deel(cd, "1") + SLOT, FormFout::ongeldig},
      {"boundary te lang", "multipart/form-data; boundary=" + std::string(71, 'b'), "", FormFout::ongeldig},
      {"andere soort", "text/plain", "a=1", FormFout::onbekende_soort},
  };
  for (const auto& c : gevallen) {
    // Goes through `lees_formulier`, which picks the parser from the content type, so that the row
    // with an unsupported type can be tested in the same table.
    const auto u = lees_formulier(c.ct, c.lichaam, g);
    EXPECT_EQ(u.fout, c.fout) << c.naam << ": " << u.reden;
    if (c.fout != FormFout::geen) {
      EXPECT_FALSE(u.reden.empty()) << c.naam;
    }
  }
}

TEST(Formulier, StatusEnLengte) {
  EXPECT_EQ(lees_formulier("text/plain", "").status(), 415);
  EXPECT_EQ(lees_formulier("application/x-www-form-urlencoded", "a=%").status(), 400);
  EXPECT_EQ(lees_formulier("application/x-www-form-urlencoded; charset=UTF-8", "a=1").status(), 200);
  // 5 MiB of file fits with its framing; a body well beyond it is refused before it is read.
  EXPECT_TRUE(lengte_toegestaan(MAX_UPLOAD + 4096));
  // Takes just a length, so a request can be refused on what it announces, before its body is in
  // memory.
  EXPECT_FALSE(lengte_toegestaan(MAX_UPLOAD + (2u << 20)));
  // One byte more than `past` below and otherwise the same. The framing stays well under the 4096
  // bytes allowed above, so the refusal comes from the file's own limit, not from the length of
  // the body.
  const std::string groot = deel("Content-Disposition: form-data; name=\"f\"; filename=\"r.csv\"",
                                 std::string(MAX_UPLOAD + 1, 'x')) + SLOT;
  EXPECT_EQ(lees_formulier(CT, groot).status(), 413);
  const std::string past = deel("Content-Disposition: form-data; name=\"f\"; filename=\"r.csv\"",
                                std::string(MAX_UPLOAD, 'x')) + SLOT;
  EXPECT_EQ(lees_formulier(CT, past).status(), 200);
}

TEST(Formulier, Utf8) {
  // Characters of two, three and four bytes.
  EXPECT_TRUE(is_utf8("gewoon \xc3\xa9 \xe2\x82\xac \xf0\x9f\x95\x8c"));
  // In order: a continuation byte without a lead, a cut-off sequence, NUL in two bytes, NUL in
  // three bytes, the surrogate U+D800, U+110000 just past the last code point, and a byte that
  // cannot start a sequence.
  for (std::string fout : {"\x80", "\xc3", "\xc0\x80", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8"})
    EXPECT_FALSE(is_utf8(fout)) << fout.size();
}
