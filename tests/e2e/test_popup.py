"""The popup panel on a real X server (Xvfb): opening beside the floating window by the placement
rule at every edge, closing by a second click and by the close mark, switching tabs (with a
screenshot of each tab), and the quit button ending the program with status 0, also while the
reminder thread waits on a service that does not answer."""

import datetime
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import POPUP_TITEL, Sessie, kolom_groepen, wacht_tot  # noqa: E402


def kleur(tekst):
    return tuple(int(tekst[i:i + 2], 16) for i in (1, 3, 5))


C_BG = kleur("#0D1611")
C_BG2 = kleur("#121F17")
C_RAND = kleur("#2A3E2A")
C_ROOD = kleur("#E05050")

FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def regel(sw, sh, ox, oy, oh, pw, ph):
    """Where the popup of size pw x ph belongs beside a floating window at ox, oy of height oh."""
    px = max(0, min(ox, sw - pw))
    py = oy - ph - 4
    if py < 0:
        py = oy + oh + 4
    py = max(0, min(py, sh - ph))
    return px, py


class Paneel:
    """The open popup as seen on the screen: its geometry and where its parts are."""

    def __init__(self, s):
        self.s = s
        self.wid = s.popup()
        self.x, self.y, self.w, self.h = s.geometrie(self.wid)

    def ververs(self):
        self.x, self.y, self.w, self.h = self.s.geometrie(self.wid)

    def inhoud_boven(self):
        """Screen y of the content's first row: below header and tab bar (C_BG), the ground turns
        C_BG2, seen in a column near the right edge, right of the tab labels."""
        kolom = self.s.pixels(self.x + self.w - 6, self.y, 1, min(self.h, 120))
        for i, rij in enumerate(kolom):
            if i > 1 and rij[0] == C_BG2:
                return self.y + i
        raise AssertionError("no content below the tab bar")

    def tab_labels(self):
        """Centre x of the three tab labels' words, and the y of the tab bar's text band."""
        onder = self.inhoud_boven()
        band = self.s.pixels(self.x + 1, onder - 18, self.w - 2, 12)
        inkt = [any(rij[c] not in (C_BG, C_BG2) for rij in band) for c in range(self.w - 2)]
        woorden = kolom_groepen(inkt, 8)
        assert len(woorden) == 3, f"expected three tab labels, found {woorden}"
        return [self.x + 1 + (a + b) // 2 for a, b in woorden], onder - 12, onder

    def banden(self):
        """Heights of header and tab bar together, of the tab bar alone and of the footer. Header and
        tab bar are C_BG down to the content (C_BG2) in a column near the right edge; the selected
        tab label is C_BG2 over the tab bar's full height, seen in its padding left of its word; the
        footer is C_BG up from the bottom rim to the content."""
        boven = self.inhoud_boven()
        kop_en_balk = boven - (self.y + 1)
        band = self.s.pixels(self.x + 1, boven - 18, self.w - 2, 12)
        inkt = [any(rij[c] not in (C_BG, C_BG2) for rij in band) for c in range(self.w - 2)]
        balk = 0
        for a, b in kolom_groepen(inkt, 8):
            kolom = self.s.pixels(self.x + 1 + a - 3, self.y + 1, 1, kop_en_balk)
            if kolom[-1][0] != C_BG2:
                continue  # not the selected label
            while balk < len(kolom) and kolom[len(kolom) - 1 - balk][0] == C_BG2:
                balk += 1
            break
        kolom = self.s.pixels(self.x + self.w - 6, self.y, 1, self.h)
        voet = 0
        while voet < self.h - 2 and kolom[self.h - 2 - voet][0] == C_BG:
            voet += 1
        assert balk > 0, "no selected tab label seen"
        return kop_en_balk, balk, voet

    def sluitteken(self):
        return self.x + self.w - 1 - 15, self.y + 14

    def afsluitknop(self):
        return self.x + self.w // 2, self.y + self.h - 1 - 12


class PopupOpX11(unittest.TestCase):

    def controleer_plaats(self, s, paneel):
        sw, sh = s.scherm_grootte()
        ox, oy, _, oh = s.geometrie(s.overlay())
        paneel.ververs()
        self.assertGreaterEqual(paneel.w, 360)
        self.assertEqual((paneel.x, paneel.y), regel(sw, sh, ox, oy, oh, paneel.w, paneel.h),
                         f"popup {paneel.x, paneel.y, paneel.w, paneel.h}, overlay {ox, oy, oh}, screen {sw, sh}")

    def plaats_klopt(self, s, paneel):
        try:
            self.controleer_plaats(s, paneel)
            return True
        except AssertionError:
            return False

    def klik_overlay(self, s):
        x, y, w, h = s.geometrie(s.overlay())
        s.klik(x + w // 2, y + h // 2)

    def test_openen_tabs_en_sluiten(self):
        with Sessie("popup-tabs", scherm=(1024, 700)) as s:
            self.klik_overlay(s)
            p = Paneel(s)
            self.assertTrue(s.override_redirect(p.wid))
            self.controleer_plaats(s, p)
            # The 1-pixel rim in C_RAND around a C_BG header.
            rand = s.pixels(p.x, p.y, p.w, 2)
            self.assertTrue(all(px == C_RAND for px in rand[0]), "top rim")
            self.assertEqual(rand[1][p.w // 2], C_BG)
            s.screenshot("popup-tab-tijden", p.wid)

            # Nothing else closes it: not a key, not a click elsewhere, not time passing.
            s.toets("Escape")
            s.klik(5, 5)
            time.sleep(0.5)
            self.assertTrue(s.zichtbaar(p.wid))

            hoogtes = {"tijden": p.h}
            # The popup takes exactly its contents' size: header, tab bar and footer keep their
            # heights whatever the tab.
            banden = {"tijden": p.banden()}
            for index, tab in ((2, "over"), (1, "instellingen"), (0, "tijden")):
                xs, y_tekst, _ = p.tab_labels()
                s.klik(xs[index], y_tekst)

                def gekozen():
                    # Read afresh each time: the popup is re-placed 10 ms after the switch.
                    p.ververs()
                    xs_nu, _, onder = p.tab_labels()
                    grond = [s.pixels(x, onder - 2, 1, 1)[0][0] for x in xs_nu]
                    return grond == [C_BG2 if i == index else C_BG for i in range(3)]
                wacht_tot(gekozen, wat=f"label of {tab} selected, the others not")
                wacht_tot(lambda: self.plaats_klopt(s, p), wat=f"popup re-placed for {tab}")
                hoogtes[tab] = p.h
                banden[tab] = p.banden()
                s.screenshot(f"popup-tab-{tab}", p.wid)
            self.assertEqual(len(set(hoogtes.values())), 3, hoogtes)
            self.assertEqual(len(set(banden.values())), 1, banden)
            s.screenshot("popup-scherm")

            # A second click on the floating window closes the popup.
            self.klik_overlay(s)
            self.assertTrue(s.geen_venster(POPUP_TITEL))
            self.assertTrue(s.loopt())

            # Open again: the times tab, at its old height.
            self.klik_overlay(s)
            p = Paneel(s)
            self.assertEqual(p.h, hoogtes["tijden"])
            self.controleer_plaats(s, p)

            # The close mark turns red under the pointer and closes the popup.
            x, y = p.sluitteken()
            s.muis_naar(x, y)

            def rood():
                vak = s.pixels(p.x + p.w - 30, p.y + 2, 28, 24)
                return sum(1 for rij in vak for px in rij if px[0] > px[1] + 80)
            wacht_tot(lambda: rood() > 5, wat="close mark red under the pointer")
            s.muis_naar(p.x - 40 if p.x > 40 else p.x + p.w + 20, p.y + p.h + 40)
            wacht_tot(lambda: rood() == 0, wat="close mark grey again")
            s.klik(x, y)
            self.assertTrue(s.geen_venster(POPUP_TITEL))
            self.assertTrue(s.loopt())

            # And the floating window opens a new one after that.
            self.klik_overlay(s)
            Paneel(s)
            self.assertEqual(s.stderr_tekst(), "")

    def test_plaatsing_aan_de_randen(self):
        gevallen = [
            # name, screen, saved position of the floating window
            ("linksboven", (640, 480), {"positie_x": 0, "positie_y": 0}),
            ("rechtsboven", (1280, 720), {"positie_x": 5000, "positie_y": 0}),
            ("linksonder", (900, 500), {"positie_x": 0, "positie_y": 5000}),
            ("rechtsonder", (1100, 650), {}),
            ("midden-boven", (1000, 560), {"positie_x": 400, "positie_y": 60}),
            ("hoger-dan-scherm", (420, 200), {}),
            ("breder-dan-scherm", (300, 420), {"positie_x": 100, "positie_y": 200}),
        ]
        for naam, scherm, cfg in gevallen:
            with self.subTest(naam), Sessie(f"popup-{naam}", scherm=scherm, config=cfg) as s:
                self.klik_overlay(s)
                p = Paneel(s)
                self.controleer_plaats(s, p)
                s.screenshot(f"popup-plaats-{naam}")
                if naam == "hoger-dan-scherm":
                    self.assertGreater(p.h, scherm[1])
                    self.assertEqual(p.y, 0)
                if naam == "breder-dan-scherm":
                    self.assertEqual(p.x, 0)

    def test_afsluitknop(self):
        # The reminder thread sleeps between its passes; quitting does not wait for it.
        with Sessie("popup-afsluiten", scherm=(800, 600)) as s:
            self.klik_overlay(s)
            p = Paneel(s)
            # Under the pointer the button's text turns red.
            s.muis_naar(*p.afsluitknop())
            wacht_tot(lambda: sum(1 for rij in s.pixels(p.x + 1, p.y + p.h - 26, p.w - 2, 25)
                                  for px in rij if px[0] > px[1] + 80) > 5,
                      wat="quit button red under the pointer")
            s.screenshot("popup-voor-afsluiten", p.wid)
            s.klik(*p.afsluitknop())
            self.assertEqual(s.wacht_op_einde(15), 0, s.stderr_tekst())
            self.assertEqual(s.stderr_tekst(), "")

    @unittest.skipUnless(os.path.exists(FAKETIME_LIB), "faketime is not installed")
    def test_afsluiten_terwijl_ophalen_wacht(self):
        # The program's clock stands 20 seconds before midnight, so the reminder thread's
        # second pass, 30 seconds after the first, finds a new date and fetches the new day's
        # schedule from a service that by then never answers.
        env = {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_DONT_FAKE_MONOTONIC": "1", "FAKETIME_NO_CACHE": "1"}
        with Sessie("popup-afsluiten-ophalen", scherm=(800, 600), env=env, start=False) as s:
            # Reckoned just before the start: setting up the X server and the stand-in takes a while.
            nu = datetime.datetime.now()
            middernacht = datetime.datetime.combine(nu.date() + datetime.timedelta(days=1), datetime.time())
            s._extra_env["FAKETIME"] = f"+{int((middernacht - nu).total_seconds()) - 20}"
            s.start_programma()
            s.overlay()
            wacht_tot(lambda: len([v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"]) == 1,
                      wat="the start-up fetch")
            s.regels({"salaat": {"hang": True}})
            self.klik_overlay(s)
            p = Paneel(s)
            wacht_tot(lambda: [v for v in s.verzoeken()
                               if v["path"] == "/api/v1/salaat" and "date=" in v["query"]],
                      timeout=60, wat="the reminder thread's fetch at the new date")
            s.klik(*p.afsluitknop())
            # The service's time-out is 10 seconds: the program ends while the fetch still waits.
            self.assertEqual(s.wacht_op_einde(8), 0, s.stderr_tekst())


if __name__ == "__main__":
    unittest.main(verbosity=2)
