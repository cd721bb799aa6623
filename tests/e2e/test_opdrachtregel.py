"""The command-line modes of the real program (--times, --help, --version) and a build without a
service: times computed on the device, offline, with no HTTPS exchange at start-up."""

import datetime
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Sessie, config_tekst, kolom_groepen, wacht_tot  # noqa: E402

VOLGORDE = ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"]
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
ZONDER_DIENST = os.environ.get("TERVALO_BIN_ZONDER_DIENST", "")
BRON = os.environ.get("TERVALO_SOURCE_DIR") or os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__))))
C_BG = (0x0D, 0x16, 0x11)


def salaat_verzoeken(s):
    return [v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"]


def referentie(datum, lat, lng, bron):
    """The published reference's times for one case of the accuracy fixture, or None."""
    pad = os.path.join(BRON, "tests", "unit", "data", "berekening_adhan.json")
    with open(pad, encoding="utf-8") as f:
        for geval in json.load(f)["gevallen"]:
            if (geval["datum"], geval["lat"], geval["lng"], geval["instellingen"]) == \
                    (datum, lat, lng, {"methode": bron}):
                return geval
    return None


def minuten(tekst):
    u, m = tekst.split(":")
    return int(u) * 60 + int(m)


class TijdenOpDeOpdrachtregel(unittest.TestCase):
    """Against the stand-in service the program was built for; no display."""

    def test_times_van_een_dag_en_van_vandaag(self):
        with Sessie("times", display=False, start=False) as s:
            r = s.opdracht("--times", "2026-06-21")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, "")
            regels = r.stdout.splitlines()
            self.assertEqual(len(regels), 1, r.stdout)
            tijden = json.loads(regels[0], object_pairs_hook=list)
            self.assertEqual([k for k, _ in tijden], VOLGORDE)
            self.assertTrue(all(re.fullmatch(r"\d\d:\d\d", v) for _, v in tijden), tijden)
            self.assertRegex(regels[0], r'^\{"fajr": "\d\d:\d\d", "sunrise": ')
            (verzoek,) = salaat_verzoeken(s)
            self.assertEqual(verzoek["query"], "source=zarvo&lat=51.5555&lng=5.0913&date=2026-06-21")

            r = s.opdracht("--times")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertNotIn("date=", salaat_verzoeken(s)[-1]["query"])  # today, as start-up asks

            # It writes nothing: no configuration file, no autostart entry (autostart is on).
            self.assertIsNone(s.config_bytes())
            self.assertFalse(os.path.exists(os.path.join(s.home, ".config")))

    def test_geen_tijden_is_status_1(self):
        with Sessie("times-leeg", display=False, start=False,
                    regels={"salaat": {"json": {"success": False, "data": []}}}) as s:
            r = s.opdracht("--times", "2026-06-21")
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stdout, "")
            self.assertIn("geen gebedstijden voor 2026-06-21", r.stderr)

    def test_hulp_versie_en_fout_gebruik(self):
        with Sessie("opties", display=False, start=False) as s:
            r = s.opdracht("--version")
            # The version of project(VERSION), the one place it is written.
            with open(os.path.join(os.environ["TERVALO_SOURCE_DIR"], "CMakeLists.txt"), encoding="utf-8") as f:
                versie = re.search(r"project\(tervalo VERSION ([0-9.]+)", f.read()).group(1)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, f"tervalo-widget {versie}\n", ""))
            r = s.opdracht("--help")
            self.assertEqual(r.returncode, 0)
            self.assertIn("Gebruik: tervalo-widget", r.stdout)
            self.assertIn("--times [JJJJ-MM-DD]", r.stdout)

            for args, melding in [
                (["--times", "2026-02-30"], "geen geldige datum"),
                (["--times", "2026-6-21"], "geen geldige datum"),
                (["--times", "21-06-2026"], "geen geldige datum"),
                (["--times", "2026-06-21x"], "geen geldige datum"),
                (["--times", "2026-06-21", "2026-06-22"], "hoogstens één datum"),
                (["--tijden"], "onbekende optie"),
                (["-x"], "onbekende optie"),
            ]:
                with self.subTest(args=args):
                    r = s.opdracht(*args)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertEqual(r.stdout, "")
                    self.assertIn(melding, r.stderr)
                    self.assertIn("Gebruik: tervalo-widget", r.stderr)
            self.assertEqual(salaat_verzoeken(s), [])


@unittest.skipUnless(ZONDER_DIENST, "the build without a service is not given")
class ZonderDienst(unittest.TestCase):
    """The build without a service address: every time is computed on the device."""

    def test_times_berekend_voor_tilburg(self):
        env = {"TZ": "Europe/Amsterdam"}
        with Sessie("zonder-dienst-times", display=False, programma=ZONDER_DIENST, env=env,
                    start=False) as s:
            r = s.opdracht("--times", "2026-06-21")
            self.assertEqual(r.returncode, 0, r.stderr)
            tijden = json.loads(r.stdout, object_pairs_hook=list)
            self.assertEqual([k for k, _ in tijden], VOLGORDE)
            ref = referentie("2026-06-21", 51.5555, 5.0913, "zarvo")
            self.assertIsNotNone(ref, "the fixture has no Tilburg case for 2026-06-21")
            for k, v in tijden:
                self.assertLessEqual(abs(minuten(v) - minuten(ref["tijden"][k])), 1, (k, v, ref))
            self.assertEqual(s.verzoeken(), [], "a request went to the service")

    def test_mawaqit_zonder_dienst_geeft_niets(self):
        with Sessie("zonder-dienst-mawaqit", display=False, programma=ZONDER_DIENST, start=False,
                    config={"methode": "mawaqit", "moskee": "as-salaam-breda"}) as s:
            r = s.opdracht("--times")
            self.assertEqual(r.returncode, 1)
            self.assertIn("geen gebedstijden", r.stderr)

    @unittest.skipUnless(os.path.exists(FAKETIME_LIB), "faketime is not installed")
    def test_start_toont_het_volgende_gebed_zonder_https(self):
        # Noon in Tilburg: Asr, Maghrib and Isha are still to come, whatever the real time is.
        middag = datetime.datetime(2026, 6, 21, 12, 0, 0)
        env = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_DONT_FAKE_MONOTONIC": "1",
               "FAKETIME": "@" + middag.strftime("%Y-%m-%d %H:%M:%S"), "TZ": "Europe/Amsterdam"}
        with Sessie("zonder-dienst-start", programma=ZONDER_DIENST, env=env) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            pixels = s.pixels(x, y, w, h)
            kolommen = [any(rij[c] != C_BG for rij in pixels) for c in range(w)]
            # "  Asr  1u 2m": the name and the countdown, not the program's name alone
            self.assertGreaterEqual(len(kolom_groepen(kolommen, 6)), 2, "the idle text is shown")
            s.screenshot("zonder-dienst-overlay", wid)
            # No exchange with any service, and no TLS library was ever loaded.
            self.assertEqual(s.verzoeken(), [])
            with open(f"/proc/{s.proc.pid}/maps", encoding="utf-8") as f:
                kaart = f.read()
            self.assertNotIn("libssl", kaart)
            self.assertNotIn("/tls/", kaart)
            self.assertTrue(s.loopt())


if __name__ == "__main__":
    unittest.main(verbosity=2)
