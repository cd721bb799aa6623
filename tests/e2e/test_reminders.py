"""Reminders of the real program: a schedule a few minutes ahead, notify_min 1.

Each of fajr, dhuhr and asr must get exactly one advance reminder (in the minute
before its time) and one at-time reminder (in the minute from its time on), with
the exact titles and texts; sunrise, an invalid time text and the Friday prayer
get none; every notify-send child is reaped. Takes about five real minutes.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import Sessie, wacht_tot  # noqa: E402

VOOR = {
    "fajr": ["De engelen zijn aanwezig bij Fajr \u2014 sta op!",
             "Twee rakaten Fajr zijn beter dan de wereld en alles erin."],
    "dhuhr": ["Pauzeer even en herinner je Wie jou heeft geschapen.",
              "Een moment van dhikr is meer waard dan goud."],
    "asr": ["Wie Asr mist verliest als degene die alles verliest.",
            "Haast je \u2014 de engelen zijn aanwezig bij Asr."],
}
NU = {
    "fajr": "Allahu Akbar! Fajr is begonnen. As-salatu khayrun min an-naum.",
    "dhuhr": "Allahu Akbar! Dhuhr is begonnen. Leg alles neer en bid.",
    "asr": "Allahu Akbar! Asr is begonnen. Haast je naar het gebed.",
}
LABEL = {"fajr": "Fajr", "dhuhr": "Dhuhr", "asr": "Asr"}


def hhmm(ts):
    return time.strftime("%H:%M", time.localtime(ts))


def kinderen_in_toestand(ouder, toestand):
    uit = []
    for naam in os.listdir("/proc"):
        if not naam.isdigit():
            continue
        try:
            with open(f"/proc/{naam}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
        except OSError:
            continue
        rest = stat[stat.rfind(")") + 1:].split()
        if len(rest) >= 2 and int(rest[1]) == ouder and rest[0] == toestand:
            uit.append(int(naam))
    return uit


def wacht_tot_tijdstip(ts, s, gezien):
    """Sleeps until wall-clock time ts, noting when each notification first appears."""
    while time.time() < ts:
        for m in s.meldingen()[len(gezien):]:
            gezien.append((time.time(), m))
        time.sleep(0.5)


class Herinneringen(unittest.TestCase):
    def test_elke_herinnering_precies_eens(self):
        # keep the whole run within one local date
        lt = time.localtime()
        if lt.tm_hour == 23 and lt.tm_min >= 52:
            time.sleep((60 - lt.tm_min) * 60 - lt.tm_sec + 10)

        with Sessie("herinneringen", start=False) as s:
            nu = time.time()
            fajr = (int(nu + 70) // 60 + 1) * 60  # a whole minute 70 to 130 seconds ahead
            tijden = {"fajr": fajr, "dhuhr": fajr + 60, "asr": fajr + 120}
            dag = {"fajr": hhmm(fajr), "sunrise": hhmm(fajr + 60), "dhuhr": hhmm(fajr + 60),
                   "asr": hhmm(fajr + 120), "maghrib": "25:00",
                   "date": time.strftime("%Y-%m-%d"), "source": "zarvo"}
            s.regels({"salaat": {"json": {"success": True, "data": [dag]}}})
            # the Friday prayer at dhuhr's minute: on a Friday it must stay silent too
            with open(s.config_pad, "wb") as f:
                f.write(harness.config_tekst({"notify_min": 1, "jummah": hhmm(fajr + 60)}))
            s.start_programma()
            s.overlay(timeout=30)  # up and running

            gezien = []
            wacht_tot_tijdstip(tijden["asr"] + 60 + 35, s, gezien)
            self.assertTrue(s.loopt(), s.stderr_tekst())

            verwacht = []
            for key, t in tijden.items():
                verwacht.append(("voor", key, ["--urgency=normal", "--expire-time=12000",
                                                f"{LABEL[key]} over 1 min ({hhmm(t)})"]))
                verwacht.append(("nu", key, ["--urgency=normal", "--expire-time=12000",
                                              f"Tijd voor {LABEL[key]}! \u2014 {hhmm(t)}", NU[key]]))
            meldingen = [m for _, m in gezien]
            self.assertEqual(len(meldingen), len(verwacht), meldingen)

            for soort, key, args in verwacht:
                if soort == "voor":
                    treffers = [(ts, m) for ts, m in gezien if m[:3] == args]
                    self.assertEqual(len(treffers), 1, (args, meldingen))
                    ts, m = treffers[0]
                    self.assertEqual(len(m), 4, m)
                    self.assertIn(m[3], VOOR[key])
                    # sent in the minute before the time (a little slack for starting notify-send)
                    self.assertGreaterEqual(ts, tijden[key] - 60, m)
                    self.assertLess(ts, tijden[key] + 10, m)
                else:
                    treffers = [(ts, m) for ts, m in gezien if m == args]
                    self.assertEqual(len(treffers), 1, (args, meldingen))
                    ts, m = treffers[0]
                    self.assertGreaterEqual(ts, tijden[key], m)
                    self.assertLess(ts, tijden[key] + 60 + 10, m)

            # no notify-send child stays a zombie
            wacht_tot(lambda: not kinderen_in_toestand(s.proc.pid, "Z"), timeout=30,
                      wat="no zombie children of the program")
            self.assertTrue(s.loopt(), s.stderr_tekst())


if __name__ == "__main__":
    unittest.main()
