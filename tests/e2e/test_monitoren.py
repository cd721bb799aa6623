"""Two monitors side by side, of different heights, on one X screen (Xvfb with RandR monitors):
the default place on the primary monitor, dragging onto the other one, a saved place that lies on
no monitor any more, a monitor unplugged and plugged in again while the program runs, and the panel
on the monitor of the floating window."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, config_tekst, wacht_tot  # noqa: E402

SCHERM = (3200, 1080)
LINKS = (0, 0, 1920, 1080)       # x, y, w, h
RECHTS = (1920, 0, 1280, 1024)   # 56 px lower than the left one: a dead strip below it


def monitoren(s, primair):
    """Splits the X screen into the two monitors (the output's own monitor is taken over)."""
    for naam, (x, y, w, h), uitgang in (("links", LINKS, "screen"), ("rechts", RECHTS, "none")):
        mm_b, mm_h = max(1, w * 254 // 960), max(1, h * 254 // 960)
        s.x("xrandr", "--setmonitor", ("*" if naam == primair else "") + naam,
            f"{w}/{mm_b}x{h}/{mm_h}+{x}+{y}", uitgang)
    wacht_tot(lambda: s.x("xrandr", "--listmonitors").count("+") >= 2, wat="two monitors")


def binnen(geo, mon):
    x, y, w, h = geo
    mx, my, mw, mh = mon
    return mx <= x and my <= y and x + w <= mx + mw and y + h <= my + mh


class TweeMonitoren(unittest.TestCase):

    def sessie(self, naam, primair, config=None):
        s = Sessie(naam, scherm=SCHERM, config=config, start=False)
        try:
            monitoren(s, primair)
            s.start_programma()
        except BaseException:
            s.opruimen()
            raise
        return s

    def test_standaardplek_op_de_primaire_monitor(self):
        with self.sessie("monitoren-primair-rechts", "rechts") as s:
            x, y, w, h = s.geometrie(s.overlay())
            self.assertEqual((x, y), (1920 + 1280 - w - 10, 1024 - h - 52))

    def test_slepen_naar_de_andere_monitor(self):
        with self.sessie("monitoren-slepen", "links") as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            self.assertEqual((x, y), (1920 - w - 10, 1080 - h - 52))
            # onto the right monitor, and down into the strip below it that no monitor shows
            s.sleep_muis(x + 5, y + 5, 2400, 1070, stappen=10)
            wacht_tot(lambda: s.config_bytes() is not None, wat="the drag saved")
            geo = s.geometrie(wid)
            self.assertTrue(binnen(geo, RECHTS), geo)
            self.assertEqual(geo[1], 1024 - h, geo)
            cfg = json.loads(s.config_bytes())
            self.assertEqual((cfg["positie_x"], cfg["positie_y"]), (geo[0], geo[1]))

    def test_opgeslagen_plek_op_geen_monitor(self):
        # saved while a taller monitor stood on the right; now nothing shows that place
        tekst = config_tekst({"positie_x": 3000, "positie_y": 1040})
        with self.sessie("monitoren-weg", "links", config=tekst) as s:
            geo = s.geometrie(s.overlay())
            self.assertTrue(binnen(geo, RECHTS), geo)
            time.sleep(1)
            self.assertEqual(s.config_bytes(), tekst, "the file was rewritten")

    def test_monitor_weg_en_terug_terwijl_het_draait(self):
        tekst = config_tekst({"positie_x": 1930, "positie_y": 900})
        with self.sessie("monitoren-wissel", "links", config=tekst) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            self.assertEqual((x, y), (1930, 900))
            s.klik(x + 5, y + 5)
            paneel = s.popup()
            # the right monitor is unplugged: both windows onto the one that is left
            s.x("xrandr", "--delmonitor", "rechts")
            wacht_tot(lambda: binnen(s.geometrie(wid), LINKS), wat="the window on the left monitor")
            self.assertEqual(s.geometrie(wid)[:2], (1920 - w, 900))
            wacht_tot(lambda: binnen(s.geometrie(paneel), LINKS), wat="the panel on the left monitor")
            # plugged in again: back at the saved place, which was never rewritten
            rx, ry, rw, rh = RECHTS
            s.x("xrandr", "--setmonitor", "rechts",
                f"{rw}/{rw * 254 // 960}x{rh}/{rh * 254 // 960}+{rx}+{ry}", "none")
            wacht_tot(lambda: s.geometrie(wid)[:2] == (1930, 900), wat="the window back at its place")
            self.assertEqual(s.config_bytes(), tekst)

    def test_paneel_op_de_monitor_van_het_venster(self):
        tekst = config_tekst({"positie_x": 1930, "positie_y": 900})
        with self.sessie("monitoren-paneel", "links", config=tekst) as s:
            x, y, w, h = s.geometrie(s.overlay())
            self.assertTrue(binnen((x, y, w, h), RECHTS))
            s.klik(x + 5, y + 5)
            geo = s.geometrie(s.popup())
            self.assertTrue(binnen(geo, RECHTS), geo)


if __name__ == "__main__":
    unittest.main(verbosity=2)
