/*
 * Feeds a part of the archive to expat piece by piece and passes elements and text on to an
 * XmlLezer. Each callback goes through one wrapper, except the one for a document type, which
 * stops the parse directly. The reader's fout is the shared stop signal: once it is set, the
 * wrapper passes nothing more on and the parse ends. lees_xml() then returns the archive's reason
 * first, next the reader's, and last the XML error.
 */
#include "werkblad/xml.h"

#include <expat.h>

#include <new>

namespace tervalo::werkblad_detail {

namespace {

// Namespace URI and local name are joined by this character in expat's names.
constexpr char NS_SCHEIDING = '\x01';

// "uri\x01sheet" gives "sheet"; a name without a namespace has no separator and is returned whole.
std::string_view lokaal(const char* naam) {
  std::string_view n(naam);
  const size_t p = n.rfind(NS_SCHEIDING);
  return p == std::string_view::npos ? n : n.substr(p + 1);
}

struct Toestand {
  XML_Parser parser;
  XmlLezer* lezer;
};

void stop(Toestand& t, std::string reden) {
  // The first reason is kept, as a later one would only be a consequence of it.
  if (t.lezer->fout.empty()) t.lezer->fout = std::move(reden);
  XML_StopParser(t.parser, XML_FALSE);
}

// No exception crosses expat: each callback keeps its own.
template <class F>
void veilig(void* data, F&& f) {
  auto& t = *static_cast<Toestand*>(data);
  // Expat may still make some callbacks after XML_StopParser; these must not reach the reader.
  if (!t.lezer->fout.empty()) return;
  try {
    f(*t.lezer);
  } catch (const std::bad_alloc&) {
    stop(t, "te weinig geheugen");
  } catch (...) {
    stop(t, "onverwachte fout bij het lezen");
  }
  if (!t.lezer->fout.empty()) XML_StopParser(t.parser, XML_FALSE);
}

void XMLCALL bij_begin(void* data, const XML_Char* naam, const XML_Char** attributen) {
  veilig(data, [&](XmlLezer& l) { l.begin(lokaal(naam), attributen); });
}

void XMLCALL bij_einde(void* data, const XML_Char* naam) {
  veilig(data, [&](XmlLezer& l) { l.einde(lokaal(naam)); });
}

void XMLCALL bij_tekst(void* data, const XML_Char* s, int lengte) {
  veilig(data, [&](XmlLezer& l) { l.tekst(std::string_view(s, static_cast<size_t>(lengte))); });
}

void XMLCALL bij_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  stop(*static_cast<Toestand*>(data), "XML met een documenttype (DOCTYPE) wordt niet gelezen");
}

}  // namespace

const char* attribuut(const char** attributen, std::string_view naam) {
  for (const char** a = attributen; a && a[0]; a += 2)
    if (lokaal(a[0]) == naam) return a[1];
  return nullptr;
}

std::string lees_xml(Archief& archief, const std::string& naam, XmlLezer& lezer) {
  XML_Parser parser = XML_ParserCreateNS(nullptr, NS_SCHEIDING);
  if (!parser) return "te weinig geheugen";
  Toestand t{parser, &lezer};
  XML_SetUserData(parser, &t);
  XML_SetElementHandler(parser, bij_begin, bij_einde);
  XML_SetCharacterDataHandler(parser, bij_tekst);
  XML_SetStartDoctypeDeclHandler(parser, bij_doctype);
  // Never read a DTD or an entity from outside (refused above in any case).
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  std::string xml_fout;
  auto melding = [&]() {
    // When the reader stopped the parse, expat's error only reports that stop, so it is not
    // recorded.
    if (!lezer.fout.empty()) return;
    xml_fout = "ongeldige XML in " + kort(naam) + " (regel " + std::to_string(XML_GetCurrentLineNumber(parser)) +
               "): " + XML_ErrorString(XML_GetErrorCode(parser));
  };
  std::string reden = archief.lees(naam, [&](std::string_view stuk) {
    if (XML_Parse(parser, stuk.data(), static_cast<int>(stuk.size()), XML_FALSE) != XML_STATUS_OK) {
      melding();
      return false;
    }
    return true;
  });
  // The closing call finds a document that ends too early, and is skipped after an earlier fault.
  // It must precede XML_ParserFree, because melding() asks the parser for the line and error.
  if (reden.empty() && xml_fout.empty() && lezer.fout.empty() &&
      XML_Parse(parser, "", 0, XML_TRUE) != XML_STATUS_OK)
    melding();
  XML_ParserFree(parser);
  if (!reden.empty()) return reden;
  if (!lezer.fout.empty()) return lezer.fout;
  return xml_fout;
}

std::string kort(std::string_view tekst) {
  constexpr size_t MAX = 40;
  std::string uit;
  size_t eind = tekst.size();
  bool afgekapt = false;
  // With a two-byte character at bytes 39 and 40, byte 40 is a continuation byte, so the cut moves
  // back to 39 and the character is dropped whole.
  if (eind > MAX) {
    eind = MAX;
    while (eind > 0 && (static_cast<unsigned char>(tekst[eind]) & 0xC0) == 0x80) --eind;
    afgekapt = true;
  }
  for (size_t i = 0; i < eind; ++i) {
    const auto c = static_cast<unsigned char>(tekst[i]);
    uit += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  }
  if (afgekapt) uit += "…";
  return uit;
}

}  // namespace tervalo::werkblad_detail
