/*
 * Builds calendar text in two stages, so that one formatted calendar can serve several reminders.
 * ics_opmaak writes the events without alarms and notes where each one ends; ics_met_herinnering
 * copies that text and slips an alarm in at each noted place. Texts are escaped first and folded
 * afterwards, so the fold counts the octets that are really sent.
 */
#include "dienst/ics.h"

#include <chrono>
#include <cstdio>

#include "dienst/tekst.h"

namespace tervalo::dienst {

std::string ics_tekst(std::string_view tekst) {
  std::string uit;
  uit.reserve(tekst.size());
  for (std::size_t i = 0; i < tekst.size(); ++i) {
    const char c = tekst[i];
    if (c == '\\' || c == ';' || c == ',') {
      uit += '\\';
      uit += c;
    } else if (c == '\r') {
      // CR LF is one line break: the LF is skipped here, otherwise it would give a second "\n".
      if (i + 1 < tekst.size() && tekst[i + 1] == '\n') ++i;
      uit += "\\n";
    } else if (c == '\n') {
      uit += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      uit += ' ';  // no control characters in a content line
    } else if (const std::size_t n = stuurteken_lengte(tekst, i)) {
      // The loop's own ++i takes the last byte of the sequence, hence n - 1.
      i += n - 1;  // nor C1 or bidirectional controls
    } else {
      uit += c;
    }
  }
  return uit;
}

std::string ics_regel(std::string_view regel) {
  std::string uit;
  // Each fold adds three octets (CR, LF, space) and the end of the line two.
  uit.reserve(regel.size() + regel.size() / 70 * 3 + 2);
  std::size_t ruimte = 75;  // octets left on this line
  while (regel.size() > ruimte) {
    // A line of 200 ASCII octets is cut into 75, 74 and 51. regel[knip] exists because the line is
    // longer than ruimte, and knip stays at least 1, so each round removes something and the loop
    // ends, even on invalid UTF-8.
    std::size_t knip = ruimte;
    // Never inside a UTF-8 character: back up over continuation bytes.
    while (knip > 1 && (static_cast<unsigned char>(regel[knip]) & 0xC0) == 0x80) --knip;
    uit.append(regel.substr(0, knip));
    uit += "\r\n ";
    regel.remove_prefix(knip);
    ruimte = 74;  // the leading space counts
  }
  uit.append(regel);
  uit += "\r\n";
  return uit;
}

std::string ics_utc(std::int64_t t) {
  using namespace std::chrono;
  const sys_seconds s{seconds{t}};
  // floor rounds down before 1970 too, which keeps the time of day from going negative: t = -1
  // gives 19691231T235959Z.
  const auto dag = floor<days>(s);
  const year_month_day d{dag};
  const hh_mm_ss<seconds> tijd{s - dag};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()),
                static_cast<int>(tijd.hours().count()), static_cast<int>(tijd.minutes().count()),
                static_cast<int>(tijd.seconds().count()));
  return buf;
}

IcsOpgemaakt ics_opmaak(const IcsAgenda& a) {
  IcsOpgemaakt o;
  std::string uit;
  uit.reserve(256 + a.gebeurtenissen.size() * 230);
  o.eindes.reserve(a.gebeurtenissen.size());
  o.alarm_omschrijvingen.reserve(a.gebeurtenissen.size());
  uit += "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tervalo//tervalo-dienst//NL\r\n"
         "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\n";
  uit += ics_regel("X-WR-CALNAME:" + ics_tekst(a.naam));
  uit += "REFRESH-INTERVAL;VALUE=DURATION:PT12H\r\nX-PUBLISHED-TTL:PT12H\r\n";
  const std::string stempel = "DTSTAMP:" + ics_utc(a.stempel) + "\r\n";
  for (const auto& g : a.gebeurtenissen) {
    uit += "BEGIN:VEVENT\r\n";
    uit += ics_regel("UID:" + ics_tekst(g.uid));
    uit += stempel;
    uit += "DTSTART:" + ics_utc(g.begin) + "\r\n";
    uit += "DTEND:" + ics_utc(g.eind) + "\r\n";
    uit += ics_regel("SUMMARY:" + ics_tekst(g.titel));
    if (!g.beschrijving.empty()) uit += ics_regel("DESCRIPTION:" + ics_tekst(g.beschrijving));
    uit += "TRANSP:TRANSPARENT\r\n";
    // Taken before END:VEVENT is added, because an alarm must lie inside its event. The two
    // vectors grow together: index i means the same event in both.
    o.eindes.push_back(uit.size());
    o.alarm_omschrijvingen.push_back(ics_regel("DESCRIPTION:" + ics_tekst(g.titel)));
    uit += "END:VEVENT\r\n";
  }
  uit += "END:VCALENDAR\r\n";
  o.tekst = std::make_shared<const std::string>(std::move(uit));
  return o;
}

std::string ics_met_herinnering(const IcsOpgemaakt& o, int minuten) {
  // Expects minuten of 0 or more, as the minus sign is already in the text; ics_agenda calls this
  // only for such values.
  const std::string alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT" + std::to_string(minuten) + "M\r\n";
  const std::string_view tekst = *o.tekst;
  std::string uit;
  uit.reserve(tekst.size() + o.eindes.size() * (alarm.size() + 40));
  std::size_t van = 0;
  for (std::size_t i = 0; i < o.eindes.size(); ++i) {
    // The offsets refer to the text without alarms and ascend, so each piece runs from the
    // previous event's end mark to this one.
    uit.append(tekst.substr(van, o.eindes[i] - van));
    uit += alarm;
    uit += o.alarm_omschrijvingen[i];
    uit += "END:VALARM\r\n";
    van = o.eindes[i];
  }
  uit.append(tekst.substr(van));
  return uit;
}

std::string ics_agenda(const IcsAgenda& a) {
  const IcsOpgemaakt o = ics_opmaak(a);
  return a.herinnering >= 0 ? ics_met_herinnering(o, a.herinnering) : *o.tekst;
}

}  // namespace tervalo::dienst
