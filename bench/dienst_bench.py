#!/usr/bin/env python3
"""tervalo-dienst side by side with the Node.js peer (bench/peer_dienst.js: adhan + tz-lookup),
loaded alternately with wrk on loopback: 64 keep-alive connections, 20 s per run, places spread
over the world, the four computed sources, dates spread over the year (bench/dienst_wrk.lua).
Beside them the yardstick: nginx serving one fixed /api/v1/salaat answer (the service's own)
from a file, loaded the same way in the same run: the limit of HTTP on this machine.
Reports requests per second, p50/p99 latency, peak RSS and the ratios; then a mosque search over
500 mosques (p99 at the server, from its own latency histogram) and reloading those 500 while
requests keep being answered; then the members' side at one replica beside the API: the mosque
page, the screen page and the year's calendar feed of a mosque with a year's table.

    python3 bench/dienst_bench.py --dienst build/bench/tervalo-dienst [--seconden 20] [--rondes 1]
    python3 bench/dienst_bench.py --dienst build/bench/tervalo-dienst --alleen-paginas

The peer's packages are installed with npm into a folder of their own (--peer-map, default
build/bench/peer) the first time."""

import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))
from dienst_hulp import Dienst, schrijf_moskee  # noqa: E402

LUA = os.path.join(HIER, "dienst_wrk.lua")
PEER = os.path.join(HIER, "peer_dienst.js")


def vrije_poort():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def piek_rss_mib(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for regel in f:
            if regel.startswith("VmHWM:"):
                return int(regel.split()[1]) / 1024.0
    return float("nan")


def wrk(basis, seconden, verbindingen=64, draden=2, script=LUA, pad="/", args=()):
    r = subprocess.run(["wrk", "-t%d" % draden, "-c%d" % verbindingen, "-d%ds" % seconden,
                        "--timeout", "5s", "-s", script, basis + pad, "--", *args],
                       capture_output=True, text=True, check=True)
    m = re.search(r"^WRK (\{.*\})$", r.stdout, re.M)
    if not m:
        raise RuntimeError("wrk gave no figures:\n" + r.stdout + r.stderr)
    w = json.loads(m.group(1))
    w["rps"] = w["requests"] / (w["duration_us"] / 1e6)
    w["fouten"] = w["non2xx"] + w["connect"] + w["read"] + w["write"] + w["timeout"]
    return w


def wacht_op_poort(poort, proc, timeout=30):
    eind = time.monotonic() + timeout
    while time.monotonic() < eind:
        if proc.poll() is not None:
            raise RuntimeError("process ended early")
        try:
            socket.create_connection(("127.0.0.1", poort), timeout=1).close()
            return
        except OSError:
            time.sleep(0.1)
    raise RuntimeError("nothing listens on port %d" % poort)


class Peer:
    def __init__(self, peer_map):
        self.peer_map = os.path.abspath(peer_map)
        modules = os.path.join(self.peer_map, "node_modules")
        if not (os.path.isdir(os.path.join(modules, "adhan")) and
                os.path.isdir(os.path.join(modules, "tz-lookup"))):
            os.makedirs(self.peer_map, exist_ok=True)
            subprocess.run(["npm", "install", "--no-save", "--no-audit", "--no-fund",
                            "adhan@4", "tz-lookup@6"], cwd=self.peer_map, check=True,
                           stdout=subprocess.DEVNULL)
        self.poort = vrije_poort()
        env = dict(os.environ, NODE_PATH=modules)
        self.proc = subprocess.Popen(["node", PEER, str(self.poort)], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        wacht_op_poort(self.poort, self.proc)
        self.basis = "http://127.0.0.1:%d" % self.poort

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class NginxVast:
    """nginx serving the service's answer of one fixed /api/v1/salaat request from a file, for
    any query, with the service's Cache-Control; as many workers as the service has threads."""

    PAD = "/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913&date=2026-12-17"

    def __init__(self, tmp, dienst_basis):
        from dienst_hulp import start_nginx
        nginx = shutil.which("nginx") or "/usr/sbin/nginx"
        if not os.path.exists(nginx):
            raise RuntimeError("needs nginx")
        map_ = os.path.join(tmp, "nginx-vast")
        os.makedirs(map_)
        with urllib.request.urlopen(dienst_basis + self.PAD, timeout=10) as r:
            body = r.read()
            cache = r.headers["Cache-Control"]
        bestand = os.path.join(map_, "salaat.json")
        with open(bestand, "wb") as f:
            f.write(body)
        gebruiker = ""
        if os.geteuid() == 0:
            gebruiker = "user nobody nogroup;\n"
            os.chmod(tmp, 0o755)
            os.chmod(map_, 0o755)
            os.chmod(bestand, 0o644)
        self.poort = vrije_poort()
        conf = os.path.join(map_, "nginx.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write(gebruiker + "daemon off;\nworker_processes %d;\npid %s/nginx.pid;\nerror_log %s/error.log warn;\n"
                    "events { worker_connections 4096; }\n"
                    "http {\n  access_log off;\n  client_body_temp_path %s/body;\n  proxy_temp_path %s/proxy;\n"
                    "  fastcgi_temp_path %s/fcgi;\n  uwsgi_temp_path %s/uwsgi;\n  scgi_temp_path %s/scgi;\n"
                    "  keepalive_requests 1000000;\n  keepalive_timeout 60s;\n"
                    "  server {\n    listen 127.0.0.1:%d;\n"
                    "    location = /api/v1/salaat {\n      alias %s;\n"
                    "      default_type \"application/json; charset=utf-8\";\n"
                    "      add_header Cache-Control \"%s\";\n    }\n  }\n}\n"
                    % ((os.cpu_count() or 1,) + (map_,) * 7 + (self.poort, bestand, cache)))
        self.proc = start_nginx(map_, conf, self.poort)
        self.basis = "http://127.0.0.1:%d" % self.poort
        with urllib.request.urlopen(self.basis + self.PAD, timeout=10) as r:
            if r.read() != body:
                raise RuntimeError("nginx does not serve the fixed answer")

    def stop(self):
        from dienst_hulp import stop_nginx
        stop_nginx(self.proc)


def opwarmen(basis):
    """One request per place and source (the peer's caches, the service's pages)."""
    for pad in ("/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913",
                "/api/v1/salaat?source=custom&lat=-33.4489&lng=-70.6693&fajr_angle=16.5&isha_angle=15"):
        urllib.request.urlopen(basis + pad, timeout=10).read()


def snelheid(args, tmp):
    dienst = Dienst(args.dienst, stderr_pad=os.path.join(tmp, "dienst.log")).start()
    peer = Peer(args.peer_map)
    vast = NginxVast(tmp, dienst.basis)
    uitslag = {"tervalo-dienst": [], "peer (Node.js)": [], "nginx": []}
    try:
        opwarmen(dienst.basis)
        opwarmen(peer.basis)
        wrk(dienst.basis, 2)
        wrk(peer.basis, 2)
        wrk(vast.basis, 2)
        for ronde in range(args.rondes):
            uitslag["tervalo-dienst"].append(wrk(dienst.basis, args.seconden, args=[str(ronde)]))
            uitslag["peer (Node.js)"].append(wrk(peer.basis, args.seconden, args=[str(ronde)]))
            uitslag["nginx"].append(wrk(vast.basis, args.seconden, args=[str(ronde)]))
        rss = {"tervalo-dienst": piek_rss_mib(dienst.proc.pid),
               "peer (Node.js)": piek_rss_mib(peer.proc.pid)}
    finally:
        dienst.stop()
        peer.stop()
        vast.stop()

    def samen(rondes):
        return {"rps": sum(r["rps"] for r in rondes) / len(rondes),
                "p50": max(r["p50_us"] for r in rondes) / 1000.0,
                "p99": max(r["p99_us"] for r in rondes) / 1000.0,
                "fouten": sum(r["fouten"] for r in rondes),
                "verzoeken": sum(r["requests"] for r in rondes)}

    d, p = samen(uitslag["tervalo-dienst"]), samen(uitslag["peer (Node.js)"])
    print("\n/api/v1/salaat, wrk -t2 -c64, %d s x %d round(s) each, alternately, loopback"
          % (args.seconden, args.rondes))
    print("| | requests/s | p50 | p99 | peak RSS | failed (non-2xx, errors) |")
    print("|---|---:|---:|---:|---:|---:|")
    for naam, w in (("tervalo-dienst", d), ("peer (Node.js)", p)):
        print("| %s | %.0f | %.2f ms | %.2f ms | %.1f MiB | %d of %d |"
              % (naam, w["rps"], w["p50"], w["p99"], rss[naam], w["fouten"], w["verzoeken"]))
    print("| ratio | %.1fx (target >= 3x) | %.2f | %.2f (target <= 0.33, p99 <= 5 ms) | %.2f (target <= 0.33) | |"
          % (d["rps"] / p["rps"], d["p50"] / p["p50"], d["p99"] / p["p99"],
             rss["tervalo-dienst"] / rss["peer (Node.js)"]))
    n = samen(uitslag["nginx"])
    print("\nThe yardstick: nginx serving one fixed /api/v1/salaat answer from a file (%d workers), loaded the same way"
          % (os.cpu_count() or 1))
    print("| | requests/s | p50 | p99 | failed |")
    print("|---|---:|---:|---:|---:|")
    print("| nginx, a fixed file | %.0f | %.2f ms | %.2f ms | %d of %d |"
          % (n["rps"], n["p50"], n["p99"], n["fouten"], n["verzoeken"]))
    print("| tervalo-dienst / nginx | %.2f | %.2f | %.2f | |" % (d["rps"] / n["rps"], d["p50"] / n["p50"], d["p99"] / n["p99"]))
    return d


def zoeken_en_herladen(args, tmp):
    map_ = os.path.join(tmp, "moskeeen")
    woorden = ["Al-Noor", "Fatih", "Ulu", "Mescid", "Masjid", "Tawba", "Rahma", "Huda", "Iman",
               "Salam", "Taqwa", "Furqan", "Nour", "Aksa", "Ayasofya", "Mimar Sinan"]
    steden = ["Tilburg", "Breda", "Eindhoven", "Rotterdam", "Amsterdam", "Utrecht", "Den Haag",
              "Arnhem", "Nijmegen", "Zwolle", "Groningen", "Almere", "Enschede", "Venlo"]
    for i in range(500):
        schrijf_moskee(map_, "moskee-%03d" % i, "%s %d" % (woorden[i % len(woorden)], i),
                       steden[i % len(steden)], dagen=31, minuten=i)
    dienst = Dienst(args.dienst, "--moskeeen", map_, stderr_pad=os.path.join(tmp, "dienst-500.log")).start()
    try:
        lua = os.path.join(tmp, "zoek.lua")
        with open(lua, "w", encoding="utf-8") as f:
            f.write(r"""
local q = {"al", "fatih", "tilburg", "masjid 12", "ulu", "rotterdam", "nour", "huda", "mimar sinan", "xyz"}
local n = 0
function request() n = n % #q + 1; return wrk.format("GET", "/api/v1/masaajid?q=" .. q[n]:gsub(" ", "+")) end
function done(s, l, r)
  io.write(string.format('WRK {"requests": %d, "duration_us": %d, "non2xx": %d, "connect": %d, "read": %d, "write": %d, "timeout": %d, "p50_us": %d, "p99_us": %d, "max_us": %d}\n',
    s.requests, s.duration, s.errors.status, s.errors.connect, s.errors.read, s.errors.write, s.errors.timeout,
    l:percentile(50), l:percentile(99), l.max))
end
""")
        zoek = wrk(dienst.basis, min(args.seconden, 10), script=lua)
        metrics = urllib.request.urlopen(dienst.basis + "/metrics", timeout=10).read().decode()
        emmers = {float(m.group(1)) if m.group(1) != "+Inf" else float("inf"): int(m.group(2))
                  for m in re.finditer(r'tervalo_request_duration_seconds_bucket\{le="([^"]+)"\} (\d+)', metrics)}
        totaal = emmers[float("inf")]
        onder_1ms = emmers.get(0.001, 0)
        p99_grens = min(g for g, n in emmers.items() if n >= 0.99 * totaal)
        print("\nMosque search over 500 mosques (wrk -c64, %d s): %.0f requests/s, %d failed; at the server "
              "%.2f%% within 1 ms, p99 <= %g ms (target p99 <= 1 ms)"
              % (min(args.seconden, 10), zoek["rps"], zoek["fouten"], 100.0 * onder_1ms / totaal,
                 p99_grens * 1000))

        # Reloading the 500 while /api/v1/salaat is loaded: a SIGHUP every 2 s.
        def herlaad():
            for _ in range(5):
                time.sleep(2)
                dienst.signaal(signal.SIGHUP)
        import threading
        t = threading.Thread(target=herlaad)
        t.start()
        last = wrk(dienst.basis, 12, args=["7"])
        t.join()
        time.sleep(1)
        duren = [int(m.group(1)) for m in re.finditer(r"moskeeën gelezen: 500 moskeeën, 0 problemen, (\d+) ms",
                                                      dienst.stderr())]
        print("Reloading 500 mosques while serving (5 x SIGHUP under wrk -c64 load): %s ms each, slowest %d ms "
              "(target <= 300 ms); meanwhile %.0f requests/s, %d failed"
              % (", ".join(str(x) for x in duren[1:]), max(duren[1:] or [0]), last["rps"], last["fouten"]))
    finally:
        dienst.stop()


WRK_FIGUREN = r"""
function done(s, l, r)
  io.write(string.format('WRK {"requests": %d, "duration_us": %d, "non2xx": %d, "connect": %d, "read": %d, "write": %d, "timeout": %d, "p50_us": %d, "p99_us": %d, "max_us": %d}\n',
    s.requests, s.duration, s.errors.status, s.errors.connect, s.errors.read, s.errors.write, s.errors.timeout,
    l:percentile(50), l:percentile(99), l.max))
end
"""


def paginas(args, tmp):
    """The mosque page, the screen and the year's feed (one URL each, as members' browsers,
    screens and calendars ask them) beside /api/v1/salaat, on one replica."""
    import datetime
    map_ = os.path.join(tmp, "paginas")
    os.makedirs(os.path.join(map_, "al-amal"))
    with open(os.path.join(map_, "al-amal", "moskee.json"), "w", encoding="utf-8") as f:
        f.write('{"name": "Moskee Al-Amal", "city": "Tilburg", "jumua": "13:30", "lat": 51.5555, "lng": 5.0913,'
                ' "iqamah": {"fajr": "+20", "isha": "+10"}}\n')
    regels = ["Datum;Fajr;Shuruq;Dhuhr;Dhuhr Jamaat;Asr;Maghrib;Isha"]
    begin = datetime.date.today() - datetime.timedelta(days=10)
    for i in range(380):
        d = begin + datetime.timedelta(days=i)
        n = i % 30
        regels.append("%s;05:%02d;07:%02d;12:%02d;13:%02d;15:%02d;17:%02d;19:%02d"
                      % (d.strftime("%d-%m-%Y"), 10 + n, 20 + n, 20 + n, 30 + n, 10 + n, 20 + n, 20 + n))
    with open(os.path.join(map_, "al-amal", "2027.csv"), "w", encoding="utf-8") as f:
        f.write("\n".join(regels) + "\n")
    lua = os.path.join(tmp, "figuren.lua")
    with open(lua, "w", encoding="utf-8") as f:
        f.write(WRK_FIGUREN)
    dienst = Dienst(args.dienst, "--moskeeen", map_, "--zonder-toegangslog",
                    stderr_pad=os.path.join(tmp, "dienst-paginas.log")).start()
    seconden = min(args.seconden, 10)
    try:
        opwarmen(dienst.basis)
        grootte = len(urllib.request.urlopen(dienst.basis + "/moskee/al-amal/gebedstijden.ics", timeout=10).read())
        dagen = len(urllib.request.urlopen(dienst.basis + "/moskee/al-amal/scherm.json", timeout=10).read())
        gevallen = [("/api/v1/salaat (places, sources, dates)", LUA, "/"),
                    ("/moskee/al-amal (the mosque page)", lua, "/moskee/al-amal"),
                    ("/moskee/al-amal/scherm (the screen)", lua, "/moskee/al-amal/scherm"),
                    ("/moskee/al-amal/scherm.json (the screen's days, %d KiB)" % (dagen // 1024), lua,
                     "/moskee/al-amal/scherm.json"),
                    ("/moskee/al-amal/gebedstijden.ics (a year, %d KiB)" % (grootte // 1024), lua,
                     "/moskee/al-amal/gebedstijden.ics")]
        print("\nThe members' side, one replica, wrk -t2 -c64, %d s each, loopback" % seconden)
        print("| | requests/s | p50 | p99 | failed |")
        print("|---|---:|---:|---:|---:|")
        for naam, script, pad in gevallen:
            wrk(dienst.basis, 2, script=script, pad=pad)
            w = wrk(dienst.basis, seconden, script=script, pad=pad)
            print("| %s | %.0f | %.2f ms | %.2f ms | %d of %d |"
                  % (naam, w["rps"], w["p50_us"] / 1000.0, w["p99_us"] / 1000.0, w["fouten"], w["requests"]))
    finally:
        dienst.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dienst", required=True)
    ap.add_argument("--peer-map", default="build/bench/peer")
    ap.add_argument("--seconden", type=int, default=20)
    ap.add_argument("--rondes", type=int, default=1)
    ap.add_argument("--alleen-paginas", action="store_true", help="only the members' side")
    args = ap.parse_args()
    for prog in ("wrk",) if args.alleen_paginas else ("wrk", "node", "npm", "nginx"):
        if not shutil.which(prog) and not os.path.exists("/usr/sbin/" + prog):
            sys.exit("needs %s" % prog)
    with tempfile.TemporaryDirectory(prefix="tervalo-dienst-bench-") as tmp:
        if not args.alleen_paginas:
            snelheid(args, tmp)
            zoeken_en_herladen(args, tmp)
        paginas(args, tmp)


if __name__ == "__main__":
    main()
