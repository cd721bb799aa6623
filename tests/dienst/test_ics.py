"""The mosque's calendar feed of the real tervalo-dienst, read with Debian's python3-icalendar:
the events of a fixture mosque across the last Sunday of March and of October are at the
table's local times in every calendar (UTC moments equal to the Amsterdam wall clock of the
table), and a reload that changes one day changes that one event and keeps every UID. The
service runs under faketime, started on 20 March 2027, so that the feed's window is fixed."""

import datetime
import os
import signal
import sys
import tempfile
import time
import unittest
import urllib.request
from zoneinfo import ZoneInfo

import icalendar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dienst_hulp import Dienst  # noqa: E402

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")
AMSTERDAM = ZoneInfo("Europe/Amsterdam")
BEGIN = datetime.date(2027, 3, 14)
EIND = datetime.date(2027, 11, 10)


def tijden(d, verschoven=0):
    """The table's times of a day: simple, distinct per day, in order."""
    n = (d - BEGIN).days % 20
    return ["05:%02d" % (10 + n + verschoven), "07:%02d" % (10 + n), "13:%02d" % (20 + n),
            "16:%02d" % (10 + n), "19:%02d" % (10 + n), "21:%02d" % (10 + n)]


def schrijf_tabel(map_, anders=None):
    regels = ["Datum;Fajr;Fajr Iqamah;Shuruq;Dhuhr;Asr;Maghrib;Isha"]
    d = BEGIN
    while d <= EIND:
        t = tijden(d, 3 if d == anders else 0)
        iq = "+20"
        regels.append("%02d-%02d-%04d;%s;%s;%s" % (d.day, d.month, d.year, t[0], iq, ";".join(t[1:])))
        d += datetime.timedelta(days=1)
    tmp = os.path.join(map_, "m", "rooster.csv.tmp")
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\r\n".join(regels) + "\r\n")
    os.replace(tmp, os.path.join(map_, "m", "rooster.csv"))


def haal_feed(basis):
    with urllib.request.urlopen(basis + "/moskee/m/gebedstijden.ics?herinnering=10", timeout=20) as r:
        assert r.headers["Content-Type"] == "text/calendar; charset=utf-8", r.headers["Content-Type"]
        return r.headers["ETag"], r.read()


class Feed(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tervalo-ics-")
        self.map = os.path.join(self.tmp.name, "moskeeen")
        os.makedirs(os.path.join(self.map, "m"))
        with open(os.path.join(self.map, "m", "moskee.json"), "w", encoding="utf-8") as f:
            f.write('{"name": "Moskee, Test; \\\\ Amsterdam", "city": "Amsterdam", "jumua": "13:30",'
                    ' "lat": 52.3728, "lng": 4.8936}\n')
        schrijf_tabel(self.map)
        omgeving = dict(os.environ, FAKETIME="@2027-03-20 12:00:00", FAKETIME_DONT_FAKE_MONOTONIC="1",
                        LD_PRELOAD=_libfaketime(), TZ="UTC")
        self.dienst = Dienst(BIN, "--moskeeen", self.map, "--zonder-toegangslog")
        self.dienst_omgeving = omgeving

    def tearDown(self):
        self.dienst.stop()
        self.tmp.cleanup()

    def start(self):
        oud = os.environ.copy()
        os.environ.update(self.dienst_omgeving)
        try:
            self.dienst.start()
        finally:
            os.environ.clear()
            os.environ.update(oud)

    def gebeurtenissen(self, tekst):
        cal = icalendar.Calendar.from_ical(tekst)
        self.assertIn("Moskee, Test; \\ Amsterdam", str(cal.get("X-WR-CALNAME")))
        uit = {}
        for e in cal.walk("VEVENT"):
            uid = str(e.get("UID"))
            self.assertNotIn(uid, uit, "UID twice")
            uit[uid] = e
        return uit

    def test_summer_time_changes_and_stable_uids(self):
        self.start()
        etag, tekst = haal_feed(self.dienst.basis)
        ev = self.gebeurtenissen(tekst)
        # From 13 March (7 days before the 20th) to the end of the table.
        dagen = (EIND - datetime.date(2027, 3, 14)).days + 1
        vrijdagen = sum(1 for i in range(dagen) if (BEGIN + datetime.timedelta(days=i)).weekday() == 4)
        self.assertEqual(len(ev), dagen * 5 + vrijdagen)
        namen = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"]
        for d in [datetime.date(2027, 3, 27), datetime.date(2027, 3, 28), datetime.date(2027, 3, 29),
                  datetime.date(2027, 10, 30), datetime.date(2027, 10, 31), datetime.date(2027, 11, 1)]:
            t = tijden(d)
            for i, naam in enumerate(namen):
                if naam == "sunrise":
                    continue
                e = ev["m-%s-%s@tervalo" % (d.strftime("%Y%m%d"), naam)]
                begin = e.decoded("DTSTART")
                self.assertIsNotNone(begin.tzinfo, "a moment, not a floating time")
                lokaal = begin.astimezone(AMSTERDAM)
                self.assertEqual((lokaal.date(), lokaal.strftime("%H:%M")), (d, t[i]), (d, naam))
                duur = e.decoded("DTEND") - begin
                self.assertEqual(duur, datetime.timedelta(minutes=20 if naam == "fajr" else 15), (d, naam))
                alarm = e.walk("VALARM")
                self.assertEqual(len(alarm), 1)
                self.assertEqual(alarm[0].decoded("TRIGGER"), datetime.timedelta(minutes=-10))
        vrijdag = ev["m-20271029-jumua@tervalo"].decoded("DTSTART").astimezone(AMSTERDAM)
        self.assertEqual(vrijdag.strftime("%Y-%m-%d %H:%M"), "2027-10-29 13:30")

        # The same feed again: 304 with the ETag.
        verzoek = urllib.request.Request(self.dienst.basis + "/moskee/m/gebedstijden.ics?herinnering=10",
                                         headers={"If-None-Match": etag})
        with self.assertRaises(urllib.error.HTTPError) as niet:
            urllib.request.urlopen(verzoek, timeout=20)
        self.assertEqual(niet.exception.code, 304)

        # One day changed: that event alone changes; every UID stays.
        anders = datetime.date(2027, 4, 10)
        schrijf_tabel(self.map, anders=anders)
        self.dienst.signaal(signal.SIGHUP)
        eind = time.monotonic() + 20
        while time.monotonic() < eind:
            etag2, tekst2 = haal_feed(self.dienst.basis)
            if etag2 != etag:
                break
            time.sleep(0.1)
        ev2 = self.gebeurtenissen(tekst2)
        self.assertEqual(set(ev2), set(ev))
        veranderd = [uid for uid in ev if ev[uid].decoded("DTSTART") != ev2[uid].decoded("DTSTART")]
        self.assertEqual(veranderd, ["m-20270410-fajr@tervalo"])


    def test_khutbahs_and_eid_prayers(self):
        """Each khutbah of a Friday and each Eid prayer is an event at the table's local time, across
        the change to summer time, with its time in its description; a prayer's congregation too."""
        with open(os.path.join(self.map, "m", "moskee.json"), "w", encoding="utf-8") as f:
            f.write('{"name": "Moskee, Test; \\\\ Amsterdam", "jumua": ["13:15", "14:30"],'
                    ' "lat": 52.3728, "lng": 4.8936,'
                    ' "eid": [{"naam": "Eid al-Fitr", "datum": "2027-03-30", "tijden": ["08:00", "09:30"]}]}\n')
        self.start()
        _, tekst = haal_feed(self.dienst.basis)
        ev = self.gebeurtenissen(tekst)
        dagen = (EIND - BEGIN).days + 1
        vrijdagen = sum(1 for i in range(dagen) if (BEGIN + datetime.timedelta(days=i)).weekday() == 4)
        self.assertEqual(len(ev), dagen * 5 + vrijdagen * 2 + 2)
        for d in (datetime.date(2027, 3, 26), datetime.date(2027, 4, 2)):
            for uid, tijd, rang in (("jumua", "13:15", "1 van 2"), ("jumua-2", "14:30", "2 van 2")):
                e = ev["m-%s-%s@tervalo" % (d.strftime("%Y%m%d"), uid)]
                lokaal = e.decoded("DTSTART").astimezone(AMSTERDAM)
                self.assertEqual((lokaal.date(), lokaal.strftime("%H:%M")), (d, tijd), uid)
                self.assertEqual(str(e.get("SUMMARY")), "Vrijdaggebed")
                self.assertEqual(str(e.get("DESCRIPTION")), "Khutbah %s (%s)" % (tijd, rang))
        for n, tijd in ((1, "08:00"), (2, "09:30")):
            e = ev["m-20270330-eid-%d@tervalo" % n]
            lokaal = e.decoded("DTSTART").astimezone(AMSTERDAM)
            self.assertEqual(lokaal.strftime("%Y-%m-%d %H:%M"), "2027-03-30 " + tijd)
            self.assertEqual(str(e.get("SUMMARY")), "Eid al-Fitr")
            self.assertEqual(str(e.get("DESCRIPTION")), "Eid-gebed %s (%d van 2)" % (tijd, n))
        fajr = datetime.datetime.strptime(tijden(datetime.date(2027, 3, 30))[0], "%H:%M")
        self.assertEqual(str(ev["m-20270330-fajr@tervalo"].get("DESCRIPTION")),
                         "Iqamah " + (fajr + datetime.timedelta(minutes=20)).strftime("%H:%M"))


def _libfaketime():
    for pad in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
                "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1",
                "/usr/lib/faketime/libfaketimeMT.so.1"):
        if os.path.exists(pad):
            return pad
    raise RuntimeError("libfaketime not found (Debian package faketime, scripts/deps.sh)")


if __name__ == "__main__":
    unittest.main()
