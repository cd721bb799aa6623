"""A Wayland session: the environment asks Qt for Wayland, the program still uses X11 (XWayland),
where it can place its window, and without any X display it ends as it does elsewhere."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie, wacht_tot  # noqa: E402

# What the program sets for its own Qt and must not pass on.
EIGEN = ("QT_QPA_PLATFORM", "QT_ENABLE_HIGHDPI_SCALING")

# A notify-send that writes down the values of EIGEN it was started with (null: none).
_OMGEVING_SCRIPT = """#!{python}
import json, os
with open({log!r}, "a", encoding="utf-8") as f:
    f.write(json.dumps([os.environ.get(k) for k in {eigen!r}]) + "\\n")
"""

WAYLAND = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-0", "XDG_SESSION_TYPE": "wayland"}


class WaylandSessie(unittest.TestCase):

    def test_venster_op_x11_ondanks_wayland(self):
        for platform in ("wayland", "wayland;xcb"):
            with self.subTest(platform), Sessie("wayland", scherm=(800, 600),
                                                env=dict(WAYLAND, QT_QPA_PLATFORM=platform)) as s:
                wid = s.overlay()
                x, y, w, h = s.geometrie(wid)
                self.assertEqual((x, y), (800 - w - 10, 600 - h - 52))
                self.assertTrue(s.override_redirect(wid))
                self.assertTrue(s.loopt())

    def test_kinderen_krijgen_de_omgeving_van_de_gebruiker(self):
        """The program chooses X11 and unscaled geometry for itself alone: notify-send starts
        without QT_QPA_PLATFORM and QT_ENABLE_HIGHDPI_SCALING when the user had none, and with
        the user's own values otherwise."""
        nu = time.time()
        if time.localtime(nu + 180).tm_mday != time.localtime(nu).tm_mday:
            self.skipTest("too close to midnight for a prayer later today")
        dag = {"dhuhr": time.strftime("%H:%M", time.localtime(nu + 120))}
        regels = {"salaat": {"json": {"success": True, "data": [dag]}}}
        for gebruiker in ([None, None], ["wayland", "1"]):
            env = dict(WAYLAND, **dict(zip(EIGEN, gebruiker))) if gebruiker[0] else {}
            with self.subTest(str(gebruiker)), Sessie("kinderen", config={"notify_min": 30}, regels=regels,
                                                 env=env, start=False) as s:
                log = os.path.join(s.bin_dir, "omgeving.jsonl")
                with open(os.path.join(s.bin_dir, "notify-send"), "w") as f:
                    f.write(_OMGEVING_SCRIPT.format(python=sys.executable, log=log, eigen=EIGEN))
                s.start_programma()
                s.overlay()

                def gezien():
                    try:
                        with open(log, encoding="utf-8") as f:
                            return [json.loads(r) for r in f.read().splitlines() if r.strip()]
                    except FileNotFoundError:
                        return []
                self.assertTrue(wacht_tot(lambda: gezien(), 20), s.stderr_tekst())
                self.assertEqual(gezien()[0], gebruiker)

    def test_zonder_x_display_status_1(self):
        with Sessie("wayland-zonder-x", display=False, standin=False, env=WAYLAND) as s:
            try:
                status = s.wacht_op_einde(20)
            except subprocess.TimeoutExpired:
                self.fail("the program kept running without an X display")
            self.assertEqual(status, 1, s.stderr_tekst())
            self.assertIn("geen X-display beschikbaar", s.stderr_tekst())


if __name__ == "__main__":
    unittest.main(verbosity=2)
