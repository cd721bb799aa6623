"""A summer Isha written past midnight, over HTTP from the real tervalo-dienst: a London
mosque whose June table writes Isha as 00:15. The service runs under faketime at 21:53 on
20 June 2026 (London, summer time): the mosque page names that night's Isha as the next
prayer (not "Fajr morgen"), the screen's Isha begins after that day's Maghrib, and so does
the feed's Isha event (read with Debian's python3-icalendar)."""

import datetime
import os
import re
import sys
import tempfile
import unittest
import urllib.request
from zoneinfo import ZoneInfo

import icalendar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dienst_hulp import Dienst  # noqa: E402
from test_ics import _libfaketime  # noqa: E402

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")
LONDEN = ZoneInfo("Europe/London")


def haal(url):
    with urllib.request.urlopen(url, timeout=20) as r:
        return r.read().decode("utf-8")


class IshaNaMiddernacht(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tervalo-na-middernacht-")
        map_ = os.path.join(cls.tmp.name, "moskeeen")
        os.makedirs(os.path.join(map_, "laat"))
        with open(os.path.join(map_, "laat", "moskee.json"), "w", encoding="utf-8") as f:
            f.write('{"name": "Laat", "city": "Londen", "lat": 51.5074, "lng": -0.1278}\n')
        regels = ["date,fajr,sunrise,dhuhr,asr,maghrib,isha,isha jamaat"]
        regels += ["2026-06-%02d,02:45,04:43,13:02,17:25,21:21,00:15,00:30" % d for d in range(1, 31)]
        with open(os.path.join(map_, "laat", "juni.csv"), "w", encoding="utf-8") as f:
            f.write("\n".join(regels) + "\n")
        cls.dienst = Dienst(BIN, "--moskeeen", map_, "--zonder-toegangslog")
        oud = os.environ.copy()
        os.environ.update(FAKETIME="@2026-06-20 20:53:00", FAKETIME_DONT_FAKE_MONOTONIC="1",
                          LD_PRELOAD=_libfaketime(), TZ="UTC")
        try:
            cls.dienst.start()
        finally:
            os.environ.clear()
            os.environ.update(oud)

    @classmethod
    def tearDownClass(cls):
        cls.dienst.stop()
        cls.tmp.cleanup()

    def test_page_names_that_nights_isha(self):
        pagina = haal(self.dienst.basis + "/moskee/laat")
        self.assertIn("Volgende gebed: <strong>Isha</strong> om 00:15", pagina)
        self.assertNotIn("Fajr</strong> morgen", pagina)

    def test_screen_isha_begins_after_maghrib(self):
        scherm = haal(self.dienst.basis + "/moskee/laat/scherm")
        begin = {m.group(1): int(m.group(2))
                 for m in re.finditer(r'data-naam="(\w+)" data-begin="(\d+)"', scherm)}
        isha = datetime.datetime(2026, 6, 21, 0, 15, tzinfo=LONDEN).timestamp()
        self.assertEqual(begin["Isha"], isha)
        self.assertGreater(begin["Isha"], begin["Maghrib"])
        self.assertIn('data-iqamah="%d"' % (isha + 15 * 60), scherm)

    def test_feed_isha_after_that_days_maghrib(self):
        cal = icalendar.Calendar.from_ical(haal(self.dienst.basis + "/moskee/laat/gebedstijden.ics"))
        begin = {str(e.get("UID")): e.decoded("DTSTART") for e in cal.walk("VEVENT")}
        maghrib = begin["laat-20260620-maghrib@tervalo"]
        isha = begin["laat-20260620-isha@tervalo"]
        self.assertEqual(maghrib, datetime.datetime(2026, 6, 20, 21, 21, tzinfo=LONDEN))
        self.assertEqual(isha, datetime.datetime(2026, 6, 21, 0, 15, tzinfo=LONDEN))
        self.assertGreater(isha, maghrib)
        self.assertLess(isha, begin["laat-20260621-fajr@tervalo"])


if __name__ == "__main__":
    unittest.main()
