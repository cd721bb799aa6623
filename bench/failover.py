#!/usr/bin/env python3
"""Failover: nginx (the sample data/nginx-tervalo-dienst.conf, with loopback ports and throw-away
paths filled in) doing TLS in front of two tervalo-dienst replicas; wrk loads it with 64
connections for 30 s while one replica is killed (SIGKILL) after 8 s and started again after
18 s. Every URL is made unique so that no answer comes from the proxy cache: each request
reaches a replica. Reports requests served, failed requests and the p99.

    python3 bench/failover.py --dienst build/bench/tervalo-dienst [--seconden 30]"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))
sys.path.insert(0, HIER)
from dienst_hulp import Dienst, maak_certificaten, nginx_config  # noqa: E402
from dienst_bench import vrije_poort, wacht_op_poort, wrk  # noqa: E402

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dienst", required=True)
    ap.add_argument("--seconden", type=int, default=30)
    args = ap.parse_args()
    if not shutil.which("nginx") and not os.path.exists("/usr/sbin/nginx"):
        sys.exit("needs nginx")
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    print("\nFailover: nginx (TLS, data/nginx-tervalo-dienst.conf) + 2 replicas, wrk -c64 %d s, unique URLs "
          "(every request reaches a replica); replica 1 killed (SIGKILL) at 8 s, started again at 18 s"
          % args.seconden)
    print("| proxy cache | requests served | failed (non-2xx, errors) | requests/s | p50 | p99 | max |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for cache in (True, False):
        ronde(args, nginx, cache)


def ronde(args, nginx, cache):
    with tempfile.TemporaryDirectory(prefix="tervalo-failover-") as tmp:
        cert, key, _ = maak_certificaten(tmp)
        poorten = [vrije_poort(), vrije_poort()]
        replicas = [Dienst(args.dienst, "--zonder-toegangslog").start(listen="127.0.0.1:%d" % p)
                    for p in poorten]
        np = vrije_poort()
        conf = nginx_config(tmp, np, poorten, cert, key, cache)
        proc = subprocess.Popen([nginx, "-c", conf, "-p", tmp], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            wacht_op_poort(np, proc)

            def storing():
                time.sleep(8)
                replicas[0].proc.send_signal(signal.SIGKILL)
                replicas[0].proc.wait()
                time.sleep(10)
                replicas[0].start(listen="127.0.0.1:%d" % poorten[0])

            t = threading.Thread(target=storing)
            t.start()
            w = wrk("https://127.0.0.1:%d" % np, args.seconden, pad="/", args=["3", "uniek"])
            t.join()
            with open(os.path.join(tmp, "access.log"), encoding="utf-8", errors="replace") as f:
                log = f.read()
            soorten = ", ".join("%s %d" % (k, w[k]) for k in ("non2xx", "connect", "read", "write", "timeout")
                                if w[k])
            print("| %s | %d | %d%s | %.0f | %.2f ms | %.2f ms | %.0f ms |"
                  % ("on, as in the sample" if cache else "off",
                     w["requests"], w["fouten"], " (%s)" % soorten if soorten else "", w["rps"],
                     w["p50_us"] / 1000, w["p99_us"] / 1000, w["max_us"] / 1000))
            if "lat=" in log or "?" in log:
                print("WARNING: nginx's access log holds a query")
        finally:
            proc.send_signal(signal.SIGQUIT)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            for r in replicas:
                r.stop()


if __name__ == "__main__":
    main()
