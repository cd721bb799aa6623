"""A mosque's own timetable on the device, in a build without a service: the example mosques in
the user's data folder are checked with --moskeeen, found by the settings tab's search on a real X
server, chosen (its Friday line) and saved; --times then prints the mosque's row, and the reminders
of a restarted widget come at the mosque's times, not at computed ones."""

import csv
import datetime
import json
import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Sessie, wacht_tot  # noqa: E402
from test_settings import C_INVOER, Popup, open_instellingen  # noqa: E402

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
ZONDER_DIENST = os.environ.get("TERVALO_BIN_ZONDER_DIENST", "")
VOORBEELDEN = os.environ.get("TERVALO_VOORBEELDMOSKEEEN", "")
VOLGORDE = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"]


def moskeeen():
    """(slug, moskee.json) of the example mosques, by slug."""
    uit = []
    for slug in sorted(os.listdir(VOORBEELDEN)):
        with open(os.path.join(VOORBEELDEN, slug, "moskee.json"), encoding="utf-8") as f:
            uit.append((slug, json.load(f)))
    return uit


def rij_van(slug, datum):
    """The example mosque's row for datum as {key: "HH:MM"}, read from its CSV files with Python's
    own reader (the program's reader is what is being tested)."""
    map_ = os.path.join(VOORBEELDEN, slug)
    for naam in sorted(os.listdir(map_)):
        if not naam.endswith(".csv"):
            continue
        with open(os.path.join(map_, naam), encoding="utf-8-sig", newline="") as f:
            tekst = f.read()
        scheiding = ";" if tekst.splitlines()[0].count(";") > tekst.splitlines()[0].count(",") else ","
        rijen = list(csv.reader(tekst.splitlines(), delimiter=scheiding))
        kop = [k.strip().lower() for k in rijen[0]]
        kolom = {}
        for i, k in enumerate(kop):
            for key, namen in (("date", ("date", "datum")), ("fajr", ("fajr",)), ("sunrise", ("sunrise", "shuruq")),
                               ("dhuhr", ("dhuhr",)), ("asr", ("asr",)), ("maghrib", ("maghrib",)),
                               ("isha", ("isha",))):
                if k in namen and key not in kolom:
                    kolom[key] = i
        for rij in rijen[1:]:
            if not rij:
                continue
            d = rij[kolom["date"]]
            gelezen = (datetime.date.fromisoformat(d) if "-" in d[:5] and len(d.split("-")[0]) == 4
                       else datetime.datetime.strptime(d, "%d-%m-%Y").date())
            if gelezen == datum:
                return {k: rij[kolom[k]][:5].rjust(5, "0") for k in VOLGORDE if k in kolom}
    return None


@unittest.skipUnless(ZONDER_DIENST and VOORBEELDEN, "needs the build without a service and the example mosques")
class MoskeeOpHetApparaat(unittest.TestCase):

    def zet_klaar(self, s):
        doel = os.path.join(s.home, ".local", "share", "tervalo", "moskeeen")
        shutil.copytree(VOORBEELDEN, doel)

    def test_zoeken_kiezen_opslaan_en_herinneren(self):
        (slug, details), _ = moskeeen()[0], moskeeen()[1]
        vandaag = datetime.date.today()
        rij = rij_van(slug, vandaag)
        self.assertIsNotNone(rij, f"the example table of {slug} does not cover {vandaag}")

        with Sessie("moskee-op-apparaat", scherm=(1024, 768), programma=ZONDER_DIENST, standin=False,
                    start=False, config={"notify_min": 1}) as s:
            self.zet_klaar(s)
            r = s.opdracht("--moskeeen")
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            for andere_slug, andere in moskeeen():
                self.assertIn(andere_slug, r.stdout)
                self.assertIn(andere["name"], r.stdout)

            s.start_programma()
            s.overlay()
            p = open_instellingen(s)
            radios = p.radio_rij(p.invoervelden()[2][3] + 4)
            hoogte = p.h
            s.klik(*radios[3])  # Mawaqit
            wacht_tot(lambda: s.geometrie(p.wid)[3] > hoogte, wat="the mosque panel shown")
            time.sleep(0.3)
            p = Popup(s)
            zoekveld = p.invoervelden()[3]
            lx0, ly0, lx1, ly1 = p.moskee_lijst()
            rijhoogte = (ly1 - ly0) // 4
            leeg = s.pixels(p.x + lx0, p.y + ly0 + 2, lx1 - lx0 - 14, rijhoogte - 4)
            s.klik(*p.punt(zoekveld))
            s.typ(details["name"].lower())
            wacht_tot(lambda: s.pixels(p.x + lx0, p.y + ly0 + 2, lx1 - lx0 - 14, rijhoogte - 4) != leeg,
                      wat="the search's first row")
            time.sleep(0.5)
            voor_keuze = Popup(s)
            s.klik(p.x + lx0 + 30, p.y + ly0 + rijhoogte // 2)
            # the Friday line appears under the choice: the tab grows
            wacht_tot(lambda: s.geometrie(p.wid)[3] > voor_keuze.h, wat="the chosen mosque's Friday line")
            time.sleep(0.3)
            p = Popup(s)
            s.screenshot("moskee-op-apparaat-gekozen", p.wid)
            s.klik(*p.opslaan_knop())

            def opgeslagen():
                b = s.config_bytes()
                return b and json.loads(b).get("moskee") == slug and json.loads(b)
            cfg = wacht_tot(opgeslagen, wat="config.json with the chosen mosque")
            self.assertEqual(cfg["methode"], "mawaqit")
            self.assertEqual(cfg["jummah"], details["jumua"])
            self.assertEqual(cfg["moskee_naam"], details.get("label") or details["name"])
            s.afsluiten()
            self.assertEqual(s.stderr_tekst(), "")

            r = s.opdracht("--times")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(json.loads(r.stdout), rij)

            # Restarted a little before the mosque's Asr (the clock faked): the reminders come at
            # the table's minute.
            if not os.path.exists(FAKETIME_LIB):
                self.skipTest("faketime is not installed")
            asr = datetime.datetime.combine(vandaag, datetime.time.fromisoformat(rij["asr"]))
            start = asr - datetime.timedelta(seconds=75)
            s._extra_env.update({"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                                 "FAKETIME": "@" + start.strftime("%Y-%m-%d %H:%M:%S")})
            s.proc = None
            s._out.close()
            s._err.close()
            eerder = len(s.meldingen())
            s.start_programma()
            s.overlay()
            verwacht = [f"Asr over 1 min ({rij['asr']})", f"Tijd voor Asr! \u2014 {rij['asr']}"]
            wacht_tot(lambda: [m[2] for m in s.meldingen()[eerder:]] == verwacht, timeout=120,
                      wat="the advance and at-time reminders of the mosque's Asr")
            self.assertTrue(s.loopt(), s.stderr_tekst())


if __name__ == "__main__":
    unittest.main(verbosity=2)
