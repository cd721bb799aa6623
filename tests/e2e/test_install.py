"""Installing for one user, as `make install` does (scripts/install.sh on the already built tree), into a
temporary prefix whose path holds a space, with a temporary home: the program started through its link in
bin/ on Xvfb keeps its settings and names itself in the autostart entry at its real place in lib/tervalo;
the menu entry passes desktop-file-validate; the icon is SVG that draws in the palette at 16 and 48 px;
installing again keeps config.json; uninstalling leaves nothing but config.json, and with PURGE=1 nothing.
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, artifacts_dir, config_tekst, wacht_tot  # noqa: E402
from test_settings import C_BG, C_GOUD, open_instellingen  # noqa: E402

BRON = os.environ.get("TERVALO_SOURCE_DIR") or os.path.dirname(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The program is built at the top of its build tree, where the install rules are.
BOUW = os.path.dirname(os.path.abspath(os.environ.get("TERVALO_BIN", "")))

PROGRAMMA = "lib/tervalo/tervalo-widget"
COMMANDO = "bin/tervalo-widget"
MENU = "share/applications/tervalo-widget.desktop"
ICOON = "share/icons/hicolor/scalable/apps/tervalo.svg"


def draai(args, home, **extra):
    env = dict(os.environ, HOME=home, **extra)
    r = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    return r.returncode, r.stdout.decode("utf-8", errors="replace")


def bestanden(boom):
    """Every file and link under boom (not directories), relative to it."""
    uit = []
    for map_, _, namen in os.walk(boom):
        uit += [os.path.relpath(os.path.join(map_, n), boom) for n in namen]
    for map_, mappen, _ in os.walk(boom):
        uit += [os.path.relpath(os.path.join(map_, m), boom) for m in mappen
                if os.path.islink(os.path.join(map_, m))]
    return sorted(uit)


def desktop_waarden(pad):
    """Key -> value of the [Desktop Entry] group."""
    uit, groep = {}, None
    with open(pad, encoding="utf-8") as f:
        for regel in f.read().splitlines():
            if regel.startswith("["):
                groep = regel
            elif groep == "[Desktop Entry]" and "=" in regel and not regel.startswith("#"):
                k, _, v = regel.partition("=")
                uit[k.strip()] = v.strip()
    return uit


def exec_argumenten(waarde):
    """The arguments of an Exec= value: string escapes undone, then the quoting rules."""
    tekst, i = "", 0
    while i < len(waarde):
        c = waarde[i]
        if c == "\\" and i + 1 < len(waarde):
            i += 1
            c = {"s": " ", "n": "\n", "t": "\t", "r": "\r"}.get(waarde[i], waarde[i])
        tekst += c
        i += 1
    args, huidig, in_quotes, bezig, i = [], "", False, False, 0
    while i < len(tekst):
        c = tekst[i]
        if in_quotes:
            if c == "\\" and i + 1 < len(tekst):
                i += 1
                huidig += tekst[i]
            elif c == '"':
                in_quotes = False
            else:
                huidig += c
        elif c == '"':
            in_quotes = bezig = True
        elif c == " ":
            if bezig:
                args.append(huidig)
            huidig, bezig = "", False
        else:
            huidig += c
            bezig = True
        i += 1
    if bezig:
        args.append(huidig)
    return [a.replace("%%", "%") for a in args]


def rgb_van_svg(pad, maat):
    """The icon drawn at maat x maat pixels as rows of (r, g, b, a); the PNG is kept as an artifact."""
    png = os.path.join(artifacts_dir(), f"icoon-{maat}.png")
    subprocess.run(["rsvg-convert", "-w", str(maat), "-h", str(maat), "-o", png, pad], check=True, timeout=60)
    ruw = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout
    assert len(ruw) == maat * maat * 4
    return [[tuple(ruw[(r * maat + c) * 4:(r * maat + c) * 4 + 4]) for c in range(maat)] for r in range(maat)]


def lijkt(p, kleur, marge=12):
    return p[3] > 240 and all(abs(a - b) <= marge for a, b in zip(p[:3], kleur))


class Installatie(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tervalo-e2e-installatie-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.prefix = os.path.join(self.tmp, "mijn prefix")
        self.programma_map = os.path.join(self.prefix, "lib", "tervalo")
        self.config = os.path.join(self.programma_map, "config.json")

    def installeer(self, home):
        status, uit = draai(["bash", os.path.join(BRON, "scripts", "install.sh"), BOUW, self.prefix], home)
        self.assertEqual(status, 0, uit)

    def verwijder(self, home, **extra):
        status, uit = draai(["bash", os.path.join(BRON, "scripts", "uninstall.sh"), self.prefix], home, **extra)
        self.assertEqual(status, 0, uit)
        return uit

    def controleer_menu_en_icoon(self):
        menu = os.path.join(self.prefix, MENU)
        r = subprocess.run(["desktop-file-validate", menu], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=60)
        melding = r.stdout.decode("utf-8", errors="replace")
        self.assertEqual(r.returncode, 0, melding)
        self.assertNotIn("error", melding)
        self.assertNotIn("warning", melding)
        w = desktop_waarden(menu)
        self.assertEqual(w["Name"], "Tervalo")
        self.assertEqual(w["Categories"], "Utility;")
        self.assertEqual(w["Icon"], "tervalo")
        self.assertEqual(w["Type"], "Application")
        self.assertTrue(w.get("Comment"))
        # Exec= is the installed command by its absolute path, quoted for the space in the prefix
        self.assertTrue(w["Exec"].startswith('"'), w["Exec"])
        self.assertEqual(exec_argumenten(w["Exec"]), [os.path.join(self.prefix, COMMANDO)])

        icoon = os.path.join(self.prefix, ICOON)
        wortel = ET.parse(icoon).getroot()
        self.assertEqual(wortel.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertEqual(wortel.get("viewBox"), "0 0 48 48")
        goud, groen = C_GOUD, C_BG
        for maat in (16, 48):
            beeld = rgb_van_svg(icoon, maat)
            punten = [p for rij in beeld for p in rij]
            n_goud = sum(lijkt(p, goud) for p in punten)
            n_groen = sum(lijkt(p, groen) for p in punten)
            # a gold figure of some weight on a mostly dark-green ground, corners open
            self.assertGreater(n_goud, maat * maat // 10, f"{maat} px: {n_goud} gold pixels")
            self.assertGreater(n_groen, maat * maat // 3, f"{maat} px: {n_groen} dark-green pixels")
            self.assertEqual(beeld[0][0][3], 0, f"{maat} px: corner not transparent")
            midden = beeld[maat // 2][maat // 2]
            self.assertTrue(lijkt(midden, groen), f"{maat} px: the crescent's hollow at the centre: {midden}")
            links = beeld[maat // 2][maat * 10 // 48]
            self.assertTrue(lijkt(links, goud), f"{maat} px: the crescent's body at the left: {links}")

    def test_installeren_starten_opslaan_verwijderen(self):
        with Sessie("installatie", scherm=(1024, 768), standin=False, start=False) as s:
            self.installeer(s.home)
            programma = os.path.join(self.prefix, PROGRAMMA)
            commando = os.path.join(self.prefix, COMMANDO)
            self.assertTrue(stat.S_ISREG(os.lstat(programma).st_mode))
            self.assertTrue(os.access(programma, os.X_OK))
            self.assertTrue(os.path.islink(commando))
            self.assertEqual(os.path.realpath(commando), os.path.realpath(programma))
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "lib", "tervalo", "tervalo-haal")))
            self.controleer_menu_en_icoon()

            # Started through the link in bin/, as the menu entry does.
            s.prog = commando
            s.config_pad = self.config
            s.start_programma()
            s.overlay()
            s.screenshot("installatie-gestart")

            # The autostart entry names the program at its real place, not the link.
            autostart = os.path.join(s.home, ".config", "autostart", "tervalo-widget.desktop")
            wacht_tot(lambda: os.path.exists(autostart), wat="autostart entry")
            self.assertEqual(exec_argumenten(desktop_waarden(autostart)["Exec"]), [os.path.realpath(programma)])

            # A save writes config.json into the program directory (no times can be fetched here:
            # check the file, not the status line).
            self.assertIsNone(s.config_bytes())
            p = open_instellingen(s)
            s.klik(*p.opslaan_knop())
            wacht_tot(lambda: s.config_bytes() == config_tekst(), timeout=30, wat="config.json after the save")
            self.assertFalse(os.path.exists(os.path.join(s.prog_dir, "config.json")))
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "bin", "config.json")))
            s.afsluiten()

            # Installing again over the installed copy keeps its settings.
            bewaard = config_tekst({"stad": "Breda", "lat": 51.5719, "lng": 4.7683})
            with open(self.config, "wb") as f:
                f.write(bewaard)
            self.installeer(s.home)
            self.assertEqual(s.config_bytes(), bewaard)
            self.assertEqual(bestanden(self.prefix), sorted(
                [PROGRAMMA, COMMANDO, MENU, ICOON, "lib/tervalo/install_manifest.txt", "lib/tervalo/config.json"]))

            # Uninstalling leaves the settings alone, and nothing else; the autostart entry goes.
            self.verwijder(s.home)
            self.assertEqual(bestanden(self.prefix), ["lib/tervalo/config.json"])
            self.assertEqual(s.config_bytes(), bewaard)
            self.assertFalse(os.path.exists(autostart))
            self.assertTrue(os.path.isdir(os.path.join(s.home, ".config", "autostart")))

            # Once more with PURGE=1: nothing is left, not even the program directory. An autostart
            # entry of another copy of the program is not this install's to remove.
            self.installeer(s.home)
            ander = "[Desktop Entry]\nType=Application\nName=Tervalo Widget\nExec=/elders/tervalo-widget\n"
            with open(autostart, "w", encoding="utf-8") as f:
                f.write(ander)
            self.verwijder(s.home, PURGE="1")
            self.assertEqual(bestanden(self.prefix), [])
            self.assertFalse(os.path.exists(self.programma_map))
            with open(autostart, encoding="utf-8") as f:
                self.assertEqual(f.read(), ander)


if __name__ == "__main__":
    unittest.main()
