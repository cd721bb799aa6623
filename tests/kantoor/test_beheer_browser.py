#!/usr/bin/env python3
"""The back office in a real browser (Debian's chromium, headless, through chromium-driver and
python3-selenium), beside the public service on the same folder: log in by the labels; a broken
table shows its problems and changes nothing; a good CSV and a good .xlsx are published and the
public page shows them; an announcement written as markup is shown as text; a stale save is refused
with what was typed kept; "Terugzetten"; "Uitloggen". No console error and no CSP violation. The
upload preview at phone width goes to TERVALO_DOCS as beheer-voorbeeld.png."""

import datetime
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from beheer_hulp import BIN, Dienst, Klant, beheer, maak_account  # noqa: E402

DOCS = os.environ.get("TERVALO_DOCS")
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
DRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
WACHTWOORD = "zeer-geheim-42"
VIJANDIG = "<img src=x onerror=alert(1)>"

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    webdriver = None
try:
    import openpyxl
except ImportError:
    openpyxl = None


def dagen_rond(vandaag):
    begin = vandaag.replace(day=1)
    return [begin + datetime.timedelta(days=i) for i in range(62)]


def csv_tabel(vandaag, fajr_minuut):
    regels = ["Datum;Fajr;Shuruq;Dhuhr;Asr;Maghrib;Isha"]
    for d in dagen_rond(vandaag):
        regels.append("%s;06:%02d;08:20;12:40;14:30;16:50;18:30" % (d.strftime("%d-%m-%Y"), fajr_minuut))
    return "\n".join(regels) + "\n"


class BeheerBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tervalo-beheer-browser-")
        cls.map = os.path.join(cls.tmp, "moskeeen")
        cls.vandaag = datetime.date.today()
        os.makedirs(os.path.join(cls.map, "al-amal"))
        with open(os.path.join(cls.map, "al-amal", "moskee.json"), "w") as f:
            f.write('{"name": "Moskee Al-Amal", "city": "Tilburg", "jumua": "13:30"}\n')
        with open(os.path.join(cls.map, "al-amal", "rooster.csv"), "w") as f:
            f.write(csv_tabel(cls.vandaag, 5))
        cls.gebruikers = os.path.join(cls.tmp, "gebruikers")
        maak_account(cls.gebruikers, "fatima", "al-amal", WACHTWOORD)
        maak_account(cls.gebruikers, "omar", "al-amal", WACHTWOORD + "-omar")
        cls.beheer = beheer(cls.map, cls.gebruikers).start()
        cls.publiek = Dienst(BIN, "--moskeeen", cls.map, "--zonder-toegangslog").start()
        opties = webdriver.ChromeOptions()
        opties.binary_location = CHROMIUM
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", "--hide-scrollbars", "--lang=nl",
                  "--user-data-dir=" + os.path.join(cls.tmp, "profiel")):
            opties.add_argument(a)
        opties.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.driver = webdriver.Chrome(service=Service(DRIVER), options=opties)
        cls.driver.set_page_load_timeout(30)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.beheer.stop()
        cls.publiek.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    # ---- helpers ----
    def veld(self, label):
        lab = self.driver.find_element(By.XPATH, "//label[normalize-space()='%s']" % label)
        return self.driver.find_element(By.ID, lab.get_attribute("for"))

    def knop(self, tekst, index=0):
        self.driver.find_elements(By.XPATH, "//button[normalize-space()='%s']" % tekst)[index].click()

    def tekst(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    def wacht_op(self, woord):
        """The page after a click: its text holds `woord` (the click returns before the next page)."""
        eind = time.monotonic() + 20
        while time.monotonic() < eind:
            try:
                if re.search(woord, self.tekst()):
                    return
            except Exception:  # the old page went away while it was read
                pass
            time.sleep(0.1)
        self.fail("not on the page: %r\n%s" % (woord, self.tekst()))

    def bestand(self, naam, inhoud):
        pad = os.path.join(self.tmp, naam)
        with open(pad, "wb") as f:
            f.write(inhoud)
        return pad

    def publieke_fajr(self, verwacht):
        """The public month CSV's fajr of today, after the service's reload."""
        eind = time.monotonic() + 30
        while True:
            a = Klant(self.publiek.basis).get("/moskee/al-amal/%04d-%02d.csv" % (self.vandaag.year, self.vandaag.month))
            regel = [r for r in a.tekst.splitlines() if r.startswith(self.vandaag.isoformat())]
            fajr = regel[0].split(",")[1] if regel else None
            if fajr == verwacht or time.monotonic() > eind:
                return fajr
            time.sleep(0.2)

    def geen_fouten_in_console(self):
        for regel in self.driver.get_log("browser"):
            if "Failed to load resource: the server responded with a status of" in regel["message"]:
                continue  # the refusals' own statuses (422, 409) and the browser's guess at /favicon.ico
            self.assertNotEqual(regel["level"], "SEVERE", regel["message"])
            self.assertNotIn("Content Security Policy", regel["message"])

    def test_vrijwilliger(self):
        d = self.driver
        d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                          {"width": 360, "height": 740, "deviceScaleFactor": 1, "mobile": True})
        d.get(self.beheer.basis + "/beheer/")
        self.veld("Gebruikersnaam").send_keys("fatima")
        self.veld("Wachtwoord").send_keys(WACHTWOORD)
        self.knop("Inloggen")
        self.wacht_op("Uw moskeeën")
        d.find_element(By.LINK_TEXT, "Moskee Al-Amal").click()
        self.wacht_op("Mededelingen")
        self.assertIn("/beheer/moskee/al-amal", d.current_url)

        # A broken table: problems by line, no button, the public page unchanged.
        kapot = csv_tabel(self.vandaag, 10).replace(";06:10;", ";6 uur;", 1)
        self.veld("Rooster").send_keys(self.bestand("kapot.csv", kapot.encode()))
        self.knop("Controleren")
        self.wacht_op(r"regel 2: .*fajr")
        self.assertEqual(d.find_elements(By.XPATH, "//button[normalize-space()='Publiceren']"), [])
        self.assertEqual(self.publieke_fajr("06:05"), "06:05")

        # A good CSV: the preview (at phone width, no sideways scroll of the page), then published.
        self.veld("Rooster").send_keys(self.bestand("goed.csv", csv_tabel(self.vandaag, 12).encode()))
        self.knop("Controleren")
        self.wacht_op("krijgen andere tijden")
        self.assertLessEqual(d.execute_script("return document.documentElement.scrollWidth"), 360)
        if DOCS:
            os.makedirs(DOCS, exist_ok=True)
            d.save_screenshot(os.path.join(DOCS, "beheer-voorbeeld.png"))
        self.knop("Publiceren")
        self.wacht_op("Gepubliceerd")
        self.assertEqual(self.publieke_fajr("06:12"), "06:12")

        # A good .xlsx: dates and times as the spreadsheet's own numbers.
        if openpyxl is not None:
            wb = openpyxl.Workbook()
            ws = wb.active
            ws.append(["Datum", "Fajr", "Shuruq", "Dhuhr", "Asr", "Maghrib", "Isha"])
            for dag in dagen_rond(self.vandaag):
                ws.append([dag] + [datetime.time(h, m) for h, m in
                                   ((6, 21), (8, 20), (12, 40), (14, 30), (16, 50), (18, 30))])
                ws.cell(ws.max_row, 1).number_format = "dd-mm-yyyy"
                for k in range(2, 8):
                    ws.cell(ws.max_row, k).number_format = "hh:mm"
            pad = os.path.join(self.tmp, "rooster.xlsx")
            wb.save(pad)
            self.veld("Rooster").send_keys(pad)
            self.knop("Controleren")
            self.wacht_op("krijgen andere tijden")
            self.knop("Publiceren")
            self.wacht_op("Gepubliceerd")
            self.assertEqual(self.publieke_fajr("06:21"), "06:21")

        # An announcement written as markup is text, here and on the public page.
        self.veld("Mededeling").send_keys(VIJANDIG)
        self.knop("Plaatsen")
        self.wacht_op("Geplaatst")
        self.assertEqual(d.find_element(By.CSS_SELECTOR, "div.mededeling p").text, VIJANDIG)
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "main img"), [])
        # Once the public service has read it again (asked over plain HTTP: the browser would keep
        # its cached page), the browser shows it.
        eind = time.monotonic() + 30
        while "mededeling" not in Klant(self.publiek.basis).get("/moskee/al-amal").tekst and time.monotonic() < eind:
            time.sleep(0.2)
        d.get(self.publiek.basis + "/moskee/al-amal")
        gevonden = d.find_elements(By.CSS_SELECTOR, "p.mededeling")
        self.assertEqual([g.text for g in gevonden], [VIJANDIG])
        self.assertEqual(d.find_elements(By.CSS_SELECTOR, "main img, body img[src='x']"), [])

        # A stale save: another volunteer saves first; the form keeps what was typed.
        d.get(self.beheer.basis + "/beheer/moskee/al-amal")
        self.wacht_op("Mededelingen")
        ander = Klant(self.beheer.basis)
        ander.inloggen("omar", WACHTWOORD + "-omar")
        pagina = ander.get("/beheer/moskee/al-amal").tekst
        from beheer_hulp import verborgen
        deel = pagina[pagina.index("/gegevens"):]
        a = ander.post_form("/beheer/moskee/al-amal/gegevens",
                            {"naam": "Moskee Al-Amal", "stad": "Tilburg-Noord", "basis": verborgen(deel, "basis"),
                             "jumua1": "13:30"})
        self.assertEqual(a.status, 200, a.tekst)
        stad = self.veld("Plaats")
        stad.clear()
        stad.send_keys("Goirle")
        self.knop("Opslaan")
        self.wacht_op(r"Intussen gewijzigd door omar om \d\d:\d\d")
        self.assertEqual(self.veld("Plaats").get_attribute("value"), "Goirle")

        # Turning back the version before the announcement's (history, newest first).
        d.find_element(By.LINK_TEXT, "Geschiedenis").click()
        self.wacht_op("door omar")
        self.knop("Terugzetten", 0)
        self.wacht_op("Teruggezet")

        self.geen_fouten_in_console()
        # Logging out: the login form again, and the mosque's page asks for it.
        self.knop("Uitloggen")
        self.wacht_op("Gebruikersnaam")
        self.assertNotIn("Uitloggen", self.tekst())
        d.get(self.beheer.basis + "/beheer/moskee/al-amal")
        self.wacht_op("Wachtwoord")
        self.assertNotIn("Mededelingen", self.tekst())


if __name__ == "__main__":
    if webdriver is None or not os.path.exists(CHROMIUM) or not os.path.exists(DRIVER):
        print("SKIPPED: no browser here; install chromium, chromium-driver and python3-selenium "
              "(scripts/deps.sh does)")
        sys.exit(77)
    unittest.main(verbosity=2)
