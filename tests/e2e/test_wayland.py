"""A Wayland session: the environment asks Qt for Wayland, the program still uses X11 (XWayland),
where it can place its window, and without any X display it ends as it does elsewhere."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Sessie  # noqa: E402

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
