#!/usr/bin/env python3
"""Soak: tervalo-dienst under wrk load (64 connections) for 10 minutes while its mosque folder
is rewritten every 10 s, alternately with good files and with broken ones (every mosque's
table gets a bad line; each then keeps serving its previous version). Meanwhile a checker asks
for the whole list of mosques and for a mosque's day over and over: every answer must be a
2xx from a complete set (all 40 mosques, one version each). Reports failed requests, the
checker's findings, the reloads, and resident memory in the first and the last minute.

    python3 bench/soak.py --dienst build/bench/tervalo-dienst [--minuten 10]"""

import argparse
import json
import os
import signal
import sys
import tempfile
import threading
import time
import urllib.request

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))
sys.path.insert(0, HIER)
from dienst_hulp import Dienst, schrijf_moskee  # noqa: E402
from dienst_bench import wrk  # noqa: E402

AANTAL = 40
# The day's six times, each of which a complete answer carries (beside its date, its iqamah, …).
TIJDEN = ("fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha")


def rss_kib(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as f:
        for regel in f:
            if regel.startswith("VmRSS:"):
                return int(regel.split()[1])
    return 0


def schrijf_versie(map_, versie, kapot):
    for i in range(AANTAL):
        schrijf_moskee(map_, "moskee-%02d" % i, "Soak Moskee %d" % i, "Versie %d" % versie,
                       minuten=versie)
        if kapot:
            with open(os.path.join(map_, "moskee-%02d" % i, "rooster.csv"), "a", encoding="utf-8") as f:
                f.write("2026-13-45,xx:yy,08:00,12:00,14:00,16:00,18:00\n")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dienst", required=True)
    ap.add_argument("--minuten", type=float, default=10)
    args = ap.parse_args()
    duur = int(args.minuten * 60)
    with tempfile.TemporaryDirectory(prefix="tervalo-soak-") as tmp:
        map_ = os.path.join(tmp, "moskeeen")
        schrijf_versie(map_, 0, False)
        dienst = Dienst(args.dienst, "--moskeeen", map_, "--zonder-toegangslog",
                        stderr_pad=os.path.join(tmp, "dienst.log")).start()
        stop = threading.Event()
        rss = []
        bevindingen = {"antwoorden": 0, "fout": 0, "onvolledig": 0}

        def schrijver():
            versie = 0
            while not stop.wait(10):
                versie += 1
                schrijf_versie(map_, versie, kapot=versie % 2 == 1)

        def meter():
            begin = time.monotonic()
            while not stop.wait(5):
                rss.append((time.monotonic() - begin, rss_kib(dienst.proc.pid)))

        def controleur():
            while not stop.is_set():
                for pad in ("/api/v1/masaajid?q=soak+moskee",
                            "/api/v1/salaat?source=mawaqit&lat=51.5&lng=5.1&date=2026-12-07&mosque=moskee-07"):
                    try:
                        with urllib.request.urlopen(dienst.basis + pad, timeout=10) as r:
                            body = json.loads(r.read())
                    except Exception:  # noqa: BLE001 - any failure counts
                        bevindingen["fout"] += 1
                        continue
                    bevindingen["antwoorden"] += 1
                    if pad.startswith("/api/v1/masaajid"):
                        data = body.get("data", [])
                        if len(data) != AANTAL:
                            bevindingen["onvolledig"] += 1
                    elif not all(k in body.get("data", [{}])[0] for k in TIJDEN):
                        bevindingen["onvolledig"] += 1

        draden = [threading.Thread(target=f) for f in (schrijver, meter, controleur)]
        for t in draden:
            t.start()
        try:
            w = wrk(dienst.basis, duur, args=["5"])
        finally:
            stop.set()
            for t in draden:
                t.join()
            dienst.stop()
        log = dienst.stderr()
        herladingen = log.count("moskeeën gelezen:")
        met_problemen = len([r for r in log.splitlines() if "moskeeën gelezen:" in r and " 0 problemen" not in r])
        eerste = [k for t, k in rss if t <= 60]
        laatste = [k for t, k in rss if t >= rss[-1][0] - 60] if rss else []
        print("\nSoak: %d s of wrk -c64 on /api/v1/salaat while the folder of %d mosques is rewritten every 10 s "
              "(good and broken in turn)" % (duur, AANTAL))
        print("| requests | failed (non-2xx, errors) | requests/s | p99 | checker: answers / failed / incomplete "
              "| reloads (with problems) | RSS first minute | RSS last minute |")
        print("|---:|---:|---:|---:|---|---|---:|---:|")
        print("| %d | %d | %.0f | %.2f ms | %d / %d / %d | %d (%d) | %.1f MiB | %.1f MiB |"
              % (w["requests"], w["fouten"], w["rps"], w["p99_us"] / 1000, bevindingen["antwoorden"],
                 bevindingen["fout"], bevindingen["onvolledig"], herladingen, met_problemen,
                 sum(eerste) / max(1, len(eerste)) / 1024, sum(laatste) / max(1, len(laatste)) / 1024))


if __name__ == "__main__":
    main()
