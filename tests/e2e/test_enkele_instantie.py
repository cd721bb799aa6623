"""One widget per display and program directory, on Xvfb against the stand-in: a second start
ends at once with status 0 and a Dutch line, having fetched, written and shown nothing; after
the first is killed (SIGKILL) a new start works; a copy in another directory runs beside it;
--times needs no lock."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import harness  # noqa: E402
from harness import OVERLAY_TITEL, Sessie, wacht_tot  # noqa: E402

DRAAIT_AL = "tervalo-widget: Tervalo draait al.\n"


def salaat_verzoeken(s):
    return [v for v in s.verzoeken() if v["path"] == "/api/v1/salaat"]


def zichtbare_overlays(s):
    return [w for w in s.zoek_vensters(OVERLAY_TITEL) if s.zichtbaar(w)]


class EenWidgetPerDisplayEnMap(unittest.TestCase):

    def test_tweede_start_stopt_en_na_sigkill_start_een_nieuwe(self):
        with Sessie("een-instantie") as s:
            s.overlay()
            autostart = os.path.join(s.home, ".config", "autostart", "tervalo-widget.desktop")
            wacht_tot(lambda: os.path.exists(autostart), wat="autostart entry")
            wacht_tot(lambda: salaat_verzoeken(s), wat="first fetch")
            # The lock is a file in the session's runtime directory.
            sloten = [n for n in os.listdir(s.runtime_dir) if n.startswith("tervalo-")]
            self.assertEqual(len(sloten), 1, os.listdir(s.runtime_dir))
            self.assertTrue(sloten[0].endswith(".lock"), sloten)

            # With autostart on every start writes the entry afresh: removed now, it shows
            # whether the second start got that far.
            os.remove(autostart)
            verzoeken = len(salaat_verzoeken(s))
            r = s.opdracht()
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", DRAAIT_AL))
            self.assertFalse(os.path.exists(autostart), "the second start wrote the autostart entry")
            self.assertIsNone(s.config_bytes())
            self.assertEqual(len(salaat_verzoeken(s)), verzoeken, "the second start fetched")
            self.assertEqual(len(s.zoek_vensters(OVERLAY_TITEL)), 1)
            self.assertTrue(s.loopt())

            # --times is no instance: it runs beside the widget.
            r = s.opdracht("--times", "2026-06-21")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual([k for k in json.loads(r.stdout)][:1], ["fajr"], r.stdout)

            # Killed outright, the first leaves nothing that stops the next start.
            os.kill(s.proc.pid, signal.SIGKILL)
            s.proc.wait(10)
            s.geen_venster(OVERLAY_TITEL)
            s.proc = None
            s._out.close()  # the harness opens its output files anew for the next start
            s._err.close()
            s.start_programma()
            s.overlay()
            wacht_tot(lambda: os.path.exists(autostart), wat="autostart entry of the new start")
            self.assertEqual(len(zichtbare_overlays(s)), 1)
            r = s.opdracht()
            self.assertEqual((r.returncode, r.stderr), (0, DRAAIT_AL))
            self.assertTrue(s.loopt())

    def test_kopie_in_een_andere_map_draait_ernaast(self):
        with Sessie("twee-mappen") as s:
            s.overlay()
            andere_map = tempfile.mkdtemp(prefix="tervalo-e2e-andere-map-")
            kopie = None
            fouten_pad = os.path.join(andere_map, "stderr")
            try:
                prog = harness.kopieer_programma(os.environ["TERVALO_BIN"], andere_map)
                # Same display, runtime directory and home: only the program directory differs.
                with open(fouten_pad, "wb") as fouten:
                    kopie = subprocess.Popen([prog], cwd=s.home, env=s._prog_env(),
                                             stdout=subprocess.DEVNULL, stderr=fouten,
                                             stdin=subprocess.DEVNULL, start_new_session=True)
                try:
                    wacht_tot(lambda: len(zichtbare_overlays(s)) == 2, timeout=20,
                              wat="the copy's floating window beside the first")
                except AssertionError as e:
                    with open(fouten_pad, errors="replace") as f:
                        raise AssertionError(f"{e}\ncopy's stderr:\n{f.read()}") from None
                self.assertIsNone(kopie.poll())
                self.assertTrue(s.loopt())
                sloten = [n for n in os.listdir(s.runtime_dir) if n.startswith("tervalo-")]
                self.assertEqual(len(sloten), 2, sloten)
            finally:
                if kopie is not None:
                    harness._stop(kopie)
                shutil.rmtree(andere_map, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
