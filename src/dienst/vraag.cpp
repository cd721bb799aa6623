/*
 * Turns a request target into decoded path segments and query parameters, or into a reason for
 * refusing it. lees_vraag() runs the path step and then the query step on the same target, and
 * each step parses it afresh, so callers can also use them apart. Number values are read
 * separately by lees_getal().
 */
#include "dienst/vraag.h"

#include <charconv>
#include <cmath>

#include <boost/url/encoding_opts.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

namespace tervalo::dienst {

std::optional<std::string_view> Vraag::parameter(std::string_view naam) const {
  for (const auto& [k, v] : parameters)
    if (k == naam) return std::string_view(v);
  return std::nullopt;
}

std::variant<Vraag, Fout> lees_pad(std::string_view doel) {
  const auto url = boost::urls::parse_origin_form(doel);
  if (!url) return Fout{"ongeldige URL"};
  Vraag v;
  for (const auto& s : url->segments()) {
    // The segments are already decoded here, so this also catches "%00".
    if (s.find('\0') != std::string::npos) return Fout{"ongeldige URL"};
    v.segmenten.push_back(s);
  }
  return v;
}

std::optional<Fout> lees_parameters(std::string_view doel, Vraag& v) {
  const auto url = boost::urls::parse_origin_form(doel);
  if (!url) return Fout{"ongeldige URL"};
  if (!url->has_query()) return std::nullopt;
  const auto params = url->params(boost::urls::encoding_opts(true));
  std::size_t n = 0;
  for (auto it = params.begin(); it != params.end(); ++it) {
    // Counted before empty items are skipped, so a long row of "&" reaches the limit as well.
    if (++n > MAX_PARAMETERS) return Fout{"te veel parameters"};
    const auto p = *it;
    if (p.key.empty() && !p.has_value) continue;  // "a=1&&b=2"
    if (p.key.find('\0') != std::string::npos || p.value.find('\0') != std::string::npos)
      return Fout{"ongeldige URL"};
    if (v.parameter(p.key)) return Fout{"een parameter komt meer dan eens voor"};
    v.parameters.emplace_back(p.key, p.value);
  }
  return std::nullopt;
}

std::variant<Vraag, Fout> lees_vraag(std::string_view doel) {
  auto gelezen = lees_pad(doel);
  if (auto* v = std::get_if<Vraag>(&gelezen))
    if (auto fout = lees_parameters(doel, *v)) return *fout;
  return gelezen;
}

std::optional<double> lees_getal(std::string_view t) {
  if (t.empty() || t.size() > 64) return std::nullopt;
  const char c = t.front();
  // from_chars would accept "inf" and "nan", which this check on the first character stops. "-inf"
  // gets past it and is refused by isfinite below.
  if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
  double x = 0;
  const auto [eind, fout] = std::from_chars(t.data(), t.data() + t.size(), x,
                                            std::chars_format::general);
  // The whole text must be used: "9x" stops at the x and gives nothing, and "1e999" fails as out
  // of range.
  if (fout != std::errc() || eind != t.data() + t.size() || !std::isfinite(x)) return std::nullopt;
  return x;
}

}  // namespace tervalo::dienst
