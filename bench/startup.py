#!/usr/bin/env python3
"""Start-up benchmark of tervalo-widget: the real program on a private Xvfb against the local
stand-in service. Prints one line per figure:

  start_tot_zichtbaar_s       process start -> floating window mapped (X MapState IsViewable)
  dienst_antwoord_s           one schedule request to the stand-in (fresh TLS connection)
  vaste_pauze_s               the start-up sequence's fixed pause before the window is made
  opstart_eigen_s             start_tot_zichtbaar - vaste_pauze - dienst_antwoord (target <= 0.3)
  piek_rss_mib                VmHWM of the process at the end of the run (TLS loaded)
  pss_mib, anon_mib           for context: proportional set size and anonymous memory at that time
  cpu_idle_s_per_min          utime+stime over the idle period, scaled to one minute (target <= 0.05)

Usage: bench/startup.py [--bin PATH] [--port N] [--ca PATH] [--idle SECONDS] [--runs N]
Defaults come from TERVALO_BIN, TERVALO_E2E_PORT, TERVALO_EXTRA_CA (the program must have been
built against https://127.0.0.1:PORT with that CA file, as `make bench` does).
"""

import argparse
import http.client
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import time

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "e2e"))
os.environ.setdefault("TERVALO_SOURCE_DIR", BRON)

import harness  # noqa: E402

PAUZE_S = 0.5
KLOKTIKKEN = os.sysconf("SC_CLK_TCK")


def cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        velden = f.read().rsplit(")", 1)[1].split()
    # after the ")" field 3 (state) is index 0: utime is field 14, stime field 15
    return (int(velden[11]) + int(velden[12])) / KLOKTIKKEN


def status_veld(pid, naam):
    with open(f"/proc/{pid}/status") as f:
        for regel in f:
            if regel.startswith(naam + ":"):
                return int(regel.split()[1])  # kB
    return 0


def gemapt(display, titel):
    r = subprocess.run(["xwininfo", "-name", titel], env=dict(os.environ, DISPLAY=display),
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return r.returncode == 0 and "IsViewable" in r.stdout


def dienst_tijd(port, ca):
    """Best of three: connect, TLS handshake, one schedule request, whole answer read."""
    context = ssl.create_default_context(cafile=ca)
    beste = None
    for _ in range(3):
        t = time.monotonic()
        verbinding = http.client.HTTPSConnection("127.0.0.1", int(port), context=context, timeout=10)
        verbinding.request("GET", "/api/v1/salaat?source=zarvo&lat=51.5555&lng=5.0913")
        verbinding.getresponse().read()
        verbinding.close()
        d = time.monotonic() - t
        beste = d if beste is None else min(beste, d)
    return beste


def geheugen_kib(pid):
    """Pss and private (clean + dirty) memory of the process, from smaps_rollup."""
    velden = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for regel in f:
            delen = regel.split()
            if len(delen) >= 2 and delen[0].endswith(":") and delen[1].isdigit():
                velden[delen[0][:-1]] = int(delen[1])
    return velden.get("Pss", 0), velden.get("Private_Clean", 0) + velden.get("Private_Dirty", 0)


def een_run(args, tmp, xvfb, idle_s):
    prog_dir = tempfile.mkdtemp(dir=tmp)
    prog = harness.kopieer_programma(args.bin, prog_dir)
    home = tempfile.mkdtemp(dir=tmp)
    env = dict(os.environ, DISPLAY=xvfb.display, HOME=home, XDG_RUNTIME_DIR=home)
    for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    # autostart off, so the run writes nothing into the temporary home but this file
    with open(os.path.join(prog_dir, "config.json"), "wb") as f:
        f.write(harness.config_tekst({"autostart": False}))
    # the previous run's window must be gone, or it would be taken for this one's
    harness.wacht_tot(lambda: not gemapt(xvfb.display, harness.OVERLAY_TITEL), timeout=10,
                      wat="previous window gone")
    fout = open(os.path.join(prog_dir, "stderr"), "wb")
    t0 = time.monotonic()
    proc = subprocess.Popen([prog], env=env, cwd=home, stdout=subprocess.DEVNULL,
                            stderr=fout, start_new_session=True)
    try:
        while not gemapt(xvfb.display, harness.OVERLAY_TITEL):
            if proc.poll() is not None:
                raise RuntimeError(f"program exited with {proc.returncode}")
            if time.monotonic() - t0 > 30:
                raise RuntimeError("window not mapped within 30 s")
            time.sleep(0.002)
        t_zichtbaar = time.monotonic() - t0
        cpu = None
        if idle_s > 0:
            time.sleep(2)  # let start-up settle
            c0 = cpu_s(proc.pid)
            time.sleep(idle_s)
            cpu = (cpu_s(proc.pid) - c0) * 60.0 / idle_s
        if proc.poll() is not None:
            raise RuntimeError(f"program exited with {proc.returncode}: "
                               + open(os.path.join(prog_dir, "stderr"), errors="replace").read())
        rss = status_veld(proc.pid, "VmHWM") / 1024.0
        pss, _ = geheugen_kib(proc.pid)
        anon = status_veld(proc.pid, "RssAnon") / 1024.0
        return t_zichtbaar, (rss, pss / 1024.0, anon), cpu
    finally:
        harness._stop(proc)
        fout.close()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bin", default=os.environ.get("TERVALO_BIN"))
    p.add_argument("--port", default=os.environ.get("TERVALO_E2E_PORT"))
    p.add_argument("--ca", default=os.environ.get("TERVALO_EXTRA_CA"))
    p.add_argument("--idle", type=float, default=60.0, help="idle seconds for the CPU figure")
    p.add_argument("--runs", type=int, default=3, help="start-up runs (median reported)")
    args = p.parse_args()
    if not (args.bin and args.port and args.ca):
        p.error("--bin, --port and --ca (or TERVALO_BIN, TERVALO_E2E_PORT, TERVALO_EXTRA_CA) are needed")

    tmp = tempfile.mkdtemp(prefix="tervalo-bench-")
    xvfb = standin = None
    try:
        xvfb = harness.Xvfb(800, 600, os.path.join(tmp, "xvfb.log"))
        standin = harness.Standin(args.port, os.path.join(tmp, "standin"), args.ca,
                                  os.path.join(tmp, "standin.log"))
        dienst = dienst_tijd(args.port, args.ca)
        tijden, rss_lijst = [], []
        cpu = None
        for i in range(args.runs):
            laatste = i == args.runs - 1
            t, rss, c = een_run(args, tmp, xvfb, args.idle if laatste else 0)
            tijden.append(t)
            rss_lijst.append(rss)
            if c is not None:
                cpu = c
        tijden.sort()
        mediaan = tijden[len(tijden) // 2]
        print(f"start_tot_zichtbaar_s {mediaan:.3f}  (median of {len(tijden)}: "
              + ", ".join(f"{t:.3f}" for t in tijden) + ")")
        print(f"dienst_antwoord_s {dienst:.3f}")
        print(f"vaste_pauze_s {PAUZE_S:.3f}")
        print(f"opstart_eigen_s {mediaan - PAUZE_S - dienst:.3f}  (target <= 0.3)")
        rss, pss, anon = max(rss_lijst)
        print(f"piek_rss_mib {rss:.1f}  (with TLS loaded; target <= 34, beside the peer in vergelijk_tk.py)")
        print(f"pss_mib {pss:.1f}  (shared library pages divided among their users)")
        print(f"anon_mib {anon:.1f}  (heap and stacks: the rest of the RSS is library and font files)")
        if cpu is not None:
            print(f"cpu_idle_s_per_min {cpu:.3f}  (over {args.idle:.0f} s; target <= 0.05)")
    finally:
        if standin:
            standin.stop()
        if xvfb:
            xvfb.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
