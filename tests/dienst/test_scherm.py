"""The prayer hall's screen of the real tervalo-dienst in a real browser (Debian's chromium through
python3-selenium), its clock set by a script that runs before the page's own:

- each state's text at its moment at 1920x1080: the next prayer, its iqamah, the call to silence
  and the dark prayer each alone on the screen, a prayer without congregation, the fasting line
  and the countdown to Iftar, a Friday with two khutbahs, an Eid on its day and the week before,
  the announcements one at a time;
- no scroll at 1920x1080 and 1280x720 on the fullest day;
- the Arabic names rendered in the service's own font, no request leaving the service, no
  console error;
- the QR code decodes to the mosque page's address (zbarimg);
- the service stopped and the page reloaded: the day's times stay and count on, with the
  offline mark; the service started again: the mark gone within a minute.
Screenshots of two states go to TERVALO_DOCS (the documentation shows copies)."""

import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser_hulp import (aangevraagd, bewaar_schermafbeelding, controleer_logboeken, klok_terug,  # noqa: E402
                          maat, overgeslagen_zonder_browser, start_browser, zet_klok)
from dienst_hulp import Dienst  # noqa: E402

try:
    from selenium.webdriver.common.by import By
except ImportError:  # overgeslagen_zonder_browser says so
    pass

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")
AMSTERDAM = ZoneInfo("Europe/Amsterdam")
MEDEDELINGEN = ["Lezing na het Isha-gebed", "Zaterdag iftar voor iedereen"]
# fajr, its congregation, sunrise, dhuhr, its congregation, asr, maghrib, isha, its congregation
TABEL = ["06:30", "07:00", "08:20", "12:40", "12:55", "14:20", "16:40", "18:20", "18:35"]


def eerste(dag, weekdag):
    while dag.weekday() != weekdag:
        dag += datetime.timedelta(days=1)
    return dag


def moment(dag, hhmmss):
    u, m, s = (list(map(int, hhmmss.split(":"))) + [0])[:3]
    return int(datetime.datetime(dag.year, dag.month, dag.day, u, m, s, tzinfo=AMSTERDAM).timestamp())


def schrijf_zaal(map_, vandaag, eid):
    d = os.path.join(map_, "zaal")
    os.makedirs(d)
    with open(os.path.join(d, "moskee.json"), "w", encoding="utf-8") as f:
        json.dump({"name": "Moskee An-Nur", "city": "Tilburg", "lat": 51.5555, "lng": 5.0913,
                   "jumua": ["13:15", "14:30"], "imsak": "-10",
                   "eid": [{"naam": "Eid al-Fitr", "datum": eid.isoformat(), "tijden": ["08:30", "10:00"]}],
                   "scherm": {"stil": "Zet uw telefoon op stil", "stil_min": 1,
                              "gebed_min": {"dhuhr": 10, "asr": 10, "jumua": 40}}}, f)
    regels = ["Datum;Fajr;Fajr Jamaat;Shuruq;Dhuhr;Dhuhr Jamaat;Asr;Maghrib;Isha;Isha Jamaat"]
    for i in range(-3, 60):
        regels.append(";".join([(vandaag + datetime.timedelta(days=i)).strftime("%d-%m-%Y")] + TABEL))
    with open(os.path.join(d, "rooster.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(regels) + "\n")
    van, tot = (vandaag - datetime.timedelta(days=1)).isoformat(), (vandaag + datetime.timedelta(days=50)).isoformat()
    with open(os.path.join(d, "mededelingen.json"), "w", encoding="utf-8") as f:
        json.dump({"mededelingen": [{"id": "m%d" % i, "tekst": t, "van": van, "tot": tot}
                                    for i, t in enumerate(MEDEDELINGEN)]}, f)


class Scherm(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="tervalo-scherm-")
        cls.map = os.path.join(cls.tmp.name, "moskeeen")
        os.makedirs(cls.map)
        vandaag = datetime.datetime.now(AMSTERDAM).date()
        # A Friday at least four days ahead, the Wednesday before it, an Eid on the Monday after.
        cls.vrijdag = eerste(vandaag + datetime.timedelta(days=4), 4)
        cls.woensdag = cls.vrijdag - datetime.timedelta(days=2)
        cls.eid = cls.vrijdag + datetime.timedelta(days=3)
        schrijf_zaal(cls.map, vandaag, cls.eid)
        cls.dienst = Dienst(BIN, "--moskeeen", cls.map, "--zonder-toegangslog").start()
        cls.driver = start_browser(os.path.join(cls.tmp.name, "profiel"))
        cls.pagina = cls.dienst.basis + "/moskee/zaal/scherm"

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.dienst.stop()
        cls.tmp.cleanup()

    def op(self, epoch, loopt=False):
        """The screen opened with its clock at `epoch`."""
        script = zet_klok(self.driver, epoch, loopt)
        try:
            self.driver.get(self.pagina)
        finally:
            klok_terug(self.driver, script)

    def zichtbaar(self, id_):
        els = self.driver.find_elements(By.ID, id_)
        return bool(els) and els[0].is_displayed()

    def tekst(self, id_):
        return self.driver.find_element(By.ID, id_).text if self.zichtbaar(id_) else ""

    def wacht(self, voorwaarde, uitleg, tijd=10):
        eind = time.monotonic() + tijd
        while time.monotonic() < eind:
            if voorwaarde():
                return
            time.sleep(0.1)
        self.fail(uitleg)

    def wacht_tekst(self, id_, verwacht):
        self.wacht(lambda: self.tekst(id_) == verwacht,
                   "#%s: %r, expected %r" % (id_, self.tekst(id_), verwacht))

    def gemarkeerd(self):
        return {r.get_attribute("data-sleutel"): r.get_attribute("class") or ""
                for r in self.driver.find_elements(By.CSS_SELECTOR, "tbody tr")}

    def alleen(self, id_):
        """Only that part of the screen shown: the rest hidden, not covered."""
        for ander in ("inhoud", "stil", "gebed", "verbinding"):
            self.assertEqual(self.zichtbaar(ander), ander == id_, ander)

    def test_1_states_through_a_day(self):
        maat(self.driver, 1920, 1080)
        dag = self.woensdag
        self.op(moment(dag, "11:37:57"))
        self.wacht_tekst("aftellen", "Dhuhr over 1:02:03")
        self.assertEqual(self.gemarkeerd()["dhuhr"], "volgende")
        self.alleen("inhoud")
        self.assertEqual(self.tekst("datum"), "woensdag %d %s %d" % (
            dag.day, ["januari", "februari", "maart", "april", "mei", "juni", "juli", "augustus", "september",
                      "oktober", "november", "december"][dag.month - 1], dag.year))
        self.assertRegex(self.tekst("hijri"), r"^\d{1,2} \S.* 14\d\d$")
        self.assertEqual(self.tekst("vasten"), "Imsak 06:20 · Iftar 16:40")
        self.assertEqual(self.tekst("iftar"), "")
        self.assertEqual(self.tekst("eid-straks"), "Eid al-Fitr: 08:30 en 10:00")
        self.assertEqual(self.tekst("eid-vandaag"), "")

        self.op(moment(dag, "12:40:01"))
        self.wacht_tekst("aftellen", "Iqamah Dhuhr over 14:59")
        self.assertEqual(self.gemarkeerd()["dhuhr"], "bezig")

        self.op(moment(dag, "12:55:10"))
        self.wacht(lambda: self.zichtbaar("stil"), "the call to silence")
        self.assertEqual(self.tekst("stil"), "Zet uw telefoon op stil")
        self.alleen("stil")

        self.op(moment(dag, "12:56:30"))
        self.wacht(lambda: self.zichtbaar("gebed"), "the dark screen of the prayer")
        self.assertEqual(self.tekst("gebed"), "12:56:30")
        self.alleen("gebed")

        # After the prayer's ten minutes: the next prayer; Asr has no congregation.
        self.op(moment(dag, "13:06:05"))
        self.wacht_tekst("aftellen", "Asr over 1:13:55")
        self.op(moment(dag, "14:20:30"))
        self.wacht(lambda: self.zichtbaar("stil"), "silence at the start of a prayer without congregation")
        self.op(moment(dag, "15:00:00"))
        self.wacht_tekst("aftellen", "Maghrib over 1:40:00")
        self.assertEqual(self.tekst("iftar"), "Iftar over 1:40:00")

    def test_2_announcements_one_at_a_time(self):
        maat(self.driver, 1920, 1080)
        gezien = []
        for t in ("11:00:00", "11:00:15", "11:00:30"):
            self.op(moment(self.woensdag, t))
            self.wacht(lambda: self.tekst("mededeling") in MEDEDELINGEN, "an announcement in the band")
            gezien.append(self.tekst("mededeling"))
        self.assertEqual(sorted(gezien[:2]), sorted(MEDEDELINGEN))
        self.assertEqual(gezien[2], gezien[0])
        # Never over the call to silence.
        self.op(moment(self.woensdag, "12:55:10"))
        self.wacht(lambda: self.zichtbaar("stil"), "the call to silence")
        self.assertFalse(self.zichtbaar("mededeling"))

    def test_3_friday_and_eid(self):
        maat(self.driver, 1920, 1080)
        self.op(moment(self.vrijdag, "12:00:00"))
        self.wacht_tekst("aftellen", "Vrijdaggebed over 40:00")
        rij = self.driver.find_element(By.CSS_SELECTOR, "tbody tr[data-sleutel=jumua]")
        self.assertEqual([c.text for c in rij.find_elements(By.CSS_SELECTOR, "th .nl, td")],
                         ["Vrijdaggebed", "12:40", "13:15 · 14:30"])
        self.assertEqual(rij.find_element(By.CSS_SELECTOR, ".ar").text, "الجمعة")
        self.assertNotIn("dhuhr", self.gemarkeerd())
        self.op(moment(self.vrijdag, "12:50:00"))
        self.wacht_tekst("aftellen", "Iqamah Vrijdaggebed over 25:00")
        self.op(moment(self.vrijdag, "13:15:30"))
        self.wacht(lambda: self.zichtbaar("stil"), "silence at the first khutbah")
        # The Friday prayer lasts its forty minutes.
        self.op(moment(self.vrijdag, "13:55:00"))
        self.wacht(lambda: self.zichtbaar("gebed"), "the Friday prayer")

        self.op(moment(self.eid, "08:29:00"))
        self.wacht_tekst("aftellen", "Eid al-Fitr over 1:00")
        self.assertEqual(self.tekst("eid-vandaag"), "Eid al-Fitr: 08:30 en 10:00")
        self.assertEqual(self.tekst("eid-straks"), "")
        self.op(moment(self.eid, "09:59:30"))
        self.wacht_tekst("aftellen", "Eid al-Fitr over 0:30")

    def test_4_fits_both_sizes_in_its_font_with_its_qr(self):
        for breed, hoog in ((1920, 1080), (1280, 720)):
            maat(self.driver, breed, hoog)
            # The fullest day: a Friday with the Eid line, the fasting line and an announcement.
            self.op(moment(self.vrijdag, "11:00:00"))
            self.wacht_tekst("aftellen", "Vrijdaggebed over 1:40:00")
            self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollHeight"), hoog)
            self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"), breed)
            onder = self.driver.execute_script(
                "return Array.from(document.querySelectorAll('#inhoud tr, #inhoud p, #inhoud figure, h1'))"
                ".filter(e => e.offsetParent).map(e => [e.id || e.tagName, e.getBoundingClientRect().bottom,"
                " e.getBoundingClientRect().right, e.tagName == 'P' && e.scrollWidth > e.clientWidth + 1])")
            self.assertEqual(sum(1 for o in onder if o[0] == "TR"), 7)  # the head and six rows
            for naam, b, r, afgekapt in onder:
                self.assertLessEqual(b, hoog, naam)
                self.assertLessEqual(r, breed, naam)
                self.assertFalse(afgekapt and naam != "H1", naam)
            if breed == 1280:
                bewaar_schermafbeelding(self.driver, "scherm-vrijdag.png")

        # The Arabic names in the service's own font.
        self.driver.execute_async_script("document.fonts.ready.then(arguments[arguments.length - 1])")
        self.assertTrue(self.driver.execute_script("return document.fonts.check('20px \"Tervalo Naskh\"', 'الفجر')"))
        self.driver.execute_cdp_cmd("DOM.enable", {})
        self.driver.execute_cdp_cmd("CSS.enable", {})
        wortel = self.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
        knoop = self.driver.execute_cdp_cmd("DOM.querySelector", {"nodeId": wortel, "selector": "tbody .ar"})["nodeId"]
        fonts = self.driver.execute_cdp_cmd("CSS.getPlatformFontsForNode", {"nodeId": knoop})["fonts"]
        self.assertTrue(fonts and all(f["isCustomFont"] and "Naskh" in f["familyName"] for f in fonts), fonts)
        urls = controleer_logboeken(self, self.driver, self.dienst.basis)
        self.assertTrue(any("/static/naskh." in u for u in urls), urls)

        # The QR code is the mosque page's address.
        zbarimg = shutil.which("zbarimg")
        if zbarimg is None:
            self.fail("zbarimg missing (Debian's zbar-tools; scripts/deps.sh installs it)")
        png = os.path.join(self.tmp.name, "qr.png")
        with open(png, "wb") as f:
            f.write(self.driver.find_element(By.CSS_SELECTOR, ".qr svg").screenshot_as_png)
        uit = subprocess.run([zbarimg, "--raw", "-q", png], capture_output=True, text=True, timeout=30)
        self.assertEqual(uit.stdout.strip(), self.dienst.basis + "/moskee/zaal")

    def test_5_iqamah_state_for_the_documentation(self):
        maat(self.driver, 1280, 720)
        self.op(moment(self.woensdag, "12:48:21"))
        self.wacht_tekst("aftellen", "Iqamah Dhuhr over 6:39")
        bewaar_schermafbeelding(self.driver, "scherm-iqamah.png")
        self.op(moment(self.woensdag, "12:55:10"))
        self.wacht(lambda: self.zichtbaar("stil"), "the call to silence")
        bewaar_schermafbeelding(self.driver, "scherm-stil.png")

    def test_9_offline_after_a_power_cut(self):
        """Last: it stops and starts the service."""
        maat(self.driver, 1280, 720)
        self.op(moment(self.woensdag, "11:00:00"), loopt=True)
        # The service worker took the page; the days are kept.
        self.driver.set_script_timeout(20)
        self.driver.execute_async_script(
            "const klaar = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(() => new Promise(r => {"
            "  const kijk = () => navigator.serviceWorker.controller ? r() : setTimeout(kijk, 100); kijk(); }))"
            ".then(() => new Promise(r => { const kijk = () => caches.open('tervalo-scherm')"
            "  .then(c => c.match('/moskee/zaal/scherm.json')).then(a => a ? r() : setTimeout(kijk, 100)); kijk(); }))"
            ".then(klaar)")
        self.dienst.stop()
        self.op(moment(self.woensdag, "11:00:00"), loopt=True)
        self.wacht(lambda: self.zichtbaar("verbinding"), "the offline mark")
        rijen = self.driver.find_elements(By.CSS_SELECTOR, "tbody tr")
        self.assertEqual(len(rijen), 6)
        self.assertEqual(rijen[0].find_element(By.TAG_NAME, "td").text, "06:30")
        eerst = self.tekst("aftellen")
        self.assertRegex(eerst, r"^Dhuhr over 1:(40|39):\d\d$")
        self.wacht(lambda: self.tekst("aftellen") not in ("", eerst), "the countdown goes on")
        self.driver.get_log("browser")  # the failed requests of the stopped service
        self.dienst.start(listen="127.0.0.1:%d" % self.dienst.poort)
        self.wacht(lambda: not self.zichtbaar("verbinding"), "the mark gone within a minute", tijd=65)
        self.assertTrue(any(u.endswith("/moskee/zaal/scherm.json") for u in aangevraagd(self.driver)))


if __name__ == "__main__":
    overgeslagen_zonder_browser()
    unittest.main(verbosity=2)
