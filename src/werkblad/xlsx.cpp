// The first sheet of an .xlsx: the package's relationships lead to the
// workbook, the workbook's first <sheet> and its relationship to the sheet's
// part; the shared strings and the cell formats (styles) are read before it.
#include <charconv>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "werkblad/archief.h"
#include "werkblad/notatie.h"
#include "werkblad/werkblad.h"
#include "werkblad/xml.h"

namespace tervalo {

using namespace werkblad_detail;

namespace {

// Relationship types are URIs whose beginning differs between the transitional and the strict form
// of the format; comparing only the tail accepts both.
bool eindigt_op(std::string_view t, std::string_view staart) {
  return t.size() >= staart.size() && t.substr(t.size() - staart.size()) == staart;
}

// The whole text must be one number: "", " 12", "12a", "+12" and a value beyond long long all give
// nothing, because from_chars must succeed and stop exactly at the end.
std::optional<long long> geheel(std::string_view t) {
  long long n = 0;
  auto [p, fout] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (fout != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return n;
}

// An absent attribute (null) becomes an empty text, since a string_view may not be built from a
// null pointer; callers therefore see absent and empty as the same.
std::string_view tekst_van(const char* t) { return t ? std::string_view(t) : std::string_view(); }

// Texts in the file escape characters XML cannot hold as _xHHHH_ (and a
// literal "_x" as _x005F_x): written back as the character, in UTF-8.
std::string ontsnapt(std::string t) {
  if (t.find("_x") == std::string::npos) return t;
  std::string uit;
  uit.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    unsigned code = 0;
    // i + 6 < t.size() keeps the indexes in bounds, and from_chars must use all four digits. So
    // "_x000A_" becomes a line feed, while "_x00G0_", a zero code and surrogate halves stay as
    // written. "_x005F_x000A_" gives "_" and then the plain text "x000A_", because the scan goes
    // on behind the escape and does not look at its result again.
    if (t[i] == '_' && i + 6 < t.size() && t[i + 1] == 'x' && t[i + 6] == '_' &&
        std::from_chars(t.data() + i + 2, t.data() + i + 6, code, 16).ptr == t.data() + i + 6 &&
        !(code >= 0xD800 && code <= 0xDFFF) && code != 0) {
      if (code < 0x80) {
        uit += static_cast<char>(code);
      } else if (code < 0x800) {
        uit += static_cast<char>(0xC0 | (code >> 6));
        uit += static_cast<char>(0x80 | (code & 0x3F));
      } else {
        // Four hex digits reach at most FFFF, so three bytes are enough: 20AC becomes E2 82 AC.
        uit += static_cast<char>(0xE0 | (code >> 12));
        uit += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        uit += static_cast<char>(0x80 | (code & 0x3F));
      }
      i += 6;
    } else {
      uit += t[i];
    }
  }
  return uit;
}

// ---- the package's relationships (_rels/*.rels) ------------------------------
struct Relatie {
  std::string id, soort, doel;
  bool extern_doel = false;
};

class RelatiesLezer : public XmlLezer {
 public:
  std::vector<Relatie> relaties;
  void begin(std::string_view naam, const char** a) override {
    if (naam != "Relationship") return;
    // Setting fout is how a reader stops: the wrapper around the callbacks in xml.cpp sees it
    // after this call and ends the parse.
    if (relaties.size() >= werkblad_grens::DELEN) {
      fout = "te veel relaties";
      return;
    }
    relaties.push_back({std::string(tekst_van(attribuut(a, "Id"))), std::string(tekst_van(attribuut(a, "Type"))),
                        std::string(tekst_van(attribuut(a, "Target"))),
                        tekst_van(attribuut(a, "TargetMode")) == "External"});
  }
  void einde(std::string_view) override {}
};

// The part a relationship of `bron` (a part's name) points to: relative to
// the folder of `bron`, or from the package's root when it starts with '/'.
// Empty when it leads outside the package.
std::string deel_van(const std::string& bron, const std::string& doel) {
  // The path so far, as a stack of folder names. With bron "xl/workbook.xml" it starts as [xl];
  // doel "worksheets/sheet1.xml" then gives "xl/worksheets/sheet1.xml", and "../a.xml" gives
  // "a.xml".
  std::vector<std::string> delen;
  if (doel.empty() || doel[0] != '/') {
    const size_t slash = bron.rfind('/');
    if (slash != std::string::npos) {
      std::string_view map(bron.data(), slash);
      size_t begin = 0;
      while (begin <= map.size()) {
        size_t eind = map.find('/', begin);
        if (eind == std::string_view::npos) eind = map.size();
        if (eind > begin) delen.emplace_back(map.substr(begin, eind - begin));
        begin = eind + 1;
      }
    }
  }
  size_t begin = 0;
  while (begin <= doel.size()) {
    size_t eind = doel.find('/', begin);
    if (eind == std::string::npos) eind = doel.size();
    std::string stuk = doel.substr(begin, eind - begin);
    if (stuk == "..") {
      // More ".." than folders would climb above the package's root; lees() treats the empty
      // result as no part found.
      if (delen.empty()) return {};
      delen.pop_back();
    } else if (!stuk.empty() && stuk != ".") {
      delen.push_back(std::move(stuk));
    }
    begin = eind + 1;
  }
  std::string uit;
  for (const auto& d : delen) uit += (uit.empty() ? "" : "/") + d;
  return uit;
}

// The relationships of part `deel` (none when it has no .rels part).
std::string lees_relaties(Archief& archief, const std::string& deel, std::vector<Relatie>& uit) {
  // An empty deel gives "_rels/.rels", the relationships of the package itself; "xl/workbook.xml"
  // gives "xl/_rels/workbook.xml.rels".
  const size_t slash = deel.rfind('/');
  const std::string rels = slash == std::string::npos ? "_rels/" + deel + ".rels"
                                                      : deel.substr(0, slash) + "/_rels/" + deel.substr(slash + 1) + ".rels";
  // uit is left as it was here, so the caller must pass it empty.
  if (!archief.heeft(rels)) return {};
  RelatiesLezer lezer;
  std::string reden = lees_xml(archief, rels, lezer);
  uit = std::move(lezer.relaties);
  return reden;
}

// ---- the workbook: its first sheet and its date system -------------------------
class WerkmapLezer : public XmlLezer {
 public:
  bool werkmap = false;
  bool jaar1904 = false;
  std::optional<std::string> eerste_blad;  // the relationship of the first sheet
  std::string blad_naam;
  void begin(std::string_view naam, const char** a) override {
    // Only the root element decides whether this is a workbook; a later element of that name
    // changes nothing.
    if (!gezien_) {
      gezien_ = true;
      werkmap = naam == "workbook";
    }
    if (naam == "workbookPr") {
      const std::string_view w = tekst_van(attribuut(a, "date1904"));
      jaar1904 = w == "1" || w == "true";
    } else if (naam == "sheet" && !eerste_blad) {
      // attribuut() compares whole local names, so "id" finds r:id and not sheetId. A missing id
      // is stored as an empty text, which still counts as the first sheet and keeps later sheets
      // from taking its place.
      eerste_blad = std::string(tekst_van(attribuut(a, "id")));
      blad_naam = tekst_van(attribuut(a, "name"));
    }
  }
  void einde(std::string_view) override {}

 private:
  bool gezien_ = false;
};

// ---- cell formats: which show a date or a time ----------------------------------
class StijlLezer : public XmlLezer {
 public:
  // Empty until klaar() has run; the index is the position of the <xf> within <cellXfs>.
  std::vector<Soort> soorten;  // per cell format (the cell's s)
  void begin(std::string_view naam, const char** a) override {
    if (naam == "numFmts") {
      in_notaties_ = true;
    } else if (naam == "cellXfs") {
      // <xf> also occurs under <cellStyleXfs>, which a cell's s does not count; taking those in
      // would shift the indexes.
      in_xfs_ = true;
    } else if (naam == "numFmt" && in_notaties_) {
      auto id = geheel(tekst_van(attribuut(a, "numFmtId")));
      if (id && codes_.size() < werkblad_grens::DELEN) codes_[*id] = tekst_van(attribuut(a, "formatCode"));
    } else if (naam == "xf" && in_xfs_) {
      if (ids_.size() >= werkblad_grens::CELLEN) {
        fout = "te veel celopmaken";
        return;
      }
      // An absent or unreadable numFmtId becomes 0 instead of being skipped, so that the formats
      // after it keep their position.
      ids_.push_back(geheel(tekst_van(attribuut(a, "numFmtId"))).value_or(0));
    }
  }
  void einde(std::string_view naam) override {
    if (naam == "numFmts") in_notaties_ = false;
    if (naam == "cellXfs") in_xfs_ = false;
  }
  // Pairs ids with codes after the whole part has been read, so the order of <numFmts> and
  // <cellXfs> does not matter. It appends to soorten, so a second call would double the list.
  void klaar() {
    soorten.reserve(ids_.size());
    for (long long id : ids_) {
      auto it = codes_.find(id);
      // The range check keeps the cast to int from changing the value. An id outside 0 to 1000
      // goes in as -1, but the format code found under its full id still goes along.
      soorten.push_back(soort_van(id < 0 || id > 1000 ? -1 : static_cast<int>(id),
                                  it == codes_.end() ? std::string_view() : std::string_view(it->second)));
    }
  }

 private:
  bool in_notaties_ = false, in_xfs_ = false;
  std::unordered_map<long long, std::string> codes_;
  std::vector<long long> ids_;
};

// ---- text: shared strings and a cell's inline string ---------------------------
// The text of an <si> or <is>: its <t>, or the <t> of its runs (<r>); the
// phonetic runs (<rPh>) are no part of it.
class TekstDelen {
 public:
  void begin(std::string_view naam) {
    // A count and not a flag, so that with nested <rPh> a <t> stays excluded until the outermost
    // one has closed.
    if (naam == "rPh") ++fonetisch_;
    else if (naam == "t" && fonetisch_ == 0) in_t_ = true;
  }
  void einde(std::string_view naam) {
    if (naam == "rPh" && fonetisch_ > 0) --fonetisch_;
    else if (naam == "t") in_t_ = false;
  }
  bool neemt() const { return in_t_; }
  void reset() {
    fonetisch_ = 0;
    in_t_ = false;
  }

 private:
  int fonetisch_ = 0;
  bool in_t_ = false;
};

// Cells refer to a text by its position, so each completed <si> adds one entry, even an empty one.
// The text is gathered in huidig_ over all runs, with TekstDelen deciding which characters count.
class TekstenLezer : public XmlLezer {
 public:
  std::vector<std::string> teksten;
  void begin(std::string_view naam, const char**) override {
    if (naam == "si") {
      if (teksten.size() >= werkblad_grens::GEDEELDE_TEKSTEN) {
        fout = "meer dan " + std::to_string(werkblad_grens::GEDEELDE_TEKSTEN) + " gedeelde teksten";
        return;
      }
      in_si_ = true;
      huidig_.clear();
      delen_.reset();
    } else if (in_si_) {
      delen_.begin(naam);
    }
  }
  void einde(std::string_view naam) override {
    if (naam == "si" && in_si_) {
      in_si_ = false;
      // Unescaped only once complete: expat may hand over a text in pieces, and an escape cut in
      // two would not be recognised.
      teksten.push_back(ontsnapt(std::move(huidig_)));
      huidig_.clear();
    } else if (in_si_) {
      delen_.einde(naam);
    }
  }
  void tekst(std::string_view t) override {
    if (in_si_ && delen_.neemt()) huidig_ += t;
  }

 private:
  bool in_si_ = false;
  std::string huidig_;
  TekstDelen delen_;
};

// ---- the sheet -----------------------------------------------------------------
// "B12" as column 2 and row 12 (from 1); nothing for anything else.
bool lees_verwijzing(std::string_view r, long long& kolom, long long& rij) {
  // Up to four letters are taken, so that a fourth is noticed and refused. "AB12": A is 1, B makes
  // 1 * 26 + 2 = 28, and geheel() reads 12. Lower case, '$' and row 0 are refused. kolom may
  // already have changed when the answer is false.
  size_t i = 0;
  kolom = 0;
  while (i < r.size() && i < 4 && r[i] >= 'A' && r[i] <= 'Z') kolom = kolom * 26 + (r[i++] - 'A' + 1);
  if (i == 0 || i > 3) return false;
  auto n = geheel(r.substr(i));
  if (!n || *n < 1) return false;
  rij = *n;
  return true;
}

// Base 26 without a zero digit, hence kolom - 1: 28 gives 27 % 26 = 1, "B", then 27 / 26 = 1, "A",
// so "AB".
std::string kolom_naam(long long kolom) {
  std::string uit;
  for (; kolom > 0; kolom = (kolom - 1) / 26) uit.insert(uit.begin(), static_cast<char>('A' + (kolom - 1) % 26));
  return uit;
}

// The last row a spreadsheet has (Excel's 1048576).
constexpr long long MAX_RIJNUMMER = 1 << 20;

// Flags track the nesting of sheetData, row, c, and v or is; a cell's characters gather in
// waarde_, and at its end tag celtekst() turns them into text and zet() stores it. Only references
// are held: blad, teksten and soorten must outlive the reader, and the last two must be complete
// before the sheet is read.
class BladLezer : public XmlLezer {
 public:
  BladLezer(Blad& blad, const std::vector<std::string>& teksten, const std::vector<Soort>& soorten, bool jaar1904)
      : blad_(blad), teksten_(teksten), soorten_(soorten), jaar1904_(jaar1904) {}

  void begin(std::string_view naam, const char** a) override {
    if (naam == "sheetData") {
      in_data_ = true;
    } else if (!in_data_) {
      return;
    } else if (naam == "row") {
      const char* r = attribuut(a, "r");
      if (r) {
        auto n = geheel(r);
        // This is the spreadsheet's own limit. The smaller RIJEN is tested in zet(), so rows
        // beyond it are accepted as long as their cells are empty.
        if (!n || *n < 1 || *n > MAX_RIJNUMMER) {
          fout = "ongeldig rijnummer \"" + kort(r) + "\"";
          return;
        }
        rij_ = *n;
      } else if (++rij_ > MAX_RIJNUMMER) {
        fout = "ongeldig rijnummer " + std::to_string(rij_);
        return;
      }
      // Cells without r count on from the previous cell, so the first one in a row becomes column
      // 1.
      kolom_ = 0;
      in_rij_ = true;
    } else if (naam == "c" && in_rij_) {
      if (const char* r = attribuut(a, "r")) {
        long long k = 0, rij = 0;
        // The row in the reference must be well formed but is not used: the cell goes to the row
        // of the enclosing <row>.
        if (!lees_verwijzing(r, k, rij)) {
          fout = "ongeldige celverwijzing \"" + kort(r) + "\"";
          return;
        }
        kolom_ = k;
      } else {
        ++kolom_;
      }
      in_cel_ = true;
      soort_ = tekst_van(attribuut(a, "t"));
      // No s means format 0, the first entry of soorten, which may itself be a date format.
      stijl_ = geheel(tekst_van(attribuut(a, "s"))).value_or(0);
      waarde_.clear();
      in_v_ = in_is_ = false;
      delen_.reset();
    } else if (!in_cel_) {
      return;
    } else if (naam == "v") {
      in_v_ = true;
    } else if (naam == "is") {
      in_is_ = true;
    } else if (in_is_) {
      delen_.begin(naam);
    }
  }

  void einde(std::string_view naam) override {
    if (naam == "sheetData") {
      in_data_ = false;
    } else if (naam == "row") {
      in_rij_ = false;
    } else if (naam == "c" && in_cel_) {
      in_cel_ = false;
      zet(celtekst());
    } else if (naam == "v") {
      in_v_ = false;
    } else if (naam == "is") {
      in_is_ = false;
    } else if (in_is_) {
      delen_.einde(naam);
    }
  }

  void tekst(std::string_view t) override {
    // Other text in a cell, such as the formula in <f>, is passed over because neither flag is set
    // for it.
    if (!in_cel_ || !(in_v_ || (in_is_ && delen_.neemt()))) return;
    // tekst_bytes_ counts finished cells only, so the cell under way has a check of its own. The
    // subtraction cannot wrap, because zet() never lets tekst_bytes_ pass TEKST.
    if (t.size() > werkblad_grens::TEKST - tekst_bytes_ || waarde_.size() > werkblad_grens::TEKST) {
      fout = "meer dan 50 MiB tekst in de cellen";
      return;
    }
    waarde_ += t;
  }

 private:
  std::string cel() const { return "cel " + kolom_naam(kolom_) + std::to_string(rij_); }

  std::string celtekst() {
    // Comes before the trimming because spaces around a text belong to it. Below, v is a view into
    // waarde_ and may not be used once waarde_ has been moved.
    if (soort_ == "inlineStr") return ontsnapt(std::move(waarde_));
    std::string_view v = waarde_;
    while (!v.empty() && (v.front() == ' ' || v.front() == '\n' || v.front() == '\r' || v.front() == '\t'))
      v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\n' || v.back() == '\r' || v.back() == '\t'))
      v.remove_suffix(1);
    if (soort_ == "s") {
      if (v.empty()) return {};
      auto i = geheel(v);
      // Positions count from 0: with 3 texts, 0 to 2 are valid. The fault is set here, and zet()
      // then stores nothing.
      if (!i || *i < 0 || static_cast<unsigned long long>(*i) >= teksten_.size()) {
        fout = cel() + ": gedeelde tekst \"" + kort(v) + "\" bestaat niet";
        return {};
      }
      return teksten_[static_cast<size_t>(*i)];
    }
    if (soort_ == "str" || soort_ == "e") return ontsnapt(std::move(waarde_));
    if (soort_ == "b") {
      if (v == "1") return "WAAR";
      if (v == "0") return "ONWAAR";
      return std::string(v);
    }
    if (soort_ == "d") return iso_tekst(v);
    // A number ("n", or no type).
    Soort s = stijl_ >= 0 && static_cast<unsigned long long>(stijl_) < soorten_.size() ? soorten_[static_cast<size_t>(stijl_)]
                                                                                    : Soort::getal;
    // A number without a date format never passes through a double, so it keeps the digits the
    // file has. When serieel_tekst() gives an empty text, the stored number is used as well.
    if (s != Soort::getal && !v.empty()) {
      double d = 0;
      auto [p, f] = std::from_chars(v.data(), v.data() + v.size(), d);
      if (f == std::errc() && p == v.data() + v.size()) {
        std::string t = serieel_tekst(d, s, jaar1904_);
        if (!t.empty()) return t;
      }
    }
    return std::string(v);
  }

  // A date cell ("2024-03-01T05:30:00", as ISO 8601 writes it): its date, and
  // its time to the minute when there is one; the text as it is otherwise.
  static std::string iso_tekst(std::string_view v) {
    const bool datum = v.size() >= 10 && v[4] == '-' && v[7] == '-';
    const size_t t = v.find('T');
    std::string uit = datum ? std::string(v.substr(0, 10)) : std::string();
    // "2024-03-01T05:30:00" has its T at 10 and a colon at 13, giving "2024-03-01 05:30";
    // "T05:30:00" has no date and gives "05:30". The size is tested first, so that v[t + 3]
    // exists.
    if (t != std::string_view::npos && v.size() >= t + 6 && v[t + 3] == ':') {
      std::string_view tijd = v.substr(t + 1, 5);
      // A date at exactly midnight is shown without a time: after "00:00" a rest such as
      // ":00.000Z" holds nothing but zeros and signs. "00:00:30", or midnight without a date,
      // keeps its time.
      if (!(datum && tijd == "00:00" && v.substr(t + 6).find_first_not_of(":0.Z") == std::string_view::npos))
        uit += (uit.empty() ? "" : " ") + std::string(tijd);
    }
    return uit.empty() ? std::string(v) : uit;
  }

  void zet(std::string tekst) {
    // An empty text may not enlarge the sheet: rows and columns grow only as far as a cell with a
    // value, as Blad promises.
    if (!fout.empty() || tekst.empty()) return;
    if (rij_ > werkblad_grens::RIJEN) {
      fout = cel() + ": voorbij de grens van " + std::to_string(werkblad_grens::RIJEN) + " rijen";
      return;
    }
    if (kolom_ > werkblad_grens::KOLOMMEN) {
      fout = cel() + ": voorbij de grens van " + std::to_string(werkblad_grens::KOLOMMEN) + " kolommen";
      return;
    }
    if (tekst.size() > werkblad_grens::TEKST - tekst_bytes_) {
      fout = "meer dan 50 MiB tekst in de cellen";
      return;
    }
    const auto r = static_cast<size_t>(rij_), k = static_cast<size_t>(kolom_);
    // Only ever grows, so rows may come in any order and skipped ones stay empty.
    if (blad_.rijen.size() < r) blad_.rijen.resize(r);
    auto& rij = blad_.rijen[r - 1];
    if (rij.size() < k) {
      // Only growth counts, fillers included: a first value in D adds 4 cells, a later one in B of
      // that row adds none. The check comes before the resize, so no row grows past the limit.
      cellen_ += k - rij.size();
      if (cellen_ > werkblad_grens::CELLEN) {
        fout = "meer dan " + std::to_string(werkblad_grens::CELLEN) + " cellen";
        return;
      }
      rij.resize(k);
    }
    // A second cell at the same place replaces the first, yet both stay counted here.
    tekst_bytes_ += tekst.size();
    rij[k - 1] = std::move(tekst);
  }

  Blad& blad_;
  const std::vector<std::string>& teksten_;
  const std::vector<Soort>& soorten_;
  const bool jaar1904_;
  bool in_data_ = false, in_rij_ = false, in_cel_ = false, in_v_ = false, in_is_ = false;
  long long rij_ = 0, kolom_ = 0, stijl_ = 0;
  std::string soort_, waarde_;
  TekstDelen delen_;
  size_t cellen_ = 0, tekst_bytes_ = 0;
};

const std::string TYPE_DOCUMENT = "/officeDocument";

// On a fault blad may still hold the rows read so far; lees_xlsx() empties it.
std::string lees(std::string_view bytes, Blad& blad) {
  Archief archief;
  if (std::string reden = archief.open(bytes); !reden.empty()) return reden;

  // The workbook: the package's main document.
  std::vector<Relatie> relaties;
  if (std::string reden = lees_relaties(archief, "", relaties); !reden.empty()) return reden;
  std::string werkmap;
  for (const auto& r : relaties)
    if (eindigt_op(r.soort, TYPE_DOCUMENT) && !r.extern_doel) {
      werkmap = deel_van("", r.doel);
      break;
    }
  // The usual name is tried when the relationships yield no workbook part.
  if (werkmap.empty() && archief.heeft("xl/workbook.xml")) werkmap = "xl/workbook.xml";
  if (werkmap.empty() || !archief.heeft(werkmap)) {
    // content.xml is the main part of an OpenDocument file, which allows a more helpful reason.
    if (archief.heeft("content.xml"))
      return "geen xlsx-bestand maar een OpenDocument-bestand (.ods): sla het op als Excel 2007-365 (.xlsx)";
    return "geen xlsx-bestand: het archief heeft geen werkmap";
  }
  WerkmapLezer werkmap_lezer;
  if (std::string reden = lees_xml(archief, werkmap, werkmap_lezer); !reden.empty()) return reden;
  if (!werkmap_lezer.werkmap) return "geen xlsx-bestand: het hoofddocument is geen werkmap";
  if (!werkmap_lezer.eerste_blad) return "de werkmap heeft geen blad";

  // Needed because lees_relaties() leaves the list alone when the workbook has no .rels part; the
  // package's relationships would then be taken for the workbook's.
  relaties.clear();
  if (std::string reden = lees_relaties(archief, werkmap, relaties); !reden.empty()) return reden;
  std::string blad_deel, teksten_deel, stijl_deel;
  for (const auto& r : relaties) {
    // No break after the match, since strings and styles may be listed before or after the sheet.
    if (r.id == *werkmap_lezer.eerste_blad) {
      if (r.extern_doel) return "het eerste blad verwijst naar buiten het bestand; dat wordt niet gevolgd";
      if (!eindigt_op(r.soort, "/worksheet"))
        return "het eerste blad (\"" + kort(werkmap_lezer.blad_naam) + "\") is geen werkblad met cellen";
      blad_deel = deel_van(werkmap, r.doel);
    } else if (eindigt_op(r.soort, "/sharedStrings") && !r.extern_doel) {
      teksten_deel = deel_van(werkmap, r.doel);
    } else if (eindigt_op(r.soort, "/styles") && !r.extern_doel) {
      stijl_deel = deel_van(werkmap, r.doel);
    }
  }
  if (blad_deel.empty() || !archief.heeft(blad_deel))
    return "het eerste blad (\"" + kort(werkmap_lezer.blad_naam) + "\") ontbreekt in het bestand";

  StijlLezer stijlen;
  // Styles and shared strings are both optional. Without styles soorten stays empty and numbers
  // appear as stored; without strings, a cell that refers to one is a fault.
  if (!stijl_deel.empty() && archief.heeft(stijl_deel))
    if (std::string reden = lees_xml(archief, stijl_deel, stijlen); !reden.empty()) return reden;
  stijlen.klaar();
  TekstenLezer teksten;
  if (!teksten_deel.empty() && archief.heeft(teksten_deel))
    if (std::string reden = lees_xml(archief, teksten_deel, teksten); !reden.empty()) return reden;

  BladLezer blad_lezer(blad, teksten.teksten, stijlen.soorten, werkmap_lezer.jaar1904);
  return lees_xml(archief, blad_deel, blad_lezer);
}

}  // namespace

std::string lees_xlsx(std::string_view bytes, Blad& blad) {
  blad.rijen.clear();
  std::string reden;
  try {
    reden = lees(bytes, blad);
  } catch (const std::bad_alloc&) {
    reden = "te weinig geheugen";
  } catch (...) {
    reden = "onverwachte fout bij het lezen";
  }
  // Rows stored before the fault are dropped, so that a caller never sees half a sheet.
  if (!reden.empty()) blad.rijen.clear();
  return reden;
}

}  // namespace tervalo
