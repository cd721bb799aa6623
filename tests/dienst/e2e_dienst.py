"""The real widget against the real service: tervalo-dienst over TLS on the port the test build
of the widget asks (its CA written where the widget looks for its extra CA), serving the example
mosques. Start-up gets today's times; on the settings tab "Mawaqit" is chosen, a mosque searched
and picked (its Friday time comes with it) and saved; the service answers every request with a 2xx
and the saved configuration holds the mosque and its Friday time. Prints the start-up times."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(os.path.dirname(HIER))
sys.path.insert(0, HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "e2e"))

from dienst_hulp import Dienst, maak_certificaten  # noqa: E402
from harness import Sessie, wacht_tot  # noqa: E402
from test_settings import Popup, open_instellingen  # noqa: E402

DIENST = os.environ["TERVALO_DIENST"]
MOSKEEEN = os.environ["TERVALO_VOORBEELDMOSKEEEN"]


def regels(dienst, pad):
    """Access-log lines of the service for this path: [(status, line)]."""
    uit = []
    for r in dienst.stderr().splitlines():
        deel = r.split()
        if len(deel) == 4 and deel[0] == "GET" and deel[1] == pad:
            uit.append((int(deel[2]), r))
    return uit


class WidgetTegenDienst(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tervalo-e2e-dienst-")
        cert, key, ca = maak_certificaten(self.tmp)
        doel = os.environ["TERVALO_EXTRA_CA"]
        os.makedirs(os.path.dirname(doel), exist_ok=True)
        shutil.copyfile(ca, doel + ".tmp")
        os.replace(doel + ".tmp", doel)
        self.dienst = Dienst(DIENST, "--moskeeen", MOSKEEEN, "--cert", cert, "--key", key,
                             stderr_pad=os.path.join(self.tmp, "dienst.log"))
        self.dienst.start(listen="127.0.0.1:" + os.environ["TERVALO_E2E_PORT"])

    def tearDown(self):
        self.assertEqual(self.dienst.stop(), 0)
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_startup_mosque_search_friday_time_and_save(self):
        with Sessie("dienst", scherm=(1024, 768), standin=False) as s:
            s.overlay(timeout=20)
            t_venster = time.monotonic() - s.start_tijd
            wacht_tot(lambda: regels(self.dienst, "/api/v1/salaat"), timeout=20, wat="start-up fetch")
            t_tijden = time.monotonic() - s.start_tijd
            self.assertEqual([st for st, _ in regels(self.dienst, "/api/v1/salaat")], [200])
            print("[ start-up ] floating window mapped after %.2f s; today's times answered by "
                  "tervalo-dienst within %.2f s of the start" % (t_venster, t_tijden))

            p = open_instellingen(s)
            radios = p.radio_rij(p.invoervelden()[2][3] + 4)
            s.klik(*radios[3])  # Mawaqit
            wacht_tot(lambda: s.geometrie(p.wid)[3] > p.h, wat="mosque panel shown")
            time.sleep(0.3)
            p = Popup(s)
            velden = p.invoervelden()
            self.assertEqual(len(velden), 4, velden)
            s.klik(*p.punt(velden[3]))
            s.typ("Voorbeeld")
            # A search overtaken by the next key is ended and may never reach the
            # service (the log holds no query to tell them apart): wait until the
            # searches have stopped coming, the whole text's being the last.
            wacht_tot(lambda: regels(self.dienst, "/api/v1/masaajid"), timeout=20, wat="a mosque search")
            gezien = -1
            for _ in range(30):
                time.sleep(0.7)
                n = len(regels(self.dienst, "/api/v1/masaajid"))
                if n == gezien:
                    break
                gezien = n
            lx0, ly0, lx1, ly1 = p.moskee_lijst()
            rijhoogte = (ly1 - ly0) // 4
            time.sleep(1.0)
            s.klik(p.x + lx0 + 30, p.y + ly0 + rijhoogte // 2)  # the first: Ulu Voorbeeld Camii
            wacht_tot(lambda: regels(self.dienst, "/api/v1/masaajid/voorbeeld-ulu-camii"),
                      timeout=20, wat="details of the chosen mosque")
            time.sleep(0.5)
            s.screenshot("dienst-moskee-gekozen", p.wid)

            voor = len(regels(self.dienst, "/api/v1/salaat"))
            s.klik(*p.opslaan_knop())

            def opgeslagen():
                b = s.config_bytes()
                return b and json.loads(b).get("moskee") == "voorbeeld-ulu-camii" and json.loads(b)

            cfg = wacht_tot(opgeslagen, timeout=15, wat="config.json with the mosque")
            self.assertEqual(cfg["methode"], "mawaqit")
            self.assertEqual(cfg["jummah"], "13:15")  # the mosque's own Friday time
            wacht_tot(lambda: len(regels(self.dienst, "/api/v1/salaat")) > voor, timeout=15,
                      wat="the mosque's times fetched after the save")
            time.sleep(0.5)
            s.screenshot("dienst-na-opslaan", s.popup())
            alle = [r for r in self.dienst.stderr().splitlines() if r.startswith("GET ")]
            fout = [r for r in alle if not r.split()[2].startswith("2")]
            self.assertEqual(fout, [], "every request of the widget answered with a 2xx")
            self.assertTrue(all("?" not in r for r in alle))


if __name__ == "__main__":
    unittest.main(verbosity=2)
