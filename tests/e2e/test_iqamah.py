"""The congregation reminder of the real program, on a clock set to Friday 18 December 2026 20:13:30.

The mosque's day from the service holds a congregation for Isha at 20:15, iqamah_min is 1: one
notification "Iqamah Isha om 20:15" with the mosque's name goes out in the minute before it, and no
second one at the next passes; the floating window's tooltip shows the congregation below the Hijri
date. Takes about two minutes.
"""

import datetime
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, config_tekst, wacht_tot  # noqa: E402

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

DAG = {"fajr": "06:50", "sunrise": "08:40", "dhuhr": "12:35", "asr": "14:05", "maghrib": "16:30",
       "isha": "18:20", "date": "2026-12-18", "source": "mawaqit", "mosque": "ar-rahma-tilburg",
       "iqamah": {"dhuhr": "12:45", "isha": "20:15"}}


class Iqamah(unittest.TestCase):
    @unittest.skipUnless(os.path.exists(FAKETIME_LIB), "faketime is not installed")
    def test_een_herinnering_voor_de_iqamah(self):
        env = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_DONT_FAKE_MONOTONIC": "1", "FAKETIME_NO_CACHE": "1"}
        regels = {"salaat": {"json": {"success": True, "data": [DAG]}}}
        with Sessie("iqamah", scherm=(800, 600), env=env, start=False, regels=regels) as s:
            with open(s.config_pad, "wb") as f:
                f.write(config_tekst({"methode": "mawaqit", "moskee": "ar-rahma-tilburg",
                                      "moskee_naam": "Moskee Ar-Rahma", "notify_min": 0, "iqamah_min": 1}))
            doel = datetime.datetime(2026, 12, 18, 20, 13, 30)
            s._extra_env["FAKETIME"] = f"{int((doel - datetime.datetime.now()).total_seconds()):+d}"
            s.start_programma()
            wid = s.overlay(timeout=30)
            self.assertTrue(any("mosque=ar-rahma-tilburg" in v["query"] for v in s.verzoeken()
                                if v["path"] == "/api/v1/salaat"), s.verzoeken())

            # The tooltip: the Hijri date, and below it the next congregation.
            x, y, w, h = s.geometrie(wid)
            s.muis_naar(x + w // 2, y + h // 2)
            tip = wacht_tot(lambda: [v for v in s.x("xdotool", "search", "--name", "Iqamah Isha 20:15",
                                                    check=False).split() if s.zichtbaar(int(v))],
                            timeout=10, wat="the tooltip with the congregation")
            self.assertEqual(s.x("xdotool", "getwindowname", tip[0]).rstrip("\n"),
                             "9 Rajab 1448\nIqamah Isha 20:15")
            s.screenshot("iqamah-tooltip")
            s.muis_naar(5, 5)

            titel = "Iqamah Isha om 20:15"
            wacht_tot(lambda: [m for m in s.meldingen() if titel in m], timeout=90,
                      wat="the congregation's reminder")
            # the reminder thread's next passes before the congregation: nothing more
            time.sleep(40)
            self.assertEqual(s.meldingen(), [["--urgency=normal", "--expire-time=12000", titel, "Moskee Ar-Rahma"]])
            self.assertTrue(s.loopt(), s.stderr_tekst())
            self.assertEqual(s.stderr_tekst(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
