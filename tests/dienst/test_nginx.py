"""The screen behind the nginx sample the project ships (data/nginx-tervalo-dienst.conf, with
loopback ports and throw-away paths filled in): a table changed on the replica's disk reaches
the screen's next poll through nginx, whose proxy cache must not answer it from an older copy.
Debian's nginx; the test is skipped (77) where it is not installed."""

import datetime
import os
import shutil
import ssl
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dienst_hulp import Dienst, maak_certificaten, nginx_config, start_nginx, stop_nginx  # noqa: E402

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")
NGINX = shutil.which("nginx") or ("/usr/sbin/nginx" if os.path.exists("/usr/sbin/nginx") else None)


def schrijf_tabel(map_, fajr):
    """A table of the days around today whose Fajr is `fajr` (HH:MM)."""
    os.makedirs(os.path.join(map_, "al-amal"), exist_ok=True)
    with open(os.path.join(map_, "al-amal", "moskee.json"), "w", encoding="utf-8") as f:
        f.write('{"name": "Moskee Al-Amal", "city": "Tilburg", "lat": 51.5555, "lng": 5.0913}\n')
    regels = ["date,fajr,sunrise,dhuhr,asr,maghrib,isha"]
    vandaag = datetime.date.today()
    for i in range(-3, 4):
        d = vandaag + datetime.timedelta(days=i)
        regels.append("%s,%s,08:20,12:30,14:10,16:30,18:20" % (d.isoformat(), fajr))
    pad = os.path.join(map_, "al-amal", "rooster.csv")
    with open(pad + ".tmp", "w", encoding="utf-8") as f:
        f.write("\n".join(regels) + "\n")
    os.replace(pad + ".tmp", pad)


def vraag(url, context=None, etag=None):
    kop = {"Cache-Control": "no-cache", "Pragma": "no-cache"}  # as the screen's fetch (no-store) sends
    if etag:
        kop["If-None-Match"] = etag
    try:
        with urllib.request.urlopen(urllib.request.Request(url, headers=kop), timeout=10, context=context) as r:
            return r.status, r.headers, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read().decode()


@unittest.skipUnless(NGINX, "needs nginx")
class SchermAchterNginx(unittest.TestCase):
    def test_a_changed_table_reaches_the_screen_through_the_proxy_cache(self):
        with tempfile.TemporaryDirectory(prefix="tervalo-nginx-") as tmp:
            map_ = os.path.join(tmp, "moskeeen")
            schrijf_tabel(map_, "06:11")
            cert, key, ca = maak_certificaten(tmp)
            with Dienst(BIN, "--moskeeen", map_, "--zonder-toegangslog") as d:
                import socket
                with socket.socket() as s:
                    s.bind(("127.0.0.1", 0))
                    poort = s.getsockname()[1]
                # The sample has two replicas; both are this one.
                conf = nginx_config(tmp, poort, [d.poort, d.poort], cert, key)
                nginx = start_nginx(tmp, conf, poort)
                try:
                    ctx = ssl.create_default_context(cafile=ca)
                    scherm = "https://127.0.0.1:%d/moskee/al-amal/scherm" % poort
                    # The screen's first load and some polls: enough for nginx to keep a copy if it may.
                    for _ in range(3):
                        status, headers, html = vraag(scherm, ctx)
                        self.assertEqual(status, 200)
                    self.assertIn("<td>06:11</td>", html)
                    etag = headers["ETag"]
                    self.assertTrue(etag)
                    status, _, _ = vraag(scherm, ctx, etag)
                    self.assertEqual(status, 304)  # unchanged: the poll stays cheap

                    schrijf_tabel(map_, "06:42")
                    eind = time.monotonic() + 15
                    while time.monotonic() < eind and "<td>06:42</td>" not in vraag(d.basis + "/moskee/al-amal/scherm")[2]:
                        time.sleep(0.2)
                    self.assertIn("<td>06:42</td>", vraag(d.basis + "/moskee/al-amal/scherm")[2], "the replica read the table")
                    # The screen's next poll, through nginx, gets the new table.
                    status, headers, html = vraag(scherm, ctx, etag)
                    self.assertEqual(status, 200, "nginx answered the poll from its cache (%s)" % headers.get("X-Cache"))
                    self.assertIn("<td>06:42</td>", html)
                    self.assertNotEqual(headers["ETag"], etag)
                finally:
                    stop_nginx(nginx)


if __name__ == "__main__":
    if not NGINX:
        print("nginx is not installed: skipped")
        sys.exit(77)
    unittest.main(verbosity=2)
