#!/usr/bin/env python3
"""A publication reaching the replicas: the back office (tervalo-dienst --beheer) on a primary
mosque folder, two replicas each serving its own `git clone` of that folder, nginx in front of
them with the sample data/nginx-tervalo-dienst.conf (TLS, the sample's upstream, failover and
cache). wrk loads nginx during the whole run with a mosque's schedule (/api/v1/salaat with
mosque=) and its prayer hall screen (/moskee/SLUG/scherm); every non-2xx/3xx answer or socket
error counts as a failed request, and the run fails unless there are none.

Under that load a volunteer logs in, checks and publishes a new timetable; then each replica's
follower (data/tervalo-dienst-volg CLONE, as its timer runs it) pulls once, both at the same
time. Timed from the publication's answer: when each replica, asked directly, and nginx, asked
for the screen and for a schedule URL no cache holds, answer with the new times only. The pull
and the replica's own reload are reported apart: in production the follower's timer adds up to
its 30 s period before the pull. The schedule URL the load asks for nginx may keep from its
cache for the answer's max-age; its state at the end is reported.

    python3 bench/replicas.py --dienst build/bench/tervalo-dienst [--verbindingen 32]"""

import argparse
import datetime
import http.client
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))
sys.path.insert(0, os.path.join(BRON, "tests", "kantoor"))
sys.path.insert(0, HIER)
import beheer_hulp  # noqa: E402
from beheer_hulp import Klant, verborgen  # noqa: E402
from dienst_hulp import Dienst, maak_certificaten, nginx_config, start_nginx, stop_nginx  # noqa: E402
from dienst_bench import vrije_poort  # noqa: E402

VOLG = os.path.join(BRON, "data", "tervalo-dienst-volg")
SLUG = "al-amal"
NAAM = "bench"
WACHTWOORD = "bench-wachtwoord-2026"
OUD_FAJR, NIEUW_FAJR = "06:10", "06:47"
API = "/api/v1/salaat?source=mawaqit&lat=51.5555&lng=5.0913&mosque=" + SLUG
SCHERM = "/moskee/%s/scherm" % SLUG

# Two paths in turn on every connection; the figures at the end in the line the benches read.
LUA = """local paden = {"%s", "%s"}
local i = 0
function request()
  i = i %% #paden + 1
  return wrk.format("GET", paden[i])
end
function done(summary, latency, requests)
  io.write(string.format(
    'WRK {"requests": %%d, "duration_us": %%d, "non2xx": %%d, "connect": %%d, "read": %%d, "write": %%d, "timeout": %%d, "p50_us": %%d, "p99_us": %%d, "max_us": %%d}\\n',
    summary.requests, summary.duration, summary.errors.status, summary.errors.connect,
    summary.errors.read, summary.errors.write, summary.errors.timeout,
    latency:percentile(50), latency:percentile(99), latency.max))
end
""" % (API, SCHERM)


def tabel(fajr):
    """The mosque's timetable from three days ago to a month ahead (today in any zone)."""
    begin = datetime.date.today() - datetime.timedelta(days=3)
    regels = ["date,fajr,sunrise,dhuhr,asr,maghrib,isha"]
    for n in range(35):
        dag = begin + datetime.timedelta(days=n)
        regels.append("%s,%s,08:20,12:30,14:10,16:30,18:20" % (dag.isoformat(), fajr))
    return ("\n".join(regels) + "\n").encode()


def schrijf_primair(map_):
    d = os.path.join(map_, SLUG)
    os.makedirs(d)
    with open(os.path.join(d, "moskee.json"), "w", encoding="utf-8") as f:
        f.write('{"name": "Moskee Al-Amal", "label": "", "city": "Tilburg", "jumua": "13:30"}\n')
    with open(os.path.join(d, "rooster.csv"), "wb") as f:
        f.write(tabel(OUD_FAJR))


class Wrk:
    """wrk on nginx until stop(): the run's length is not known beforehand."""

    def __init__(self, tmp, basis, verbindingen):
        script = os.path.join(tmp, "replicas.lua")
        with open(script, "w", encoding="utf-8") as f:
            f.write(LUA)
        self.proc = subprocess.Popen(["wrk", "-t2", "-c%d" % verbindingen, "-d3600s", "--timeout", "5s",
                                      "-s", script, basis], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, start_new_session=True)

    def stop(self):
        self.proc.send_signal(signal.SIGINT)
        uit, _ = self.proc.communicate(timeout=60)
        regel = [r for r in uit.splitlines() if r.startswith("WRK {")]
        if not regel:
            raise RuntimeError("wrk gave no figures:\n" + uit)
        w = json.loads(regel[-1][4:])
        w["fouten"] = w["non2xx"] + w["connect"] + w["read"] + w["write"] + w["timeout"]
        w["soorten"] = {k: w[k] for k in ("non2xx", "connect", "read", "write", "timeout") if w[k]}
        return w


class DradenLast:
    """Without wrk: keep-alive connections from a pool of threads, the same two paths in turn."""

    def __init__(self, tmp, basis, verbindingen, ca):
        self.host, self.poort = basis.split("//")[1].split(":")
        self.ctx = ssl.create_default_context(cafile=ca)
        self.stoppen = threading.Event()
        self.slot = threading.Lock()
        self.tijden = []
        self.soorten = {"non2xx": 0, "fouten": 0}
        self.begin = time.monotonic()
        self.draden = [threading.Thread(target=self.lus, daemon=True) for _ in range(verbindingen)]
        for t in self.draden:
            t.start()

    def lus(self):
        c = None
        paden = (API, SCHERM)
        i = 0
        tijden, non2xx, fouten = [], 0, 0
        while not self.stoppen.is_set():
            i += 1
            t0 = time.monotonic()
            try:
                if c is None:
                    c = http.client.HTTPSConnection(self.host, int(self.poort), context=self.ctx, timeout=5)
                c.request("GET", paden[i % 2])
                r = c.getresponse()
                r.read()
                if r.status >= 400:
                    non2xx += 1
            except (OSError, http.client.HTTPException):
                fouten += 1
                if c is not None:
                    c.close()
                c = None
            tijden.append(time.monotonic() - t0)
        if c is not None:
            c.close()
        with self.slot:
            self.tijden += tijden
            self.soorten["non2xx"] += non2xx
            self.soorten["fouten"] += fouten

    def stop(self):
        self.stoppen.set()
        for t in self.draden:
            t.join()
        duur = time.monotonic() - self.begin
        t = sorted(self.tijden) or [0.0]
        return {"requests": len(self.tijden), "duration_us": duur * 1e6,
                "fouten": self.soorten["non2xx"] + self.soorten["fouten"],
                "soorten": {k: v for k, v in self.soorten.items() if v},
                "p50_us": t[len(t) // 2] * 1e6, "p99_us": t[min(len(t) - 1, len(t) * 99 // 100)] * 1e6,
                "max_us": t[-1] * 1e6}


class Peiler(threading.Thread):
    """Asks one URL again and again on a keep-alive connection and notes, for each answer,
    whether it holds the new times; `uniek` makes every URL different (past any cache)."""

    def __init__(self, naam, host, poort, pad, ctx=None, uniek=False):
        super().__init__(daemon=True)
        self.naam, self.host, self.poort, self.pad, self.ctx, self.uniek = naam, host, poort, pad, ctx, uniek
        self.stoppen = threading.Event()
        self.sinds = None  # monotonic time of the first of the new answers since the last old one
        self.fouten = 0
        self.cache = None

    def verbinding(self):
        if self.ctx:
            return http.client.HTTPSConnection(self.host, self.poort, context=self.ctx, timeout=5)
        return http.client.HTTPConnection(self.host, self.poort, timeout=5)

    def run(self):
        c = None
        n = 0
        while not self.stoppen.is_set():
            n += 1
            pad = self.pad + ("&n=%d-%d" % (os.getpid(), n) if self.uniek else "")
            try:
                if c is None:
                    c = self.verbinding()
                c.request("GET", pad)
                r = c.getresponse()
                body = r.read().decode("utf-8", "replace")
                t = time.monotonic()
                self.cache = r.getheader("Cache-Control")
                if r.status != 200:
                    self.fouten += 1
                elif NIEUW_FAJR in body:
                    if self.sinds is None:
                        self.sinds = t
                elif OUD_FAJR in body:
                    self.sinds = None  # old and new answers mixed for a while
                else:
                    self.fouten += 1
            except (OSError, http.client.HTTPException):
                self.fouten += 1
                if c is not None:
                    c.close()
                c = None
            time.sleep(0.01)
        if c is not None:
            c.close()

    def alleen_nieuw_sinds(self):
        """Since when every answer holds the new times (None: not yet)."""
        return self.sinds


def git(*args):
    subprocess.run(["git", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def volg(kloon, uit):
    begin = time.monotonic()
    r = subprocess.run([VOLG, kloon], capture_output=True, text=True)
    uit["begin"], uit["eind"], uit["rc"], uit["stderr"] = begin, time.monotonic(), r.returncode, r.stderr


def publiceer(basis):
    """Logs in, checks the new table and publishes it; returns the monotonic time of the answer."""
    k = Klant(basis)
    a = k.inloggen(NAAM, WACHTWOORD)
    if a.status != 303:
        raise RuntimeError("login: %d %s" % (a.status, a.tekst[:300]))
    a = k.get("/beheer/moskee/%s" % SLUG)
    if a.status != 200 or not k.token:
        raise RuntimeError("the mosque's page: %d" % a.status)
    a = k.post_bestand("/beheer/moskee/%s/controleren" % SLUG, "rooster.csv", tabel(NIEUW_FAJR))
    if a.status != 200 or verborgen(a.tekst, "klaar") is None:
        raise RuntimeError("check: %d %s" % (a.status, a.tekst[:500]))
    t0 = time.monotonic()
    a = k.post_form("/beheer/moskee/%s/publiceren" % SLUG,
                    {"klaar": verborgen(a.tekst, "klaar"), "basis": verborgen(a.tekst, "basis")})
    t = time.monotonic()
    if a.status != 200 or "Gepubliceerd." not in a.tekst:
        raise RuntimeError("publication: %d %s" % (a.status, a.tekst[:500]))
    return t, t - t0


def ms(t):
    return "%.0f ms" % (t * 1000) if t is not None else "not within the run"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dienst", required=True)
    ap.add_argument("--verbindingen", type=int, default=32)
    ap.add_argument("--opwarmen", type=float, default=5.0, help="seconds of load before the publication")
    ap.add_argument("--wacht", type=float, default=60.0, help="at most this long for the new times")
    args = ap.parse_args()
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    if not os.path.exists(nginx):
        sys.exit("needs nginx")
    dienst = os.path.abspath(args.dienst)
    beheer_hulp.BIN = dienst
    with tempfile.TemporaryDirectory(prefix="tervalo-replicas-") as tmp:
        sys.exit(ronde(args, dienst, tmp))


def ronde(args, dienst, tmp):
    cert, key, ca = maak_certificaten(tmp)
    primair = os.path.join(tmp, "primair")
    schrijf_primair(primair)
    gebruikers = os.path.join(tmp, "gebruikers")
    beheer_hulp.maak_account(gebruikers, NAAM, "*", WACHTWOORD)
    kantoor = beheer_hulp.beheer(primair, gebruikers, stderr_pad=os.path.join(tmp, "beheer.err")).start()
    replicas, proc, last = [], None, None
    try:
        # The back office has made the folder a git repository with its files as the first version.
        klonen = [os.path.join(tmp, "kloon%d" % i) for i in (1, 2)]
        for kloon in klonen:
            git("clone", "--quiet", primair, kloon)
        for i, kloon in enumerate(klonen):
            replicas.append(Dienst(dienst, "--moskeeen", kloon, "--zonder-toegangslog",
                                   stderr_pad=os.path.join(tmp, "replica%d.err" % (i + 1))).start())
        np = vrije_poort()
        conf = nginx_config(tmp, np, [r.poort for r in replicas], cert, key, cache=True)
        proc = start_nginx(tmp, conf, np)
        basis = "https://127.0.0.1:%d" % np
        ctx = ssl.create_default_context(cafile=ca)

        last = (Wrk(tmp, basis, args.verbindingen) if shutil.which("wrk")
                else DradenLast(tmp, basis, args.verbindingen, ca))
        time.sleep(args.opwarmen)
        peilers = [Peiler("replica %d direct" % (i + 1), "127.0.0.1", r.poort, API) for i, r in enumerate(replicas)]
        peilers += [Peiler("nginx, screen", "127.0.0.1", np, SCHERM, ctx),
                    Peiler("nginx, schedule (a URL no cache holds)", "127.0.0.1", np, API, ctx, uniek=True),
                    Peiler("nginx, the schedule URL of the load", "127.0.0.1", np, API, ctx)]
        for p in peilers:
            p.start()
        time.sleep(1)
        t0, publicatie = publiceer(kantoor.basis)
        volgers = [{} for _ in klonen]
        draden = [threading.Thread(target=volg, args=(k, u)) for k, u in zip(klonen, volgers)]
        for t in draden:
            t.start()
        for t in draden:
            t.join()
        eind = time.monotonic() + args.wacht
        while time.monotonic() < eind and any(p.alleen_nieuw_sinds() is None for p in peilers[:4]):
            time.sleep(0.05)
        time.sleep(2)  # still new a while later: no replica or cache went back
        for p in peilers:
            p.stoppen.set()
        for p in peilers:
            p.join()
        time.sleep(1)
        w = last.stop()
        last = None
    finally:
        if last is not None:
            last.stop()
        if proc is not None:
            stop_nginx(proc)
        for r in replicas:
            r.stop()
        kantoor.stop()

    for i, v in enumerate(volgers):
        if v["rc"] != 0:
            print("follower of clone %d failed (%d): %s" % (i + 1, v["rc"], v["stderr"]))
    print("\nReplicas: back office + 2 replicas on git clones behind nginx (TLS, data/nginx-tervalo-dienst.conf); "
          "load %s -c%d on %s and %s through nginx, %.0f s" %
          ("wrk" if shutil.which("wrk") else "Python threads", args.verbindingen, API.split("?")[0], SCHERM,
           w["duration_us"] / 1e6))
    soorten = ", ".join("%s %d" % kv for kv in w["soorten"].items())
    print("| requests served | failed (non-2xx/3xx, socket errors) | requests/s | p50 | p99 | max |")
    print("|---:|---:|---:|---:|---:|---:|")
    print("| %d | %d%s | %.0f | %.2f ms | %.2f ms | %.0f ms |"
          % (w["requests"], w["fouten"], " (%s)" % soorten if soorten else "", w["requests"] / (w["duration_us"] / 1e6),
             w["p50_us"] / 1000, w["p99_us"] / 1000, w["max_us"] / 1000))
    print("\nFrom the publication's answer (it took %s); both followers started at once right after it"
          % ms(publicatie))
    print("| new times only, from | after the answer | pull (follower run) | reload after the pull |")
    print("|---|---:|---:|---:|")
    for i, p in enumerate(peilers[:2]):
        sinds = p.alleen_nieuw_sinds()
        v = volgers[i]
        print("| %s | %s | %s | %s |" % (p.naam, ms(sinds - t0 if sinds else None), ms(v["eind"] - v["begin"]),
                                         ms(sinds - v["eind"] if sinds else None)))
    for p in peilers[2:4]:
        sinds = p.alleen_nieuw_sinds()
        print("| %s | %s | | |" % (p.naam, ms(sinds - t0 if sinds else None)))
    laatst = peilers[4]
    print("| %s | %s | | |" % (laatst.naam, ms(laatst.alleen_nieuw_sinds() - t0) if laatst.alleen_nieuw_sinds()
                                else "old at the end: kept in nginx's cache (%s)" % laatst.cache))
    print("In production the follower's timer adds up to 30 s before the pull.")
    peilfouten = sum(p.fouten for p in peilers)
    if peilfouten:
        print("FAIL: %d answers to the measuring requests were errors or held no known times" % peilfouten)
    if w["fouten"] or any(v["rc"] != 0 for v in volgers) or peilfouten:
        return 1
    if any(p.alleen_nieuw_sinds() is None for p in peilers[:4]):
        print("FAIL: not every replica answered with the new times within %.0f s" % args.wacht)
        return 1
    return 0


if __name__ == "__main__":
    main()
