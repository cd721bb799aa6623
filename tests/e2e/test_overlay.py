"""The floating window on a real X server (Xvfb): stacking, placement, dragging, clicking,
the idle text without a service, and a start with no display."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import POPUP_TITEL, Sessie, config_tekst, kolom_groepen, wacht_tot  # noqa: E402

C_BG = (0x0D, 0x16, 0x11)
C_GOUD = (0xD4, 0xAF, 0x37)


def goud_groepen(pixels, min_gat=6):
    """Column ranges [start, end) holding text pixels, split where at least min_gat ground columns
    lie between them: one group per word run (two spaces make a wider gap than letters do)."""
    kolommen = [any(rij[c] != C_BG for rij in pixels) for c in range(len(pixels[0]))]
    return kolom_groepen(kolommen, min_gat)


class OverlayOpX11(unittest.TestCase):

    def test_standaardplek_boven_andere_vensters(self):
        with Sessie("standaardplek", scherm=(800, 600), start=False) as s:
            # Another window in the bottom-right corner before the widget starts.
            ander = subprocess.Popen(["xmessage", "-geometry", "400x200-0-0", "ander venster"],
                                     env=dict(os.environ, DISPLAY=s.display),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                ander_id = wacht_tot(lambda: [w for w in s.zoek_vensters("xmessage") if s.zichtbaar(w)],
                                     wat="xmessage mapped")[0]
                s.start_programma()
                wid = s.overlay()
                x, y, w, h = s.geometrie(wid)
                self.assertEqual((x, y), (800 - w - 10, 600 - h - 52), (x, y, w, h))
                self.assertTrue(s.override_redirect(wid))
                self.assertIn("_NET_WM_STATE_ABOVE", s.xprop(wid, "_NET_WM_STATE"))
                stapel = s.stapel()
                self.assertLess(stapel.index(wid), stapel.index(ander_id), "not above the other window")

                # Ground and text colours of the widget itself, as it is on the screen.
                pixels = s.pixels(x, y, w, h)
                for rij in (0, 1, 2, 3, h - 4, h - 3, h - 2, h - 1):  # 4 px padding above and below
                    self.assertTrue(all(p == C_BG for p in pixels[rij]), f"row {rij} is not C_BG")
                for kol in range(10):  # 10 px padding left and right
                    self.assertTrue(all(r[kol] == C_BG and r[w - 1 - kol] == C_BG for r in pixels))
                self.assertGreater(sum(p == C_GOUD for r in pixels for p in r), 20, "no C_GOUD text")
                s.screenshot("overlay-scherm")
                s.screenshot("overlay-venster", wid)
                self.assertTrue(s.loopt())
                self.assertIsNone(s.config_bytes(), "start-up wrote config.json")
            finally:
                ander.kill()
                ander.wait()

    def test_opgeslagen_plek(self):
        with Sessie("opgeslagen-plek", scherm=(800, 600), config={"positie_x": 300, "positie_y": 200}) as s:
            wid = s.overlay()
            self.assertEqual(s.geometrie(wid)[:2], (300, 200))

    def test_opgeslagen_plek_op_kleiner_scherm(self):
        cfg = {"positie_x": 780, "positie_y": 590}
        with Sessie("kleiner-scherm", scherm=(640, 480), config=cfg) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            self.assertEqual((x, y), (640 - w, 480 - h))
            time.sleep(0.5)
            self.assertEqual(s.config_bytes(), config_tekst(cfg), "the saved place was rewritten")

    def test_een_coordinaat_opgeslagen(self):
        with Sessie("een-coordinaat", scherm=(1024, 768), config={"positie_x": -1, "positie_y": 300}) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            self.assertEqual((x, y), (1024 - w - 10, 300))

    def test_slepen_verplaatst_en_bewaart(self):
        with Sessie("slepen", scherm=(800, 600)) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            px, py = x + w // 2, y + h // 2
            s.sleep_muis(px, py, px - 200, py - 150)
            verwacht = (x - 200, y - 150)
            wacht_tot(lambda: s.geometrie(wid)[:2] == verwacht, timeout=5, wat="window at the drop point")
            wacht_tot(lambda: s.config_bytes() is not None, timeout=5, wat="config.json written")
            self.assertEqual(s.config_bytes(),
                             config_tekst({"positie_x": verwacht[0], "positie_y": verwacht[1]}))
            self.assertEqual(s.geometrie(wid)[2:], (w, h), "a drag must not resize")
            time.sleep(0.3)
            self.assertEqual([v for v in s.zoek_vensters(POPUP_TITEL) if s.zichtbaar(v)], [],
                             "a drag opened the panel")

            # Past the screen's edge: it stops there, wholly on the screen.
            x2, y2 = verwacht
            s.sleep_muis(x2 + 5, y2 + 5, 795, 599, stappen=8)
            wacht_tot(lambda: s.geometrie(wid)[:2] == (800 - w, 600 - h), timeout=5, wat="clamped")
            wacht_tot(lambda: s.config_bytes() == config_tekst({"positie_x": 800 - w, "positie_y": 600 - h}),
                      timeout=5, wat="clamped place saved")

    def test_klik_binnen_drempel(self):
        with Sessie("klik", scherm=(800, 600)) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            px, py = x + 3, y + 3  # on the window's own ground, off the text
            s.druk(px, py)
            s.muis_naar(px + 4, py + 4)
            time.sleep(0.05)
            s.muis_naar(px - 4, py + 2)
            time.sleep(0.05)
            s.los(px + 4, py - 3)
            paneel = s.popup()  # the click opens the panel
            self.assertEqual(s.geometrie(wid), (x, y, w, h))
            self.assertIsNone(s.config_bytes(), "a click wrote config.json")
            self.assertTrue(s.zichtbaar(paneel))
            # a second click, on the text this time, closes it
            s.klik(x + w // 2, y + h // 2)
            s.geen_venster(POPUP_TITEL)
            self.assertEqual(s.geometrie(wid), (x, y, w, h))
            self.assertIsNone(s.config_bytes())

    def test_dienst_onbereikbaar_toont_naam(self):
        # Nothing listens (connection refused), or the service never answers (the client's
        # 10-second time-out): start-up goes on and the window shows the program's name.
        gevallen = (("geweigerd", dict(standin=False)),
                    ("hangt", dict(regels={"salaat": {"hang": True}})))
        for naam, opties in gevallen:
            with self.subTest(naam), Sessie("onbereikbaar-" + naam, scherm=(800, 600), **opties) as s:
                wid = s.overlay(timeout=40)
                x, y, w, h = s.geometrie(wid)
                self.assertEqual((x, y), (800 - w - 10, 600 - h - 52))
                groepen = goud_groepen(s.pixels(x, y, w, h))
                # "  Tervalo  ": one word, centred, with padding and two spaces on each side.
                self.assertEqual(len(groepen), 1, f"expected one word, got column groups {groepen}")
                begin, eind = groepen[0]
                self.assertTrue(45 <= eind - begin <= 65, f"word {eind - begin} px wide, not 'Tervalo'")
                self.assertGreaterEqual(begin, 14)
                self.assertLessEqual(abs(begin - (w - eind)), 2, f"not centred: {begin} / {w - eind}")
                s.screenshot("overlay-onbereikbaar-" + naam, wid)
                time.sleep(2)
                self.assertTrue(s.loopt(), s.stderr_tekst())
                self.assertTrue(s.zichtbaar(wid))
                if s.standin:
                    # the start-up fetch, then the reminder thread's retries while nothing came
                    self.assertGreaterEqual(len([v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"]), 1)

    def test_met_dienst_toont_gebed(self):
        # Counter-check of the word analysis above: with a prayer ahead the text has two words.
        if time.localtime().tm_hour == 23 and time.localtime().tm_min >= 57:
            self.skipTest("too close to midnight")
        regels = {"salaat": {"json": {"success": True, "data": [{"isha": "23:59"}]}}}
        with Sessie("met-dienst", scherm=(800, 600), regels=regels) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            self.assertGreaterEqual(len(goud_groepen(s.pixels(x, y, w, h))), 2)

    def test_afsluiten_met_paneel_open(self):
        # The panel's quit button (centred in its footer, at the bottom) ends the program with status 0.
        with Sessie("afsluiten", scherm=(800, 600)) as s:
            wid = s.overlay()
            x, y, w, h = s.geometrie(wid)
            s.klik(x + w // 2, y + h // 2)
            paneel = s.popup()
            px, py, pw, ph = s.geometrie(paneel)
            time.sleep(0.3)
            s.klik(px + pw // 2, py + ph - 12)
            try:
                status = s.wacht_op_einde(10)
            except subprocess.TimeoutExpired:
                self.fail("the program did not end after the quit button")
            self.assertEqual(status, 0, s.stderr_tekst())
            self.assertIsNone(s.config_bytes(), "quitting must not save the configuration")

    def test_zonder_display(self):
        # no DISPLAY at all, and a DISPLAY where no X server listens
        for naam, env in (("geen", {}), ("dood", {"DISPLAY": ":987"})):
            with self.subTest(naam), Sessie("zonder-display-" + naam, display=False, standin=False,
                                            env=env) as s:
                try:
                    status = s.wacht_op_einde(20)
                except subprocess.TimeoutExpired:
                    self.fail("the program kept running without a display")
                fout = s.stderr_tekst()
                self.assertEqual(status, 1, fout)  # not a signal: no abort, no core dump
                self.assertIn("display", fout.lower())


if __name__ == "__main__":
    unittest.main(verbosity=2)
