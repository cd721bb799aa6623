#!/usr/bin/env python3
"""Start-up of tervalo-widget side by side with the same job done by a Python/Tk script
(bench/peer_tk.py: read config.json, fetch the day over verified HTTPS, pause 0.5 s, map a
borderless window bottom-right with the next prayer). All three programs run alternately on one
private Xvfb against one local stand-in service:

  widget_lokaal   the widget built without a service: the times are computed on the device
  widget_dienst   the widget built against the stand-in
  peer_tk         the Tk script against the stand-in

For each the own start-up is: process start -> window mapped, minus the 0.5 s pause, minus one
schedule request to the stand-in for the two that fetch. Printed: the medians and the ratios
widget/peer (targets: <= 0.35 without a service, <= 0.5 against the stand-in); then the peak
resident memory (VmHWM) of all three with the window mapped, each started afresh, alternately
(targets: <= 31 MiB without a service, <= 34 MiB against the stand-in), of the two widgets also
after the panel was opened, and what the TLS libraries and Qt Network hold of it. With --ondergrens,
the same for the least Qt program that does the job (bench/ondergrens.cpp: one label, one HTTPS
fetch with Qt Network), once without and once with the fetch: the floor the toolkit sets.

Usage: bench/vergelijk_tk.py --lokaal BIN --dienst BIN --port N --ca PATH [--peer PATH] [--runs N]
       [--geheugen-runs N] [--alleen-geheugen] [--ondergrens BIN]
(the --dienst program must have been built against https://127.0.0.1:PORT with that CA file).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HIER = os.path.dirname(os.path.abspath(__file__))
BRON = os.path.dirname(HIER)
sys.path.insert(0, os.path.join(BRON, "tests", "e2e"))
sys.path.insert(0, HIER)
os.environ.setdefault("TERVALO_SOURCE_DIR", BRON)

import harness  # noqa: E402
from startup import PAUZE_S, dienst_tijd, gemapt, status_veld  # noqa: E402

PEER_TITEL = "tk"  # the Tk root window's name
ONDERGRENS_TITEL = "ondergrens"
# The Tk script needs Debian's own Python with tkinter (python3-tk).
PEER_PYTHON = "/usr/bin/python3"


def wacht_op_venster(proc, display, titel, t0):
    while not gemapt(display, titel):
        if proc.poll() is not None:
            raise RuntimeError(f"{titel}: exited with {proc.returncode}")
        if time.monotonic() - t0 > 30:
            raise RuntimeError(f"{titel}: no window within 30 s")
        time.sleep(0.002)
    return time.monotonic() - t0


def een_start(argv, titel, cwd, env, display):
    harness.wacht_tot(lambda: not gemapt(display, titel), timeout=10, wat=f"previous {titel} gone")
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        return wacht_op_venster(proc, display, titel, t0)
    finally:
        harness._stop(proc)


# What a secure exchange brings into the process: the TLS libraries and the
# network module, as they appear in /proc/PID/smaps.
TLS_DELEN = (("libcrypto", "/libcrypto.so"), ("libssl", "/libssl.so"),
             ("QtNetwork", "/libQt6Network.so"), ("Qt_tls_plugins", "/plugins/tls/"))


def tls_delen_kib(pid):
    """Resident KiB of each of TLS_DELEN in the process."""
    delen = dict.fromkeys((naam for naam, _ in TLS_DELEN), 0)
    huidig = None
    with open(f"/proc/{pid}/smaps") as f:
        for regel in f:
            velden = regel.split()
            if velden and "-" in velden[0] and not velden[0].endswith(":"):
                pad = velden[5] if len(velden) > 5 else ""
                huidig = next((naam for naam, stuk in TLS_DELEN if stuk in pad), None)
            elif huidig and velden[0] == "Rss:":
                delen[huidig] += int(velden[1])
    return delen


def geheugen(argv, cwd, env, display, titel, paneel):
    """Peak RSS (VmHWM, MiB) with the program's window mapped, then (paneel) after its panel was
    opened by a click on the floating window; and the TLS parts resident at the first figure."""
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wacht_op_venster(proc, display, titel, t0)
        time.sleep(2)
        alleen = status_veld(proc.pid, "VmHWM") / 1024.0
        delen = tls_delen_kib(proc.pid)
        if not paneel:
            return alleen, None, delen
        x_env = dict(os.environ, DISPLAY=display)
        wid = subprocess.run(["xdotool", "search", "--name", "^" + titel + "$"],
                             env=x_env, stdout=subprocess.PIPE, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "mousemove", "--window", wid, "5", "5", "click", "1"], env=x_env,
                       check=True)
        wacht_op_venster(proc, display, harness.POPUP_TITEL, time.monotonic())
        time.sleep(2)
        met_paneel = status_veld(proc.pid, "VmHWM") / 1024.0
        return alleen, met_paneel, delen
    finally:
        harness._stop(proc)


def afwisselend(deelnemers, runs, meet):
    """`runs` rounds over all participants, in turn forward and backward, so a slow moment of the
    machine hits all alike: {name: [meet(name, argv, title, dir), ...]}."""
    uit = {naam: [] for naam in deelnemers}
    for i in range(runs):
        volgorde = list(deelnemers)
        if i % 2:
            volgorde.reverse()
        for naam in volgorde:
            uit[naam].append(meet(naam, *deelnemers[naam]))
    return uit


def mediaan(waarden):
    w = sorted(waarden)
    return w[len(w) // 2]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--lokaal", required=True, help="the widget built without a service")
    p.add_argument("--dienst", required=True, help="the widget built against the stand-in")
    p.add_argument("--port", required=True)
    p.add_argument("--ca", required=True)
    p.add_argument("--peer", default=os.path.join(HIER, "peer_tk.py"))
    p.add_argument("--ondergrens", help="bench/ondergrens, built: its memory is measured beside the rest")
    p.add_argument("--runs", type=int, default=7, help="start-up runs of each program")
    p.add_argument("--geheugen-runs", type=int, default=3, help="peak-memory runs of each program")
    p.add_argument("--alleen-geheugen", action="store_true", help="the peak memory only, no start-up times")
    args = p.parse_args()

    tmp = tempfile.mkdtemp(prefix="tervalo-vergelijk-")
    xvfb = standin = None
    try:
        xvfb = harness.Xvfb(800, 600, os.path.join(tmp, "xvfb.log"))
        standin = harness.Standin(args.port, os.path.join(tmp, "standin"), args.ca,
                                  os.path.join(tmp, "standin.log"))
        antwoord = dienst_tijd(args.port, args.ca)
        home = tempfile.mkdtemp(dir=tmp)
        env = dict(os.environ, DISPLAY=xvfb.display, HOME=home, XDG_RUNTIME_DIR=home,
                   PEER_SERVICE_URL=f"https://127.0.0.1:{args.port}", PEER_CA=args.ca)
        for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            env.pop(k, None)

        # Each program in its own directory with the same settings beside it.
        deelnemers = {}
        for naam, bron in (("widget_lokaal", args.lokaal), ("widget_dienst", args.dienst),
                           ("peer_tk", args.peer)):
            d = os.path.join(tmp, naam)
            os.makedirs(d)
            with open(os.path.join(d, "config.json"), "wb") as f:
                f.write(harness.config_tekst({"autostart": False}))
            if naam == "peer_tk":
                kopie = os.path.join(d, "peer_tk.py")
                shutil.copy2(bron, kopie)
                deelnemers[naam] = ([PEER_PYTHON, kopie], PEER_TITEL, d)
            else:
                deelnemers[naam] = ([harness.kopieer_programma(bron, d)], harness.OVERLAY_TITEL, d)

        # The floor, without and with its fetch, only in the memory rounds.
        vloer = {}
        if args.ondergrens:
            for naam, extra in (("ondergrens_lokaal", []),
                                ("ondergrens_dienst", [f"https://127.0.0.1:{args.port}", args.ca])):
                d = os.path.join(tmp, naam)
                os.makedirs(d)
                vloer[naam] = ([harness.kopieer_programma(args.ondergrens, d)] + extra, ONDERGRENS_TITEL, d)

        # Warm the file cache, then alternate, so a slow moment of the machine hits all alike.
        for argv, titel, d in list(deelnemers.values()) + list(vloer.values()):
            een_start(argv, titel, d, env, xvfb.display)
        eigen = {}
        if not args.alleen_geheugen:
            tijden = afwisselend(deelnemers, args.runs,
                                 lambda naam, argv, titel, d: een_start(argv, titel, d, env, xvfb.display))
            for naam, lijst in tijden.items():
                aftrek = PAUZE_S + (0 if naam == "widget_lokaal" else antwoord)
                eigen[naam] = mediaan(lijst) - aftrek
                print(f"{naam}_tot_zichtbaar_s {mediaan(lijst):.3f}  (median of {len(lijst)}: "
                      + ", ".join(f"{t:.3f}" for t in lijst) + ")")
                print(f"{naam}_eigen_s {eigen[naam]:.3f}")
            print(f"dienst_antwoord_s {antwoord:.3f}")
        # Peak memory: each program started afresh, alternately, the median of the runs.
        piek = afwisselend(dict(deelnemers, **vloer), args.geheugen_runs,
                           lambda naam, argv, titel, d: geheugen(argv, d, env, xvfb.display, titel,
                                                                  naam.startswith("widget_")))
        doelen = {"widget_lokaal": "target <= 31", "widget_dienst": "target <= 34",
                  "peer_tk": "the peer, fetching like widget_dienst",
                  "ondergrens_lokaal": "the least Qt program showing a label",
                  "ondergrens_dienst": "the same, fetching the day with Qt Network first"}
        piek_mediaan = {naam: mediaan([m[0] for m in metingen]) for naam, metingen in piek.items()}
        for naam, metingen in piek.items():
            alleen = [m[0] for m in metingen]
            print(f"{naam}_piek_rss_mib {piek_mediaan[naam]:.1f}  (window mapped; {doelen[naam]}; "
                  + ", ".join(f"{a:.1f}" for a in alleen) + ")")
            if naam.startswith("widget_"):
                print(f"{naam}_piek_rss_paneel_mib {mediaan([m[1] for m in metingen]):.1f}"
                      "  (after the panel was opened)")
        for naam in ("widget_dienst", "peer_tk", "ondergrens_dienst"):
            if naam not in piek:
                continue
            delen = piek[naam][0][2]
            print(f"{naam}_tls_mib {sum(delen.values()) / 1024.0:.1f}  ("
                  + ", ".join(f"{deel} {kib / 1024.0:.1f}" for deel, kib in delen.items()) + ")")
        print(f"dienst_min_lokaal_mib {piek_mediaan['widget_dienst'] - piek_mediaan['widget_lokaal']:.1f}"
              "  (what the service costs in memory)")
        if vloer:
            boven = {naam: piek_mediaan["widget_" + naam] - piek_mediaan["ondergrens_" + naam]
                     for naam in ("lokaal", "dienst")}
            print(f"boven_ondergrens_mib {boven['lokaal']:.1f} / {boven['dienst']:.1f}"
                  "  (what the widget holds beyond the floor: without / with a service)")
        if eigen:
            print(f"verhouding_lokaal {eigen['widget_lokaal'] / eigen['peer_tk']:.2f}  (target <= 0.35)")
            print(f"verhouding_dienst {eigen['widget_dienst'] / eigen['peer_tk']:.2f}  (target <= 0.5)")
    finally:
        if standin:
            standin.stop()
        if xvfb:
            xvfb.stop()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
