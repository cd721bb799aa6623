#pragma once
// iCalendar text (RFC 5545) for a calendar to subscribe to: events of the
// prayers in UTC, lines of at most 75 octets (longer ones folded, never
// inside a UTF-8 character), CRLF, and ',', ';', '\' and line breaks in
// texts escaped, other control and bidirectional-control characters left out.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A text value with ',', ';', '\' and line breaks escaped; other C0 controls
// as a space; C1 controls and the bidirectional controls left out.
std::string ics_tekst(std::string_view tekst);

// One content line, folded at 75 octets, with its CRLF.
std::string ics_regel(std::string_view regel);

// 20270328T013000Z
std::string ics_utc(std::int64_t t);

// The whole calendar.
std::string ics_agenda(const IcsAgenda& agenda);

// A calendar made without alarms, ready to be given with any reminder: its
// text, and per event where its END:VEVENT begins and its alarm's text line.
struct IcsOpgemaakt {
  std::shared_ptr<const std::string> tekst;
  std::vector<std::size_t> eindes;
  std::vector<std::string> alarm_omschrijvingen;
};
IcsOpgemaakt ics_opmaak(const IcsAgenda& agenda);  // agenda.herinnering is not used

// That calendar with an alarm `minuten` before each event (as ics_agenda
// makes it with that reminder).
std::string ics_met_herinnering(const IcsOpgemaakt& opgemaakt, int minuten);

}  // namespace tervalo::dienst
