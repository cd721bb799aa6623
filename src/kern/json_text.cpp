/*
 * Turns JSON text into a Json value and back, in a dialect that also takes NaN, Infinity and
 * -Infinity. Reading checks the whole text for UTF-8 first and then runs a recursive parser that
 * moves one shared position forward; a failure at any depth fails the whole document, so a caller
 * gets a complete value or nothing. Writing walks the value recursively and appends to one string.
 * A whole number too large for 64 bits is carried in both directions as a tagged binary value
 * holding its digits, so it is written back exactly.
 */
#include "kern/json_text.h"

#include "kern/getal_lezer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <vector>

namespace tervalo {

// ---- UTF-8 -------------------------------------------------------------------

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when the bytes there are
// not one (overlong forms, UTF-16 surrogates and code points above U+10FFFF
// included, as Python's strict decoder rejects them).
std::size_t utf8_lengte(std::string_view s, std::size_t i) {
  // The cast matters: where char is signed, bytes from 0x80 up would be negative and the
  // comparisons below would go wrong.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only begin an overlong form, so
  // none of them is accepted as a first byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which fits in two
    // bytes; the 0x90 after 0xF0 likewise shuts out values that fit in three.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below: a sequence cut off by the end of the text is refused instead
  // of read past it.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

// Appends one code point as UTF-8. It does not check cp: the caller keeps surrogates out, and a
// surrogate pair yields 0x10FFFF at most. Example: 0x20AC takes the third branch and gives E2 82
// AC.
void voeg_utf8_toe(std::string& uit, std::uint32_t cp) {
  if (cp < 0x80) {
    uit += static_cast<char>(cp);
  } else if (cp < 0x800) {
    uit += static_cast<char>(0xC0 | (cp >> 6));
    uit += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    uit += static_cast<char>(0xE0 | (cp >> 12));
    uit += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    uit += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    uit += static_cast<char>(0xF0 | (cp >> 18));
    uit += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    uit += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    uit += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// ---- reading -------------------------------------------------------------------

// Deeper nesting than this is refused (nothing), like Python's recursion limit;
// it also keeps this recursive parser and the recursive writer off the stack's end.
constexpr int MAX_DIEPTE = 1000;

// Recursive-descent parser over a view it does not own, so the text must outlive it. Each reading
// method starts at p_ and on success leaves p_ just past what it read. After a false the position
// and the output are half-done and must not be used; no caller tries another reading. One object
// reads one document.
class Lezer {
 public:
  explicit Lezer(std::string_view t) : t_(t) {}

  std::optional<Json> document() {
    spatie();
    Json v;
    if (!waarde(v, 0)) return std::nullopt;
    spatie();
    // Anything but whitespace after the value refuses the text, so two values in a row are not a
    // document.
    if (p_ != t_.size()) return std::nullopt;
    return v;
  }

 private:
  std::string_view t_;
  std::size_t p_ = 0;

  bool eind() const { return p_ >= t_.size(); }
  // Does not check the bound: call it only after eind() has returned false.
  char c() const { return t_[p_]; }

  void spatie() {
    while (!eind() && (c() == ' ' || c() == '\t' || c() == '\n' || c() == '\r')) ++p_;
  }

  // Moves p_ only on a full match. What follows the word is not looked at: in "truex" the x is
  // left for the caller, which expects a comma, a closing bracket or the end.
  bool woord(std::string_view w) {
    if (t_.substr(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  // Chooses the reader by the first character. diepte counts the containers around this value, and
  // only an object or array raises it.
  bool waarde(Json& uit, int diepte) {
    if (eind()) return false;
    switch (c()) {
      case '{': return object(uit, diepte + 1);
      case '[': return array(uit, diepte + 1);
      case '"': {
        std::string s;
        if (!tekst(s)) return false;
        uit = std::move(s);
        return true;
      }
      case 't': if (!woord("true")) return false; uit = true; return true;
      case 'f': if (!woord("false")) return false; uit = false; return true;
      case 'n': if (!woord("null")) return false; uit = nullptr; return true;
      case 'N':
        if (!woord("NaN")) return false;
        uit = std::numeric_limits<double>::quiet_NaN();
        return true;
      case 'I':
        if (!woord("Infinity")) return false;
        uit = std::numeric_limits<double>::infinity();
        return true;
      // Takes -Infinity too, and refuses any other unexpected character because it insists on a
      // digit.
      default: return getal(uit);
    }
  }

  bool object(Json& uit, int diepte) {
    // The outermost container has depth 1, so 1000 nested levels are read and the 1001st is
    // refused.
    if (diepte > MAX_DIEPTE) return false;
    ++p_;  // {
    uit = Json::object();
    spatie();
    if (!eind() && c() == '}') { ++p_; return true; }
    for (;;) {
      // Also reached after a comma, so a trailing comma as in {"a":1,} is refused here.
      if (eind() || c() != '"') return false;
      std::string sleutel;
      if (!tekst(sleutel)) return false;
      spatie();
      if (eind() || c() != ':') return false;
      ++p_;
      spatie();
      Json v;
      if (!waarde(v, diepte)) return false;
      // A key given twice: its last value, at the place of its first appearance.
      uit[sleutel] = std::move(v);
      spatie();
      if (eind()) return false;
      if (c() == ',') { ++p_; spatie(); continue; }
      if (c() == '}') { ++p_; return true; }
      return false;
    }
  }

  bool array(Json& uit, int diepte) {
    if (diepte > MAX_DIEPTE) return false;
    ++p_;  // [
    uit = Json::array();
    spatie();
    if (!eind() && c() == ']') { ++p_; return true; }
    for (;;) {
      Json v;
      // After a comma a value must follow: in [1,] the closing bracket ends up in getal, which
      // refuses it.
      if (!waarde(v, diepte)) return false;
      uit.push_back(std::move(v));
      spatie();
      if (eind()) return false;
      if (c() == ',') { ++p_; spatie(); continue; }
      if (c() == ']') { ++p_; return true; }
      return false;
    }
  }

  bool hex4(std::uint32_t& uit) {
    // Covers all four reads below, which do not check the end again.
    if (p_ + 4 > t_.size()) return false;
    uit = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = t_[p_++];
      uit <<= 4;
      if (h >= '0' && h <= '9') uit |= static_cast<std::uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f') uit |= static_cast<std::uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') uit |= static_cast<std::uint32_t>(h - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Reads a string with p_ on its opening quote and appends the decoded text to uit. Each round of
  // the loop handles the closing quote, one escape, or one run of plain characters.
  bool tekst(std::string& uit) {
    ++p_;  // opening quote
    for (;;) {
      if (eind()) return false;
      const unsigned char ch = static_cast<unsigned char>(c());
      if (ch == '"') { ++p_; return true; }
      if (ch < 0x20) return false;  // raw control character
      if (ch == '\\') {
        ++p_;
        if (eind()) return false;
        const char e = t_[p_++];
        switch (e) {
          case '"': uit += '"'; break;
          case '\\': uit += '\\'; break;
          case '/': uit += '/'; break;
          case 'b': uit += '\b'; break;
          case 'f': uit += '\f'; break;
          case 'n': uit += '\n'; break;
          case 'r': uit += '\r'; break;
          case 't': uit += '\t'; break;
          case 'u': {
            std::uint32_t cp;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // lone low surrogate
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              std::uint32_t laag;
              if (!woord("\\u") || !hex4(laag)) return false;  // lone high surrogate
              if (laag < 0xDC00 || laag > 0xDFFF) return false;
              // Each half carries ten bits. Example: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
              // 0x1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (laag - 0xDC00);
            }
            voeg_utf8_toe(uit, cp);
            break;
          }
          default: return false;
        }
        continue;
      }
      // Plain characters up to the next quote, backslash or control character;
      // the whole text was checked for valid UTF-8 before parsing began.
      const std::size_t begin = p_;
      // Takes at least one character, since the checks above have ruled out the three stopping
      // cases, so the outer loop always advances.
      while (!eind()) {
        const unsigned char d = static_cast<unsigned char>(c());
        if (d == '"' || d == '\\' || d < 0x20) break;
        ++p_;
      }
      uit.append(t_.substr(begin, p_ - begin));
    }
  }

  static bool cijfer(char ch) { return ch >= '0' && ch <= '9'; }

  // Checks the JSON number grammar by hand and only then converts. A fraction or exponent makes
  // the value a double, even for 1e2; otherwise it becomes the first that fits of signed 64 bits,
  // unsigned 64 bits and the exact digits.
  bool getal(Json& uit) {
    const std::size_t begin = p_;
    bool negatief = false;
    if (c() == '-') {
      negatief = true;
      ++p_;
      if (woord("Infinity")) {
        uit = -std::numeric_limits<double>::infinity();
        return true;
      }
    }
    if (eind() || !cijfer(c())) return false;
    // A leading zero stands alone: of 01 only the 0 is read, and the 1 left over makes the caller
    // refuse the text.
    if (c() == '0') {
      ++p_;
    } else {
      while (!eind() && cijfer(c())) ++p_;
    }
    bool geheel = true;
    if (!eind() && c() == '.') {
      geheel = false;
      ++p_;
      if (eind() || !cijfer(c())) return false;
      while (!eind() && cijfer(c())) ++p_;
    }
    if (!eind() && (c() == 'e' || c() == 'E')) {
      geheel = false;
      ++p_;
      if (!eind() && (c() == '+' || c() == '-')) ++p_;
      if (eind() || !cijfer(c())) return false;
      while (!eind() && cijfer(c())) ++p_;
    }
    const std::string_view token = t_.substr(begin, p_ - begin);
    if (!geheel) {
      // The view has no terminating zero, so the C-style conversion needs a copy.
      uit = strtod_c(std::string(token).c_str());
      return true;
    }
    const char* a = token.data();
    const char* z = token.data() + token.size();
    if (negatief) {
      std::int64_t i;
      auto r = std::from_chars(a, z, i);
      if (r.ec == std::errc() && r.ptr == z) {
        uit = i;
        return true;
      }
    } else {
      std::uint64_t u;
      auto r = std::from_chars(a, z, u);
      if (r.ec == std::errc() && r.ptr == z) {
        // Signed is preferred, so a positive number gets the unsigned type only above
        // 9223372036854775807.
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          uit = static_cast<std::int64_t>(u);
        else
          uit = u;
        return true;
      }
    }
    // A whole number beyond 64 bits keeps its exact digits.
    uit = groot_geheel(token);
    return true;
  }
};

// ---- writing -------------------------------------------------------------------

void schrijf_tekst(std::string& uit, std::string_view s) {
  static const char* const HEX = "0123456789abcdef";
  uit += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch >= 0x80) {
      const std::size_t n = utf8_lengte(s, i);
      if (n == 0) {
        // Not UTF-8 (no reader of this program produces it): U+FFFD keeps the file readable.
        uit += "\xEF\xBF\xBD";
        // Skips just the one bad byte, so a valid character right after it is kept.
        ++i;
      } else {
        uit.append(s.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (ch) {
      case '"': uit += "\\\""; break;
      case '\\': uit += "\\\\"; break;
      case '\n': uit += "\\n"; break;
      case '\r': uit += "\\r"; break;
      case '\t': uit += "\\t"; break;
      case '\b': uit += "\\b"; break;
      case '\f': uit += "\\f"; break;
      default:
        if (ch < 0x20) {
          uit += "\\u00";
          uit += HEX[ch >> 4];
          uit += HEX[ch & 0xF];
        } else {
          uit += static_cast<char>(ch);
        }
    }
    ++i;
  }
  uit += '"';
}

void inspringen(std::string& uit, int niveau) {
  uit += '\n';
  uit.append(static_cast<std::size_t>(niveau) * 2, ' ');
}

// Appends v at the current place; the caller has already written the indent or the key. niveau is
// the level of the line on which v starts, and a closing bracket returns to it.
void schrijf(std::string& uit, const Json& v, int niveau) {
  switch (v.type()) {
    case Json::value_t::object: {
      if (v.empty()) { uit += "{}"; return; }
      uit += '{';
      bool eerste = true;
      for (const auto& [sleutel, w] : v.items()) {
        if (!eerste) uit += ',';
        eerste = false;
        inspringen(uit, niveau + 1);
        schrijf_tekst(uit, sleutel);
        uit += ": ";
        schrijf(uit, w, niveau + 1);
      }
      inspringen(uit, niveau);
      uit += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) { uit += "[]"; return; }
      uit += '[';
      bool eerste = true;
      for (const auto& w : v) {
        if (!eerste) uit += ',';
        eerste = false;
        inspringen(uit, niveau + 1);
        schrijf(uit, w, niveau + 1);
      }
      inspringen(uit, niveau);
      uit += ']';
      return;
    }
    case Json::value_t::string: schrijf_tekst(uit, v.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: uit += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: uit += std::to_string(v.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: uit += std::to_string(v.get<std::uint64_t>()); return;
    // Not the library's dump, which writes NaN and the infinities as null; the names written here
    // can be read back by Lezer.
    case Json::value_t::number_float: uit += getal_tekst(v.get<double>()); return;
    case Json::value_t::binary:
      // Written bare, without quotes, so that it is read again as a number.
      if (auto digits = groot_geheel_cijfers(v)) { uit += *digits; return; }
      uit += "null";  // no other binary value is ever made
      return;
    case Json::value_t::null:
    case Json::value_t::discarded:
    default: uit += "null"; return;
  }
}

}  // namespace

std::optional<Json> lees_json(std::string_view tekst) {
  // Invalid UTF-8 anywhere, or a byte-order mark, makes the whole text invalid.
  if (tekst.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  // Has to run before parsing, because Lezer copies string bytes without looking at their
  // encoding.
  for (std::size_t i = 0; i < tekst.size();) {
    if (static_cast<unsigned char>(tekst[i]) < 0x80) { ++i; continue; }
    const std::size_t n = utf8_lengte(tekst, i);
    if (n == 0) return std::nullopt;
    i += n;
  }
  return Lezer(tekst).document();
}

// Two spaces per level and no newline at the end; empty containers stay on one line as {} or [].
std::string schrijf_json(const Json& waarde) {
  std::string uit;
  schrijf(uit, waarde, 0);
  return uit;
}

// Splits the shortest digits from their exponent and then places the point itself. NaN and the
// infinities must leave first, since their text has no exponent to find. Zero passes through as
// digit 0 with exponent 0 and gives 0.0, or -0.0 with its sign.
std::string getal_tekst(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";

  // Shortest round-trip digits, in scientific form: [-]d[.ddd]e±XX.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const bool negatief = s.front() == '-';
  const std::size_t e_pos = s.find('e');
  std::string cijfers;
  // Collects the digits without sign and point: -5.55e+01 gives 555, with exponent 1 read below.
  for (char ch : s.substr(negatief ? 1 : 0, e_pos - (negatief ? 1 : 0)))
    if (ch != '.') cijfers += ch;
  int exp = 0;
  {
    std::string_view es = s.substr(e_pos + 1);
    // from_chars accepts a minus sign but not a plus.
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp);
  }
  const int n = static_cast<int>(cijfers.size());

  std::string uit = negatief ? "-" : "";
  // So 0.0001 stays fixed while 0.00001 becomes 1e-05, and 1e15 is written out in full while the
  // next power becomes 1e+16.
  if (exp >= -4 && exp < 16) {
    // Fixed notation, as Python's repr(float).
    if (exp + 1 >= n) {
      // All digits lie before the point: 1500 has digits 15 and exponent 3, gets two zeros and
      // becomes 1500.0. The .0 makes it read back as a double, not a whole number.
      uit += cijfers;
      uit.append(static_cast<std::size_t>(exp + 1 - n), '0');
      uit += ".0";
    } else if (exp < 0) {
      // For 0.05 the digit is 5 and the exponent -2, so one zero goes between the point and the 5.
      uit += "0.";
      uit.append(static_cast<std::size_t>(-exp - 1), '0');
      uit += cijfers;
    } else {
      // The point falls inside the digits: 515555 with exponent 1 becomes 51.5555.
      uit += cijfers.substr(0, static_cast<std::size_t>(exp + 1));
      uit += '.';
      uit += cijfers.substr(static_cast<std::size_t>(exp + 1));
    }
  } else {
    uit += cijfers[0];
    if (n > 1) {
      uit += '.';
      uit += cijfers.substr(1);
    }
    uit += 'e';
    uit += exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    if (a < 10) uit += '0';
    uit += std::to_string(a);
  }
  return uit;
}

// Stores the characters, a minus sign included, as the bytes of a binary value; the subtype tells
// it from other binary values. The text is not checked, so pass only a whole number in JSON form.
Json groot_geheel(std::string_view cijfers) {
  return Json::binary(std::vector<std::uint8_t>(cijfers.begin(), cijfers.end()),
                      static_cast<std::uint8_t>(GROOT_GEHEEL_SUBTYPE));
}

// Also serves as the test for such a number: any other value, or a binary one without this
// subtype, gives nothing.
std::optional<std::string> groot_geheel_cijfers(const Json& v) {
  if (!v.is_binary()) return std::nullopt;
  const auto& b = v.get_binary();
  if (!b.has_subtype() || b.subtype() != GROOT_GEHEEL_SUBTYPE) return std::nullopt;
  return std::string(b.begin(), b.end());
}

// The value as a double, so digits beyond its precision are lost; NaN when v is not such a number.
double groot_geheel_waarde(const Json& v) {
  auto c = groot_geheel_cijfers(v);
  if (!c) return std::numeric_limits<double>::quiet_NaN();
  return strtod_c(c->c_str());
}

// One value as plain text: a string comes without quotes, and only null gives nothing.
std::optional<std::string> als_tekst(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();  // signed and unsigned
  if (v.is_number_float()) return getal_tekst(v.get<double>());
  // Must come before the dump below, which would write the binary value as an object of bytes
  // instead of its digits.
  if (auto cijfers = groot_geheel_cijfers(v)) return cijfers;
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return std::nullopt;
  // Arrays and objects on one line; invalid UTF-8 inside them is replaced, where the default
  // handler would throw.
  return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tervalo
