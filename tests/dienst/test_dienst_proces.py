"""tervalo-dienst as a process: the folder check, the command line, TLS 1.2 and up only,
SIGHUP, SIGTERM, running out of file descriptors, the access log without the query, and
/metrics read with the Prometheus client's own parser."""

import json
import os
import resource
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dienst_hulp import Dienst, maak_certificaten, schrijf_moskee  # noqa: E402

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")


def haal(basis, pad, context=None):
    try:
        with urllib.request.urlopen(basis + pad, timeout=10, context=context) as r:
            return r.status, r.headers, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, e.headers, json.loads(e.read())


def wacht_tot(fn, timeout=10):
    eind = time.monotonic() + timeout
    while time.monotonic() < eind:
        v = fn()
        if v:
            return v
        time.sleep(0.05)
    return fn()


class DienstProces(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="tervalo-dienst-test-")
        self.map = os.path.join(self.tmp.name, "moskeeen")
        os.makedirs(self.map)
        schrijf_moskee(self.map, "al-noor", "Moskee Al-Noor", "Tilburg")

    def tearDown(self):
        self.tmp.cleanup()

    def test_folder_check(self):
        r = subprocess.run([BIN, "--moskeeen", self.map, "--controleer"], capture_output=True,
                           text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("al-noor", r.stdout)
        with open(os.path.join(self.map, "al-noor", "rooster.csv"), "a", encoding="utf-8") as f:
            f.write("2027-01-01,06:00,kapot,12:00,14:00,16:00,18:00\n")
        r = subprocess.run([BIN, "--moskeeen", self.map, "--controleer"], capture_output=True,
                           text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout, r"al-noor/rooster\.csv:33: \S")

    def test_command_line_errors(self):
        for args in (["--listen", "127.0.0.1"], ["--listen", "x:80"], ["--listen", "127.0.0.1:70000"],
                     ["--cert", "a.pem"],
                     ["--onbekend"], ["--controleer"], ["--draden", "0"]):
            r = subprocess.run([BIN, *args], capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 2, args)
            self.assertIn("Gebruik:", r.stderr)
        r = subprocess.run([BIN, "--cert", "/nergens.pem", "--key", "/nergens.key", "--listen",
                            "127.0.0.1:0"], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn("/nergens.pem", r.stderr)

    def test_tls_from_1_2_on(self):
        cert, key, ca = maak_certificaten(self.tmp.name)
        with Dienst(BIN, "--moskeeen", self.map, "--cert", cert, "--key", key) as d:
            self.assertTrue(d.basis.startswith("https://"))
            ctx = ssl.create_default_context(cafile=ca)
            status, headers, body = haal(d.basis, "/api/v1/masaajid/al-noor", ctx)
            self.assertEqual((status, body["data"]["jumua"]), (200, "13:30"))
            for versie in (ssl.TLSVersion.TLSv1, ssl.TLSVersion.TLSv1_1):
                oud = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
                oud.load_verify_locations(ca)
                oud.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
                oud.maximum_version = versie
                try:
                    oud.set_ciphers("ALL:@SECLEVEL=0")
                except ssl.SSLError:
                    pass
                with socket.create_connection(("127.0.0.1", d.poort), timeout=5) as s:
                    with self.assertRaises((ssl.SSLError, ConnectionResetError)):
                        oud.wrap_socket(s, server_hostname="127.0.0.1")
            # Plain HTTP on the TLS port is not served.
            with socket.create_connection(("127.0.0.1", d.poort), timeout=5) as s:
                s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
                s.settimeout(5)
                try:
                    self.assertNotIn(b"200 OK", s.recv(100))
                except (ConnectionResetError, socket.timeout):
                    pass

    def test_sighup_reads_the_folder_again_and_sigterm_stops_cleanly(self):
        with Dienst(BIN, "--moskeeen", self.map) as d:
            idle = socket.create_connection(("127.0.0.1", d.poort))
            schrijf_moskee(self.map, "fatih", "Fatih Moskee", "Amsterdam")
            d.signaal(signal.SIGHUP)
            self.assertTrue(wacht_tot(lambda: haal(d.basis, "/api/v1/masaajid/fatih")[0] == 200, 5))
            status, _, body = haal(d.basis, "/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913")
            self.assertEqual(status, 200)
            begin = time.monotonic()
            d.signaal(signal.SIGTERM)
            self.assertEqual(d.proc.wait(12), 0)
            self.assertLess(time.monotonic() - begin, 3)  # the idle connection holds nothing up
            idle.settimeout(2)
            self.assertEqual(idle.recv(10), b"")
            idle.close()
            log = d.stderr()
            self.assertIn("GET /api/v1/salaat 200", log)
            self.assertNotIn("51.5555", log)  # never the query: it says where someone lives
            self.assertNotIn("source=", log)

    def test_out_of_file_descriptors_it_keeps_accepting_once_some_are_free(self):
        def weinig():
            resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64))
        with Dienst(BIN, "--moskeeen", self.map, preexec_fn=weinig) as d:
            veel = []
            for _ in range(150):
                try:
                    veel.append(socket.create_connection(("127.0.0.1", d.poort), timeout=2))
                except OSError:
                    pass
            time.sleep(0.5)
            self.assertIsNone(d.proc.poll())
            for s in veel:
                s.close()
            status = wacht_tot(lambda: self._probeer(d.basis), 10)
            self.assertEqual(status, 200)
            self.assertIn("geen bestandsdescriptors meer vrij", d.stderr())

    @staticmethod
    def _probeer(basis):
        try:
            return haal(basis, "/healthz")[0]
        except OSError:
            return None

    def test_metrics_in_the_prometheus_format(self):
        from prometheus_client.parser import text_string_to_metric_families
        with Dienst(BIN, "--moskeeen", self.map, "--zonder-toegangslog") as d:
            for _ in range(3):
                haal(d.basis, "/api/v1/salaat?source=zarvo&lat=51.5&lng=5.1")
            haal(d.basis, "/api/v1/salaat?source=nee&lat=51.5&lng=5.1")
            haal(d.basis, "/api/v1/masaajid?q=noor")
            with urllib.request.urlopen(d.basis + "/metrics", timeout=10) as r:
                self.assertTrue(r.headers["Content-Type"].startswith("text/plain; version=0.0.4"))
                tekst = r.read().decode()
            families = {f.name: f for f in text_string_to_metric_families(tekst)}
            verzoeken = {(s.labels["endpoint"], s.labels["status"]): s.value
                         for s in families["tervalo_requests"].samples}
            self.assertEqual(verzoeken[("salaat", "200")], 3)
            self.assertEqual(verzoeken[("salaat", "400")], 1)
            self.assertEqual(verzoeken[("masaajid", "200")], 1)
            hist = families["tervalo_request_duration_seconds"]
            self.assertEqual(hist.type, "histogram")
            count = [s.value for s in hist.samples if s.name.endswith("_count")][0]
            inf = [s.value for s in hist.samples if s.labels.get("le") == "+Inf"][0]
            self.assertEqual((count, inf), (5, 5))
            self.assertEqual(families["tervalo_mosques_loaded"].samples[0].value, 1)
            self.assertGreaterEqual(families["tervalo_reloads"].samples[0].value, 1)
            self.assertEqual(families["tervalo_reloads_failed"].samples[0].value, 0)
            status, headers, body = haal(d.basis, "/healthz")
            self.assertEqual((status, body["data"]["mosques"]), (200, 1))
            self.assertRegex(body["data"]["last_good_reload"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
            self.assertEqual(body["data"]["folders_with_problems"], [])

    def test_feed_cache_holds_under_a_cycling_reminder(self):
        """Cycling ?herinnering= makes a mosque's feed once; another mosque's stays in the cache."""
        from prometheus_client.parser import text_string_to_metric_families
        schrijf_moskee(self.map, "fatih", "Fatih Moskee", "Amsterdam")

        def tellers():
            with urllib.request.urlopen(d.basis + "/metrics", timeout=10) as r:
                f = {m.name: m for m in text_string_to_metric_families(r.read().decode())}
            return (f["tervalo_feed_cache_builds"].samples[0].value, f["tervalo_feed_cache_hits"].samples[0].value,
                    {(s.labels["endpoint"], s.labels["status"]): s.value for s in f["tervalo_requests"].samples})

        with Dienst(BIN, "--moskeeen", self.map, "--zonder-toegangslog") as d:
            with urllib.request.urlopen(d.basis + "/moskee/fatih/gebedstijden.ics", timeout=10) as r:
                fatih = r.read()
                etag = r.headers["ETag"]
            for n in range(0, 1441, 11):
                with urllib.request.urlopen(d.basis + "/moskee/al-noor/gebedstijden.ics?herinnering=%d" % n,
                                            timeout=10) as r:
                    self.assertIn(b"TRIGGER:-PT%dM\r\n" % n, r.read())
            gemaakt, treffers, _ = tellers()
            self.assertEqual((gemaakt, treffers), (2, 1440 // 11))
            with urllib.request.urlopen(d.basis + "/moskee/fatih/gebedstijden.ics", timeout=10) as r:
                self.assertEqual(r.read(), fatih)
            try:
                urllib.request.urlopen(urllib.request.Request(d.basis + "/moskee/fatih/gebedstijden.ics",
                                                              headers={"If-None-Match": etag}), timeout=10)
                self.fail("expected 304")
            except urllib.error.HTTPError as e:
                self.assertEqual(e.code, 304)
            gemaakt, treffers, verzoeken = tellers()
            self.assertEqual((gemaakt, treffers), (2, 1440 // 11 + 2))
            self.assertEqual(verzoeken[("ics", "304")], 1)
            self.assertEqual(verzoeken[("ics", "200")], 1440 // 11 + 3)


if __name__ == "__main__":
    unittest.main(verbosity=2)
