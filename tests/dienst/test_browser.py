"""The members' pages of the real tervalo-dienst in a real browser: Debian's chromium, headless,
driven through chromium-driver with python3-selenium, against the service on fixture mosques
written around today (the page's times and the browser's clock are both the real present).

- the mosque page shows today's rows equal to the table, and its countdown changes within 2 s;
- no request leaves the service's origin, and the console holds no error and no CSP violation;
- a mosque named like markup shows those characters;
- at 360x740 the page has no horizontal scroll;
- the screen page at 1920x1080 and 1280x720 has no scroll bar and all six rows in view; it
  shows a changed table and marks a lost network while its times stay;
- printed, the month page is one A4 page.
Screenshots of the mosque page and the screen go to TERVALO_DOCS (the build's artifacts;
the README shows copies of them in docs/)."""

import base64
import datetime
import json
import os
import re
import sys
import tempfile
import time
import unittest
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_hulp import (bewaar_schermafbeelding, controleer_logboeken, klok_terug, maat,  # noqa: E402
                          overgeslagen_zonder_browser, start_browser, zet_klok)
from dienst_hulp import Dienst  # noqa: E402

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.print_page_options import PrintOptions
except ImportError:  # overgeslagen_zonder_browser says so
    pass

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")
AMSTERDAM = ZoneInfo("Europe/Amsterdam")
NAMEN = ["Fajr", "Shuruq", "Dhuhr", "Asr", "Maghrib", "Isha"]
VIJANDIG = "<img src=x onerror=alert(1)>"


def rij_van(d, i):
    """A day of the fixture table: times spread over the day so that a prayer is always ahead."""
    basis = [5 * 60 + 40, 8 * 60 + 5, 12 * 60 + 40, 15 * 60 + 10, 17 * 60 + 35, 19 * 60 + 20]
    return [m + (i % 7) for m in basis]


def hhmm(m):
    return "%02d:%02d" % (m // 60 % 24, m % 60)


def schrijf_moskeeen(map_, vandaag, later=0, slugs=None):
    tabel = ["Datum;Fajr;Fajr Jamaat;Shuruq;Dhuhr;Dhuhr Jamaat;Asr;Maghrib;Isha;Isha Jamaat"]
    verwacht = {}
    begin = vandaag.replace(day=1) - datetime.timedelta(days=40)
    for i in range(120):
        d = begin + datetime.timedelta(days=i)
        t = rij_van(d, i)
        t[0] += later
        verwacht[d] = ([hhmm(x) for x in t], [hhmm(t[0] + 20), "", hhmm(t[2] + 15), "", "", hhmm(t[5] + 10)])
        tabel.append(";".join([d.strftime("%d-%m-%Y"), hhmm(t[0]), hhmm(t[0] + 20), hhmm(t[1]), hhmm(t[2]),
                               hhmm(t[2] + 15), hhmm(t[3]), hhmm(t[4]), hhmm(t[5]), hhmm(t[5] + 10)]))
    for slug, naam in (("al-amal", "Moskee Al-Amal"), ("vijandig", VIJANDIG)):
        if slugs is not None and slug not in slugs:
            continue
        os.makedirs(os.path.join(map_, slug), exist_ok=True)
        with open(os.path.join(map_, slug, "moskee.json"), "w", encoding="utf-8") as f:
            json.dump({"name": naam, "city": "Tilburg", "jumua": "13:30", "lat": 51.5555, "lng": 5.0913}, f)
        with open(os.path.join(map_, slug, "rooster.csv.tmp"), "w", encoding="utf-8") as f:
            f.write("\n".join(tabel) + "\n")
        os.replace(os.path.join(map_, slug, "rooster.csv.tmp"), os.path.join(map_, slug, "rooster.csv"))
    return verwacht


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tervalo-browser-")
        cls.map = os.path.join(cls.tmp.name, "moskeeen")
        os.makedirs(cls.map)
        cls.vandaag = datetime.datetime.now(AMSTERDAM).date()
        cls.verwacht = schrijf_moskeeen(cls.map, cls.vandaag)
        cls.dienst = Dienst(BIN, "--moskeeen", cls.map, "--zonder-toegangslog").start()
        cls.driver = start_browser(os.path.join(cls.tmp.name, "profiel"))

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.dienst.stop()
        cls.tmp.cleanup()

    def maat(self, breed, hoog, mobiel=False):
        maat(self.driver, breed, hoog, mobiel)

    def open(self, pad):
        self.driver.get(self.dienst.basis + pad)

    def js(self, code):
        return self.driver.execute_script(code)

    def controleer_logboeken(self):
        """Every request to the service's own origin; no console error or CSP violation."""
        controleer_logboeken(self, self.driver, self.dienst.basis)

    def test_1_mosque_page(self):
        self.maat(1280, 900)
        self.open("/moskee/al-amal")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text, "Moskee Al-Amal")
        begin, iqamah = self.verwacht[self.vandaag]
        rijen = self.driver.find_elements(By.CSS_SELECTOR, "table.dag tbody tr")
        gezien = [[c.text for c in r.find_elements(By.CSS_SELECTOR, "th, td")] for r in rijen]
        self.assertEqual(gezien, [[NAMEN[i], begin[i], iqamah[i]] for i in range(6)])
        # The countdown runs.
        aftellen = self.driver.find_element(By.ID, "aftellen")
        eerst = aftellen.text
        self.assertRegex(eerst, r"^(over \d+(:\d\d){1,2}|nu)$")
        eind = time.monotonic() + 2
        while aftellen.text == eerst and time.monotonic() < eind:
            time.sleep(0.1)
        self.assertNotEqual(aftellen.text, eerst)
        # The month: today's row among the rest, the links of the feed and the CSV.
        self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "table.maand tr.vandaag")), 1)
        links = [a.get_attribute("href") for a in self.driver.find_elements(By.CSS_SELECTOR, ".links a")]
        self.assertIn(self.dienst.basis + "/moskee/al-amal/gebedstijden.ics", links)
        self.controleer_logboeken()

    def test_2_phone_width_and_print(self):
        self.maat(360, 740, mobiel=True)
        self.open("/moskee/al-amal")
        self.assertLessEqual(self.js("return document.documentElement.scrollWidth"),
                             self.js("return window.innerWidth"))
        bewaar_schermafbeelding(self.driver, "pagina-moskee.png")
        self.maat(1280, 900)
        opties = PrintOptions()
        opties.page_width = 21.0
        opties.page_height = 29.7
        pdf = base64.b64decode(self.driver.print_page(opties))
        self.assertEqual(len(re.findall(rb"/Type\s*/Page(?![s\w])", pdf)), 1, "the month is one A4 page")
        self.controleer_logboeken()

    def test_3_screen(self):
        # The page's clock at ten in the morning: between sunrise and the midday prayer.
        tien = datetime.datetime.combine(self.vandaag, datetime.time(10), tzinfo=AMSTERDAM).timestamp()
        for breed, hoog in ((1920, 1080), (1280, 720)):
            self.maat(breed, hoog)
            klok = zet_klok(self.driver, tien)
            try:
                self.open("/moskee/al-amal/scherm")
            finally:
                klok_terug(self.driver, klok)
            self.assertEqual(self.driver.find_element(By.ID, "klok").text, "10:00:00")
            self.assertLessEqual(self.js("return document.documentElement.scrollHeight"), hoog)
            self.assertLessEqual(self.js("return document.documentElement.scrollWidth"), breed)
            onder = self.js("return Array.from(document.querySelectorAll('tbody tr'))"
                            ".map(r => r.getBoundingClientRect().bottom)")
            self.assertEqual(len(onder), 6)
            self.assertTrue(all(b <= hoog for b in onder), onder)
            self.assertRegex(self.driver.find_element(By.ID, "aftellen").text, r"^(Dhuhr|Vrijdaggebed) over ")
            self.assertFalse(self.driver.find_element(By.ID, "verbinding").is_displayed())
            if breed == 1280:
                bewaar_schermafbeelding(self.driver, "scherm.png")
        self.controleer_logboeken()

    def test_4_markup_in_a_name_is_text(self):
        self.maat(1280, 900)
        self.open("/moskee/vijandig")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text, VIJANDIG)
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "img"), [])
        self.open("/?q=Tilburg")
        self.assertIn(VIJANDIG, self.driver.find_element(By.CSS_SELECTOR, "ul.moskeeen").text)
        self.open("/moskee/bestaat-niet")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "h1").text, "Onbekende moskee")
        self.driver.get_log("browser")  # the 404 itself is logged as a failed load
        self.controleer_logboeken()

    def test_9_screen_follows_the_table_and_shows_a_lost_network(self):
        """The screen asks again every minute; here a minute is a second (the page's own timers,
        shortened by a script the browser runs before the page's), so that a changed table and
        a stopped service show within seconds. Last: it stops the service."""
        kort = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
            "const eigen = window.setInterval; window.setInterval = (f, ms, ...a) => eigen(f, ms >= 60000 ? 1000 : ms, ...a);"})
        # The page's clock from ten in the morning on, between sunrise and the midday prayer.
        tien = datetime.datetime.combine(self.vandaag, datetime.time(10), tzinfo=AMSTERDAM).timestamp()
        klok = zet_klok(self.driver, tien, loopt=True)
        try:
            self.maat(1280, 720)
            self.open("/moskee/al-amal/scherm")
            fajr = lambda: self.driver.find_element(By.CSS_SELECTOR, "tbody tr td").text
            begin, _ = self.verwacht[self.vandaag]
            self.assertEqual(fajr(), begin[0])
            nieuw = schrijf_moskeeen(self.map, self.vandaag, later=3, slugs={"al-amal"})[self.vandaag][0][0]
            eind = time.monotonic() + 15
            while fajr() != nieuw and time.monotonic() < eind:
                time.sleep(0.2)
            self.assertEqual(fajr(), nieuw, "the changed table on the screen")
            self.assertFalse(self.driver.find_element(By.ID, "verbinding").is_displayed())
            self.dienst.stop()
            mark = self.driver.find_element(By.ID, "verbinding")
            eind = time.monotonic() + 10
            while not mark.is_displayed() and time.monotonic() < eind:
                time.sleep(0.2)
            self.assertTrue(mark.is_displayed(), "the mark of a lost network")
            self.assertEqual(fajr(), nieuw, "the last times stay")
            self.assertEqual(len(self.driver.find_elements(By.CSS_SELECTOR, "tbody tr")), 6)
        finally:
            klok_terug(self.driver, klok)
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", kort)
            self.driver.get_log("browser")  # the failed fetches of the stopped service


if __name__ == "__main__":
    overgeslagen_zonder_browser()
    unittest.main(verbosity=2)
