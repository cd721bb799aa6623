"""The settings tab on a real X server (Xvfb) against the stand-in service, used as a person would:
look up a city typed with the keyboard and save it; choose "Mawaqit", type part of a mosque's name,
pick a mosque and save; the configuration file, the requests the service saw, and the refreshed
floating window and times tab are checked. Screenshots of the tab under each method are kept."""

import os
import sys
import time
import unittest
from urllib.parse import parse_qsl

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, config_tekst, wacht_tot  # noqa: E402

C_BG = (0x0D, 0x16, 0x11)
C_BG2 = (0x12, 0x1F, 0x17)
C_GOUD = (0xD4, 0xAF, 0x37)
C_RAND = (0x2A, 0x3E, 0x2A)
C_INVOER = (0x1A, 0x2A, 0x1A)
C_OPSLAAN_ACTIEF = (0xC0, 0x9A, 0x20)
C_PANEEL = (0x0F, 0x1C, 0x14)

# A whole day of times, the last one a minute before midnight, so that some prayer is always
# still to come and the floating window counts down to it once the schedule is in.
DAG = {"fajr": "00:00", "sunrise": "00:01", "dhuhr": "12:00", "asr": "15:00", "maghrib": "17:00",
       "isha": "23:59"}


def runs(rij, kleur, minimum):
    """[start, end) column ranges of at least `minimum` pixels of `kleur` in one row."""
    uit, start = [], None
    for c, p in enumerate(rij + [None]):
        if p == kleur:
            if start is None:
                start = c
        elif start is not None:
            if c - start >= minimum:
                uit.append((start, c))
            start = None
    return uit


class Popup:
    """The open popup as it stands on the screen: its geometry and pixels, and where things are."""

    def __init__(self, s):
        self.s = s
        self.wid = s.popup()
        self.x, self.y, self.w, self.h = s.geometrie(self.wid)
        self.pix = s.pixels(self.x, self.y, self.w, self.h)

    def tab_label(self, index):
        """Screen point inside tab label 0, 1 or 2: the tab bar is the C_BG band under the header
        that ends where the content ground begins at the right edge; labels follow the selected
        one's C_BG2 ground or each other."""
        rand = self.w - 3
        boven = next(r for r in range(self.h) if self.pix[r][2] == C_BG2)
        onder = next(r for r in range(boven, self.h) if self.pix[r][rand] == C_BG2)
        rij = self.pix[boven + 1]  # the labels' top padding: ground only
        grenzen = [1]
        c = 1
        while c < self.w - 1 and len(grenzen) < 4:
            while c < self.w - 1 and rij[c] == rij[grenzen[-1]]:
                c += 1
            grenzen.append(c)
        # Unselected labels share C_BG with the rest of the bar; guess their width from the text.
        if index == 0 or rij[1] != C_BG2:
            return self.x + grenzen[0] + 10, self.y + (boven + onder) // 2
        return self.x + grenzen[1] + 20 + 90 * (index - 1), self.y + (boven + onder) // 2

    def invoervelden(self):
        """Entries top to bottom as (x0, y0, x1, y1) in popup pixels: a C_RAND ring row with the
        C_INVOER ground right under it (top) or right above it (bottom), paired by column."""
        open_, velden = {}, []
        for r in range(1, self.h - 1):
            for a, b in runs(self.pix[r], C_RAND, 30):
                if self.pix[r + 1][a + 1] == C_INVOER and self.pix[r + 1][b - 2] == C_INVOER:
                    open_[a] = (r, b)
                elif self.pix[r - 1][a + 1] == C_INVOER and a in open_:
                    boven, b0 = open_.pop(a)
                    velden.append((a + 1, boven + 1, b0 - 1, r - 1))
        return sorted(velden, key=lambda v: (v[1], v[0]))

    def radio_rij(self, onder_y):
        """Centres of the five method indicators: the first row below onder_y with five short
        C_INVOER runs (the indicators' fill or ring)."""
        for r in range(onder_y, self.h):
            korte = [(a, b) for a, b in runs(self.pix[r], C_INVOER, 6) if b - a <= 20]
            if len(korte) == 5:
                return [(self.x + (a + b) // 2, self.y + r + 5) for a, b in korte]
        raise AssertionError("row of method choices not found")

    def opslaan_knop(self):
        """Centre of the save button: the lowest band of long C_GOUD runs (C_OPSLAAN_ACTIEF while
        the pointer is over it)."""
        rijen = [(r, runs(rij, C_GOUD, 60) or runs(rij, C_OPSLAAN_ACTIEF, 60)) for r, rij in enumerate(self.pix)]
        rijen = [(r, rs[0]) for r, rs in rijen if rs]
        assert rijen, "save button not found"
        onder = rijen[-1][0]
        band = [(r, rs) for r, rs in rijen if onder - r < 40]
        a, b = band[-1][1]
        return self.x + (a + b) // 2, self.y + (band[0][0] + onder) // 2

    def moskee_lijst(self):
        """(x0, y0, x1, y1) of the mosque list: the C_INVOER area inside the mosque panel's ground."""
        boven = onder = None
        x0 = x1 = None
        for r, rij in enumerate(self.pix):
            for a, b in runs(rij, C_INVOER, 60):
                if a > 0 and rij[a - 1] == C_PANEEL:
                    if boven is None:
                        boven, x0, x1 = r, a, b
                    onder = r
        assert boven is not None, "mosque list not found"
        return x0, boven, x1, onder

    def punt(self, veld, dx=None):
        x0, y0, x1, y1 = veld
        return self.x + (x0 + 8 if dx is None else x1 + dx), self.y + (y0 + y1) // 2


def open_instellingen(s):
    """Opens the popup when needed and shows the settings tab; gives the placed popup."""
    if not s.zoek_vensters("tervalo-popup") or not any(s.zichtbaar(w) for w in s.zoek_vensters("tervalo-popup")):
        ox, oy, ow, oh = s.geometrie(s.overlay())
        s.klik(ox + ow // 2, oy + oh // 2)
    p = Popup(s)
    hoogte = p.h
    s.klik(*p.tab_label(1))
    wacht_tot(lambda: s.geometrie(p.wid)[3] != hoogte, wat="popup resized for the settings tab")
    time.sleep(0.3)
    return Popup(s)


def query(v):
    return dict(parse_qsl(v["query"], keep_blank_values=True))


class InstellingenOpX11(unittest.TestCase):

    def wacht_op_groei(self, s, p):
        wacht_tot(lambda: s.geometrie(p.wid)[3] > p.h, wat="popup grew for the method panel")
        time.sleep(0.2)
        return Popup(s)

    def typ_in(self, s, p, veld, tekst):
        s.klik(*p.punt(veld))
        s.toets("ctrl+a")
        s.typ(tekst)

    def test_stad_zoeken_en_moskee_kiezen(self):
        regels = {"salaat": {"status": 503, "json": {"success": False}}}  # start-up fetch fails
        with Sessie("instellingen", scherm=(1024, 768), regels=regels) as s:
            overlay = s.overlay()
            ox, oy, ow, oh = s.geometrie(overlay)
            overlay_voor = s.pixels(ox, oy, ow, oh)
            wacht_tot(lambda: any(v["path"] == "/api/v1/salaat" for v in s.verzoeken()), wat="start-up fetch")
            s.regels({"salaat": {"json": {"success": True, "data": [DAG]}}})

            s.klik(ox + ow // 2, oy + oh // 2)
            s.popup()
            time.sleep(0.3)
            tijden_voor = Popup(s)  # the times tab without a schedule
            p = open_instellingen(s)
            s.screenshot("instellingen-zarvo", p.wid)
            velden = p.invoervelden()
            self.assertEqual(len(velden), 3, velden)  # city, latitude, longitude
            stad, lat, lng = velden

            # City lookup: typed with the keyboard, the button beside the entry. The service takes
            # its time; the status line shows the wait before the interface stands still.
            s.regels({"salaat": {"json": {"success": True, "data": [DAG]}}, "search": {"delay": 3}})
            self.typ_in(s, p, stad, "Breda")

            def status_band():
                return s.pixels(p.x + 14, p.y + lng[3] + 4, 280, 12)

            leeg = status_band()
            self.assertTrue(all(px == C_BG2 for r in leeg for px in r), "status line not empty at first")
            s.klik(*p.punt(stad, dx=20))
            bezig = wacht_tot(lambda: (b := status_band()) != leeg and b, timeout=2.5,
                              wat="the wait message drawn before the answer")
            s.screenshot("instellingen-stad-zoeken", p.wid)
            wacht_tot(lambda: status_band() not in (leeg, bezig), timeout=15, wat="the lookup's result")
            s.regels({"salaat": {"json": {"success": True, "data": [DAG]}}})
            zoek = [v for v in s.verzoeken() if v["path"] == "/search"]
            self.assertEqual(len(zoek), 1)
            self.assertEqual(query(zoek[0])["q"], "Breda")
            self.assertIsNone(s.config_bytes(), "the lookup wrote the configuration")

            voor_tijden = len([v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"])
            s.klik(*p.opslaan_knop())
            verwacht = config_tekst({"stad": "Breda", "lat": 51.5719, "lng": 4.7683})
            wacht_tot(lambda: s.config_bytes() == verwacht, wat="config.json after the first save")
            tijden = wacht_tot(lambda: [v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"][voor_tijden:],
                               wat="fetch after the save")
            self.assertEqual(query(tijden[0]), {"source": "zarvo", "lat": "51.5719", "lng": "4.7683"})
            self.assertEqual(tijden[0]["query"], "source=zarvo&lat=51.5719&lng=4.7683")

            # The save refreshed the floating window (idle before, a countdown now) and shows the
            # rebuilt times tab.
            wacht_tot(lambda: s.pixels(ox, oy, ow, oh) != overlay_voor, wat="floating window refreshed")
            wacht_tot(lambda: Popup(s).pix != tijden_voor.pix, wat="times tab rebuilt")
            time.sleep(0.3)
            na = Popup(s)
            self.assertEqual(na.invoervelden(), [], "not back on the times tab")
            self.assertNotEqual(na.pix, tijden_voor.pix)
            s.screenshot("instellingen-na-opslaan-tijden", na.wid)

            # Mawaqit: the search panel appears under the choices; a typed name searches, a click
            # on a row chooses the mosque and fetches its Jumu'ah time.
            p = open_instellingen(s)
            radios = p.radio_rij(p.invoervelden()[2][3] + 4)
            s.klik(*radios[3])
            p = self.wacht_op_groei(s, p)
            velden = p.invoervelden()
            self.assertEqual(len(velden), 4, velden)
            self.typ_in(s, p, velden[3], "Til")
            # A search at every key release; one overtaken by the next key is ended, so it may
            # never reach the service. The last one does, and nothing but the typed prefixes goes.
            def zoektermen():
                return [query(v).get("q") for v in s.verzoeken() if v["path"] == "/api/v1/masaajid"]
            wacht_tot(lambda: "Til" in zoektermen(), wat="the search of the whole text")
            self.assertLessEqual(set(zoektermen()), {"T", "Ti", "Til"})
            lx0, ly0, lx1, ly1 = p.moskee_lijst()
            rijhoogte = (ly1 - ly0) // 4

            def tweede_rij_heeft_tekst():
                rij = s.pixels(p.x + lx0, p.y + ly0 + rijhoogte + 2, lx1 - lx0 - 14, rijhoogte - 4)
                return any(px != C_INVOER for r in rij for px in r)

            wacht_tot(tweede_rij_heeft_tekst, wat="two mosques listed")
            s.klik(p.x + lx0 + 30, p.y + ly0 + rijhoogte // 2)
            wacht_tot(lambda: any(v["path"] == "/api/v1/masaajid/al-fadjr-tilburg" for v in s.verzoeken()),
                      wat="details of the chosen mosque")
            time.sleep(0.5)
            s.screenshot("instellingen-mawaqit", p.wid)

            voor_tijden = len([v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"])
            s.klik(*p.opslaan_knop())
            verwacht = config_tekst({"stad": "Breda", "lat": 51.5719, "lng": 4.7683, "methode": "mawaqit",
                                     "moskee": "al-fadjr-tilburg", "moskee_naam": "Moskee Al-Fadjr",
                                     "jummah": "13:30"})
            wacht_tot(lambda: s.config_bytes() == verwacht, wat="config.json after the mosque save")
            tijden = wacht_tot(lambda: [v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"][voor_tijden:],
                               wat="fetch after the second save")
            self.assertEqual(tijden[0]["query"],
                             "source=mawaqit&lat=51.5719&lng=4.7683&mosque=al-fadjr-tilburg")

            # Custom: the angles panel takes the mosque panel's place. Not saved.
            p = open_instellingen(s)
            radios = p.radio_rij(p.invoervelden()[2][3] + 4)
            hoogte_mawaqit = p.h
            s.klik(*radios[4])
            wacht_tot(lambda: s.geometrie(p.wid)[3] != hoogte_mawaqit, wat="angles panel shown")
            time.sleep(0.2)
            p = Popup(s)
            self.assertEqual(len(p.invoervelden()), 5)  # city, latitude, longitude, Fajr, Isha
            s.screenshot("instellingen-custom", p.wid)
            # The popup stands above the floating window: its top moved with its height.
            radios = p.radio_rij(p.invoervelden()[2][3] + 4)
            s.klik(*radios[0])
            wacht_tot(lambda: s.geometrie(p.wid)[3] < p.h, wat="panels hidden under Zarvo")
            time.sleep(0.2)
            p = Popup(s)
            self.assertEqual(len(p.invoervelden()), 3)
            s.screenshot("instellingen-zarvo-terug", p.wid)
            self.assertEqual(s.config_bytes(), verwacht)
            self.assertTrue(s.loopt())

    def test_decimale_komma_verandert_niets(self):
        oud = config_tekst({"stad": "Tilburg"})
        with Sessie("instellingen-komma", scherm=(1024, 768), config={"stad": "Tilburg"}) as s:
            s.overlay()
            wacht_tot(lambda: any(v["path"] == "/api/v1/salaat" for v in s.verzoeken()), wat="start-up fetch")
            p = open_instellingen(s)
            stad, lat, lng = p.invoervelden()
            self.typ_in(s, p, stad, "Zoetermeer")
            self.typ_in(s, p, lat, "52,06")
            # The entry with the keyboard focus has the gold ring; the others keep C_RAND.
            wacht_tot(lambda: s.pixels(p.x + lat[0] + 5, p.y + lat[1] - 1, 1, 1)[0][0] == C_GOUD,
                      wat="gold focus ring")
            self.assertEqual(s.pixels(p.x + stad[0] + 5, p.y + stad[1] - 1, 1, 1)[0][0], C_RAND)
            voor = len(s.verzoeken())
            s.klik(*p.opslaan_knop())
            # The message takes two lines; the popup grows so the save button stays in view.
            wacht_tot(lambda: s.geometrie(p.wid)[3] > p.h, wat="popup grew for the message")
            time.sleep(0.5)
            self.assertEqual(s.config_bytes(), oud)
            self.assertEqual(len(s.verzoeken()), voor)
            # Still on the settings tab, the save button whole above the footer.
            na = Popup(s)
            s.screenshot("instellingen-komma", p.wid)
            self.assertEqual(len(na.invoervelden()), 3)
            knop_y = na.opslaan_knop()[1] - na.y
            self.assertTrue(all(na.pix[r][20] in (C_GOUD, C_OPSLAAN_ACTIEF) for r in (knop_y - 5, knop_y + 5)))
            s.screenshot("instellingen-komma", p.wid)
            self.assertTrue(s.loopt())


if __name__ == "__main__":
    unittest.main()
