"""The adhan and the Hijri date of the real program, on a clock set to Friday 18 December 2026.

Dhuhr is due a few seconds after the start: the stand-in player (pw-play on PATH) is started
once, with the configured file, beside the notification with its "Stop adhan" action; the
floating window's tooltip shows "9 Rajab 1448". Takes about a minute and a half.
"""

import datetime
import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, wacht_tot  # noqa: E402

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

SPELER = """#!{python}
import json, os, sys, time
fd = os.open({log!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
os.write(fd, (json.dumps(sys.argv[1:]) + "\\n").encode())
os.close(fd)
time.sleep(60)
"""

DAG = {"fajr": "06:50", "sunrise": "08:40", "dhuhr": "12:35", "asr": "14:05", "maghrib": "16:30",
       "isha": "18:20", "date": "2026-12-18", "source": "zarvo"}


class Adhan(unittest.TestCase):
    @unittest.skipUnless(os.path.exists(FAKETIME_LIB), "faketime is not installed")
    def test_adhan_eens_en_hijri_in_de_tooltip(self):
        env = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_DONT_FAKE_MONOTONIC": "1", "FAKETIME_NO_CACHE": "1"}
        regels = {"salaat": {"json": {"success": True, "data": [DAG]}}}
        with Sessie("adhan", scherm=(800, 600), env=env, start=False, regels=regels) as s:
            speler_log = os.path.join(s.home, "speler.jsonl")
            speler = os.path.join(s.bin_dir, "pw-play")
            with open(speler, "w") as f:
                f.write(SPELER.format(python=sys.executable, log=speler_log))
            os.chmod(speler, 0o755)
            geluid = os.path.join(s.home, "adhan.ogg")
            with open(geluid, "wb") as f:
                f.write(b"OggS")
            with open(s.config_pad, "wb") as f:
                from harness import config_tekst
                f.write(config_tekst({"adhan": "~/adhan.ogg", "adhan_fajr": "~/fajr-bestaat-niet.ogg"}))

            # The program's clock: Friday 18 December 2026, 12:34:30 local time, Dhuhr at 12:35.
            doel = datetime.datetime(2026, 12, 18, 12, 34, 30)
            s._extra_env["FAKETIME"] = f"{int((doel - datetime.datetime.now()).total_seconds()):+d}"
            s.start_programma()
            wid = s.overlay(timeout=30)

            # The tooltip: today's Hijri date, made when the pointer rests on the window.
            x, y, w, h = s.geometrie(wid)
            s.muis_naar(x + w // 2, y + h // 2)
            wacht_tot(lambda: [v for v in s.zoek_vensters("9 Rajab 1448") if s.zichtbaar(v)], timeout=10,
                      wat="the tooltip with the Hijri date")
            s.screenshot("adhan-tooltip")
            s.muis_naar(5, 5)

            def gespeeld():
                try:
                    with open(speler_log) as f:
                        return [json.loads(r) for r in f.read().splitlines() if r.strip()]
                except FileNotFoundError:
                    return []

            wacht_tot(gespeeld, timeout=75, wat="the adhan at Dhuhr")
            self.assertEqual(gespeeld(), [[geluid]])
            titel = "Tijd voor Dhuhr! \u2014 12:35"
            meldingen = wacht_tot(lambda: [m for m in s.meldingen() if titel in m], timeout=10,
                                  wat="the adhan's notification")
            self.assertEqual(len(meldingen), 1, s.meldingen())
            self.assertEqual(meldingen[0][:4], ["--urgency=normal", "--expire-time=12000",
                                                "--action=stop=Stop adhan", titel])
            # the reminder thread's next passes within the minute: no second adhan
            time.sleep(40)
            self.assertEqual(gespeeld(), [[geluid]])
            self.assertTrue(s.loopt(), s.stderr_tekst())
            self.assertEqual(s.stderr_tekst(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
