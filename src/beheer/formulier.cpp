/*
 * Turns the body of a posted form into a list of fields, or into a refusal with a reason and an
 * HTTP status. lees_formulier chooses the reader by media type. Both readers first hold the whole
 * body against the limit, then walk through it from front to back and test each field before
 * adding it. The first error ends the reading.
 */
#include "beheer/formulier.h"

#include <algorithm>
#include <functional>

#include "prive/tekst.h"

namespace tervalo::beheer {

namespace {

// The form in this result stays empty, so fields read before the error are not passed on.
FormUitkomst mis(FormFout fout, std::string reden) {
  FormUitkomst u;
  u.fout = fout;
  u.reden = std::move(reden);
  return u;
}

int hexwaarde(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one name or value of a urlencoded body; false for a broken %XX.
bool ontcijfer(std::string_view t, std::string& uit) {
  uit.clear();
  uit.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '+') {
      uit += ' ';
    } else if (c == '%') {
      // Two characters must follow the '%': "%4" at the end fails here, while "%41" gives 4 * 16 +
      // 1 = 65, the letter A.
      if (i + 2 >= t.size()) return false;
      const int h = hexwaarde(t[i + 1]), l = hexwaarde(t[i + 2]);
      if (h < 0 || l < 0) return false;
      uit += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      uit += c;
    }
  }
  return true;
}

// The parameters after the media type or disposition type: `; naam=waarde`
// or `; naam="waarde"` (\" and \\ inside quotes as the character). Names in
// lower case; the first of a name counts. False for a broken list.
struct Parameter {
  std::string naam, waarde;
};
bool lees_parameters(std::string_view t, std::vector<Parameter>& uit) {
  // Each round takes one ';' and one parameter off the front. What is left after a value must be
  // empty or begin with ';', so `name="a"b` fails in the next round.
  while (true) {
    t = bijgesneden(t);
    if (t.empty()) return true;
    if (t.front() != ';') return false;
    t.remove_prefix(1);
    t = bijgesneden(t);
    if (t.empty()) return true;  // a trailing ';'
    const size_t is = t.find('=');
    if (is == std::string_view::npos) return false;
    Parameter p;
    p.naam = klein(bijgesneden(t.substr(0, is)));
    if (p.naam.empty()) return false;
    t.remove_prefix(is + 1);
    t = bijgesneden(t);
    if (!t.empty() && t.front() == '"') {
      size_t i = 1;
      for (; i < t.size() && t[i] != '"'; ++i) {
        if (t[i] == '\\' && i + 1 < t.size() && (t[i + 1] == '"' || t[i + 1] == '\\')) ++i;
        p.waarde += t[i];
      }
      if (i >= t.size()) return false;
      t.remove_prefix(i + 1);
    } else {
      const size_t eind = t.find(';');
      p.waarde = std::string(bijgesneden(t.substr(0, eind)));
      t.remove_prefix(eind == std::string_view::npos ? t.size() : eind);
    }
    if (std::none_of(uit.begin(), uit.end(), [&](const Parameter& q) { return q.naam == p.naam; }))
      uit.push_back(std::move(p));
  }
}

// Points into `ps` and is valid as long as that list is unchanged. nullptr means absent, which
// differs from a parameter with an empty value.
const std::string* parameter(const std::vector<Parameter>& ps, std::string_view naam) {
  for (const auto& p : ps)
    if (p.naam == naam) return &p.waarde;
  return nullptr;
}

// RFC 2046's boundary: 1 to 70 of its characters, not ending in a space.
bool geldige_grens(std::string_view g) {
  if (g.empty() || g.size() > 70 || g.back() == ' ') return false;
  for (char c : g)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
          std::string_view("'()+_,-./:=? ").find(c) != std::string_view::npos))
      return false;
  return true;
}

// Whether a name or text value is fit: UTF-8, no NUL.
bool nette_tekst(std::string_view t) { return t.find('\0') == std::string_view::npos && is_utf8(t); }

}  // namespace

// Gives the first field of that name. The readers do not merge duplicates: they all stay in
// `velden`, in the order of the body.
const Veld* Formulier::vind(std::string_view naam) const {
  for (const auto& v : velden)
    if (v.naam == naam) return &v;
  return nullptr;
}

// nullopt means that the field was not sent; a field sent empty gives an empty view. The view
// points into this Formulier and must not outlive it.
std::optional<std::string_view> Formulier::waarde(std::string_view naam) const {
  const Veld* v = vind(naam);
  if (!v) return std::nullopt;
  return std::string_view(v->waarde);
}

int FormUitkomst::status() const {
  switch (fout) {
    case FormFout::geen: return 200;
    case FormFout::te_groot: return 413;
    case FormFout::ongeldig: return 400;
    case FormFout::onbekende_soort: return 415;
  }
  // Serves a value without a case above, which thus counts as a bad request.
  return 400;
}

// The same limit as in the readers, applied to a bare count, so that a length can be judged
// without the body. A length equal to the limit passes.
bool lengte_toegestaan(std::uint64_t n, const FormGrenzen& g) { return n <= g.max_lichaam(); }

bool is_utf8(std::string_view t) {
  // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass the
  // ASCII test below.
  const auto* s = reinterpret_cast<const unsigned char*>(t.data());
  const size_t n = t.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t lengte;
    // `min` is the lowest code point that needs this many bytes. It catches overlong forms: C0 AF
    // decodes to 0x2F, below 0x80, and is refused.
    unsigned min, code;
    if ((c & 0xE0) == 0xC0) {
      lengte = 2, min = 0x80, code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      lengte = 3, min = 0x800, code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      lengte = 4, min = 0x10000, code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text; this test also keeps the loop below within the
    // buffer.
    if (n - i < lengte) return false;
    for (size_t k = 1; k < lengte; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (s[i + k] & 0x3F);
    }
    // E2 82 AC gives 0x20AC, at least 0x800, and passes. Surrogates and values above 0x10FFFF are
    // refused, though their bytes have the right pattern.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += lengte;
  }
  return true;
}

FormUitkomst lees_urlencoded(std::string_view lichaam, const FormGrenzen& g) {
  if (lichaam.size() > g.max_lichaam()) return mis(FormFout::te_groot, "het formulier is te groot");
  FormUitkomst u;
  while (!lichaam.empty()) {
    const size_t en = lichaam.find('&');
    const std::string_view paar = lichaam.substr(0, en);
    lichaam.remove_prefix(en == std::string_view::npos ? lichaam.size() : en + 1);
    // Empty pairs, as in "a=1&&b=2", are skipped and do not count towards the number of fields.
    if (paar.empty()) continue;
    if (u.formulier.velden.size() >= g.max_velden) return mis(FormFout::ongeldig, "te veel velden");
    const size_t is = paar.find('=');
    const std::string_view naam = paar.substr(0, is);
    // A pair without '=' is a field with an empty value, so "a" and "a=" read the same.
    const std::string_view waarde = is == std::string_view::npos ? std::string_view() : paar.substr(is + 1);
    // One decoded byte takes at most three characters (%XX), so anything longer than three times
    // the limit must exceed it: with a limit of 10, 31 characters hold at least 11 bytes. This
    // refuses it before decoding; the exact test follows after it.
    if (naam.size() > 3 * g.max_naam) return mis(FormFout::ongeldig, "een veldnaam is te lang");
    if (waarde.size() > 3 * g.max_tekst) return mis(FormFout::te_groot, "een veld is te groot");
    Veld v;
    if (!ontcijfer(naam, v.naam) || !ontcijfer(waarde, v.waarde))
      return mis(FormFout::ongeldig, "een %-teken zonder twee hexadecimale cijfers");
    if (v.naam.empty() || v.naam.size() > g.max_naam) return mis(FormFout::ongeldig, "een veld zonder goede naam");
    if (v.waarde.size() > g.max_tekst) return mis(FormFout::te_groot, "een veld is te groot");
    // Tested on the decoded text, since a NUL or a stray byte can arrive as %00 or %FF.
    if (!nette_tekst(v.naam) || !nette_tekst(v.waarde)) return mis(FormFout::ongeldig, "tekst die geen UTF-8 is");
    u.formulier.velden.push_back(std::move(v));
  }
  return u;
}

FormUitkomst lees_multipart(std::string_view content_type, std::string_view lichaam, const FormGrenzen& g) {
  if (lichaam.size() > g.max_lichaam()) return mis(FormFout::te_groot, "het formulier is te groot");
  const size_t puntkomma = content_type.find(';');
  if (klein(bijgesneden(content_type.substr(0, puntkomma))) != "multipart/form-data")
    return mis(FormFout::onbekende_soort, "geen multipart/form-data");
  std::vector<Parameter> ps;
  if (puntkomma == std::string_view::npos || !lees_parameters(content_type.substr(puntkomma), ps))
    return mis(FormFout::ongeldig, "Content-Type zonder boundary");
  const std::string* grens = parameter(ps, "boundary");
  if (!grens || !geldige_grens(*grens)) return mis(FormFout::ongeldig, "Content-Type zonder geldige boundary");

  // The line break before the dashes belongs to the delimiter, so it does not end up in the
  // content of the part before it.
  const std::string scheiding = "\r\n--" + *grens;
  // The searcher keeps iterators into `scheiding`, which therefore has to stay alive and unchanged
  // while it is used.
  const std::boyer_moore_horspool_searcher zoeker(scheiding.begin(), scheiding.end());
  auto vind_scheiding = [&](size_t vanaf) -> size_t {
    const auto it = std::search(lichaam.begin() + static_cast<std::ptrdiff_t>(vanaf), lichaam.end(), zoeker);
    return it == lichaam.end() ? std::string_view::npos : static_cast<size_t>(it - lichaam.begin());
  };
  // The first delimiter may open the body without a line break before it.
  size_t pos;
  // With boundary X the delimiter is 5 characters, and a body that opens with "--X" starts at pos
  // 3. Otherwise text before the first delimiter is skipped.
  if (lichaam.substr(0, scheiding.size() - 2) == std::string_view(scheiding).substr(2)) {
    pos = scheiding.size() - 2;
  } else {
    const size_t eerste = vind_scheiding(0);
    if (eerste == std::string_view::npos) return mis(FormFout::ongeldig, "geen enkel deel met deze boundary");
    pos = eerste + scheiding.size();
  }

  FormUitkomst u;
  while (true) {
    // After a delimiter: padding, then "--" (the end) or a line break.
    while (pos < lichaam.size() && (lichaam[pos] == ' ' || lichaam[pos] == '\t')) ++pos;
    // The closing delimiter; whatever follows it is ignored. Directly after the first delimiter it
    // gives a valid form without fields.
    if (lichaam.substr(pos, 2) == "--") break;
    // This also refuses a delimiter that merely begins a longer word, such as "--abc" with
    // boundary ab.
    if (lichaam.substr(pos, 2) != "\r\n") return mis(FormFout::ongeldig, "een boundary zonder regeleinde");
    pos += 2;
    if (u.formulier.velden.size() >= g.max_velden) return mis(FormFout::ongeldig, "te veel velden");

    Veld v;
    bool heeft_naam = false;
    for (size_t regels = 0;; ++regels) {
      const size_t eind = lichaam.find("\r\n", pos);
      if (eind == std::string_view::npos) return mis(FormFout::ongeldig, "een deel zonder einde van de kop");
      const std::string_view regel = lichaam.substr(pos, eind - pos);
      pos = eind + 2;
      if (regel.empty()) break;
      if (regel.size() > g.max_kopregel) return mis(FormFout::ongeldig, "een te lange kopregel in een deel");
      // The empty line that ends the header has already left the loop, so exactly max_kopregels
      // lines are allowed besides it.
      if (regels >= g.max_kopregels) return mis(FormFout::ongeldig, "te veel kopregels in een deel");
      const size_t dp = regel.find(':');
      // A line starting with a blank would continue the previous header; such folded lines are
      // refused, not joined.
      if (dp == std::string_view::npos || dp == 0 || regel[0] == ' ' || regel[0] == '\t')
        return mis(FormFout::ongeldig, "een kopregel zonder naam");
      const std::string kop = klein(regel.substr(0, dp));
      const std::string_view waarde = bijgesneden(regel.substr(dp + 1));
      if (kop == "content-disposition") {
        if (heeft_naam) return mis(FormFout::ongeldig, "een deel met twee Content-Disposition");
        const size_t pk = waarde.find(';');
        std::vector<Parameter> dps;
        if (klein(bijgesneden(waarde.substr(0, pk))) != "form-data" || pk == std::string_view::npos ||
            !lees_parameters(waarde.substr(pk), dps))
          return mis(FormFout::ongeldig, "een deel zonder Content-Disposition: form-data");
        const std::string* naam = parameter(dps, "name");
        if (!naam || naam->empty() || naam->size() > g.max_naam || !nette_tekst(*naam))
          return mis(FormFout::ongeldig, "een deel zonder goede naam");
        v.naam = *naam;
        heeft_naam = true;
        // The presence of the parameter decides, not its value: browsers send an empty filename
        // for a file input left blank, and that is still a file field.
        if (const std::string* bestandsnaam = parameter(dps, "filename")) {
          if (!nette_tekst(*bestandsnaam)) return mis(FormFout::ongeldig, "een bestandsnaam die geen UTF-8 is");
          v.bestand = true;
          // Keeps what follows the last slash of either kind: C:\map\rooster.csv becomes
          // rooster.csv.
          const size_t slash = bestandsnaam->find_last_of("/\\");
          v.bestandsnaam = slash == std::string::npos ? *bestandsnaam : bestandsnaam->substr(slash + 1);
        }
      } else if (kop == "content-type") {
        // The type is stored as the sender gives it and not compared with the content. Headers
        // other than these two are passed over.
        if (!nette_tekst(waarde)) return mis(FormFout::ongeldig, "een Content-Type die geen UTF-8 is");
        v.soort = std::string(waarde);
      }
    }
    if (!heeft_naam) return mis(FormFout::ongeldig, "een deel zonder Content-Disposition");

    // The search starts right after the header's empty line, so an empty part finds its delimiter
    // at `pos` itself and gets an empty value.
    const size_t einde = vind_scheiding(pos);
    if (einde == std::string_view::npos) {
      // The part's content, cut off before its end.
      if (lichaam.size() - pos > (v.bestand ? g.max_bestand : g.max_tekst))
        return mis(FormFout::te_groot, v.bestand ? "het bestand is groter dan 5 MiB" : "een veld is te groot");
      return mis(FormFout::ongeldig, "het formulier houdt midden in een deel op");
    }
    const std::string_view inhoud = lichaam.substr(pos, einde - pos);
    if (v.bestand ? inhoud.size() > g.max_bestand : inhoud.size() > g.max_tekst)
      return mis(FormFout::te_groot, v.bestand ? "het bestand is groter dan 5 MiB" : "een veld is te groot");
    // Files are exempt, as they may hold any bytes, NUL included.
    if (!v.bestand && !nette_tekst(inhoud)) return mis(FormFout::ongeldig, "tekst die geen UTF-8 is");
    v.waarde = std::string(inhoud);
    u.formulier.velden.push_back(std::move(v));
    // Leaves pos just behind the delimiter, where the top of the loop decides between the end and
    // another part.
    pos = einde + scheiding.size();
  }
  return u;
}

FormUitkomst lees_formulier(std::string_view content_type, std::string_view lichaam, const FormGrenzen& g) {
  // Only the part before ';' is compared, in lower case, so a charset parameter or capitals in the
  // header do not matter.
  const std::string soort = klein(bijgesneden(content_type.substr(0, content_type.find(';'))));
  if (soort == "application/x-www-form-urlencoded") return lees_urlencoded(lichaam, g);
  if (soort == "multipart/form-data") return lees_multipart(content_type, lichaam, g);
  return mis(FormFout::onbekende_soort, "een formulier van een onbekende soort");
}

}  // namespace tervalo::beheer
