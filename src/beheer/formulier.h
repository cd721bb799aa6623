#pragma once
// The back office's forms as browsers send them: application/x-www-form-urlencoded
// and multipart/form-data (a file as bytes), within limits. Never throws for
// what a client sends (only std::bad_alloc).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::beheer {

// The largest file a form may carry: 5 MiB.
inline constexpr std::size_t MAX_UPLOAD = 5u << 20;

struct FormGrenzen {
  std::size_t max_bestand = MAX_UPLOAD;    // a file's content
  std::size_t max_tekst = 64u << 10;       // a field's value other than a file
  std::size_t max_velden = 64;             // fields (parts) in one form
  std::size_t max_naam = 256;              // a field's name
  std::size_t max_kopregels = 8;           // header lines of one part
  std::size_t max_kopregel = 1024;         // bytes of one header line
  // The largest body: the file, the other fields and the multipart framing.
  std::size_t max_lichaam() const { return max_bestand + (1u << 20); }
};

struct Veld {
  std::string naam;
  std::string waarde;               // the text, or the file's bytes
  bool bestand = false;             // a file part (filename="…" given, even empty)
  std::string bestandsnaam;         // its last path component as the browser sent it
  std::string soort;                // a part's Content-Type, as sent
};

struct Formulier {
  std::vector<Veld> velden;  // in the order sent
  // The first field of that name, or null.
  const Veld* vind(std::string_view naam) const;
  // The value of the first field of that name; nothing when there is none.
  std::optional<std::string_view> waarde(std::string_view naam) const;
};

enum class FormFout {
  geen,
  te_groot,        // 413: the body, a file or a value over its limit
  ongeldig,        // 400: not the form it says it is, too many fields, text not UTF-8
  onbekende_soort  // 415: neither of the two content types
};

struct FormUitkomst {
  FormFout fout = FormFout::geen;
  std::string reden;  // Dutch, for the 4xx page
  Formulier formulier;
  int status() const;  // 200 when fout is geen, else its 4xx
};

// Whether a request with this Content-Length may be read at all (413 before the
// body otherwise).
bool lengte_toegestaan(std::uint64_t content_length, const FormGrenzen& grenzen = {});

// `naam=waarde&…`: '+' as a space, %XX as that byte; names and values must be UTF-8.
FormUitkomst lees_urlencoded(std::string_view lichaam, const FormGrenzen& grenzen = {});

// multipart/form-data with the boundary of `content_type`: each part's
// Content-Disposition form-data with its name (and filename for a file); CRLF
// line ends; text values and names UTF-8, file contents any bytes.
FormUitkomst lees_multipart(std::string_view content_type, std::string_view lichaam,
                            const FormGrenzen& grenzen = {});

// Either, as the Content-Type says (media type in any case, parameters after ';').
FormUitkomst lees_formulier(std::string_view content_type, std::string_view lichaam,
                            const FormGrenzen& grenzen = {});

// Whether the text is valid UTF-8 (no overlong forms, no surrogates).
bool is_utf8(std::string_view tekst);

}  // namespace tervalo::beheer
