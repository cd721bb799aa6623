#pragma once
// iCalendar text (RFC 5545) for a calendar to subscribe to: events of the
// prayers in UTC, lines of at most 75 octets (longer ones folded, never
// inside a UTF-8 character), CRLF, and ',', ';', '\' and line breaks in
// texts escaped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::dienst {

struct IcsGebeurtenis {
  std::string uid;
  std::int64_t begin = 0;  // epoch seconds
  std::int64_t eind = 0;
  std::string titel;
  std::string beschrijving;  // empty: none
};

struct IcsAgenda {
  std::string naam;             // X-WR-CALNAME
  std::int64_t stempel = 0;     // DTSTAMP of every event (epoch seconds)
  int herinnering = -1;         // minutes before: an alarm; -1: none
  std::vector<IcsGebeurtenis> gebeurtenissen;
};

// A text value with ',', ';', '\' and line breaks escaped.
std::string ics_tekst(std::string_view tekst);

// One content line, folded at 75 octets, with its CRLF.
std::string ics_regel(std::string_view regel);

// 20270328T013000Z
std::string ics_utc(std::int64_t t);

// The whole calendar.
std::string ics_agenda(const IcsAgenda& agenda);

}  // namespace tervalo::dienst
