#!/usr/bin/env python3
"""Start-up of tervalo-widget side by side with the same job done by a Python/Tk script
(shared/bench/peer_tk.py: read config.json, fetch the day over verified HTTPS, pause 0.5 s, map a
borderless window bottom-right with the next prayer). All three programs run alternately on one
private Xvfb against one local stand-in service:

  widget_lokaal   the widget built without a service: the times are computed on the device
  widget_dienst   the widget built against the stand-in
  peer_tk         the Tk script against the stand-in

For each the own start-up is: process start -> window mapped, minus the 0.5 s pause, minus one
schedule request to the stand-in for the two that fetch. Printed: the medians and the ratios
widget/peer (targets: <= 0.35 without a service, <= 0.5 against the stand-in), and the peak
resident memory of the widget without a service, alone and after its panel was opened.

Usage: bench/vergelijk_tk.py --lokaal BIN --dienst BIN --port N --ca PATH [--peer PATH] [--runs N]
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


def geheugen(argv, cwd, env, display):
    """Peak RSS (VmHWM, MiB) of the floating window alone, then after its panel was opened by a
    click on it."""
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wacht_op_venster(proc, display, harness.OVERLAY_TITEL, t0)
        time.sleep(2)
        alleen = status_veld(proc.pid, "VmHWM") / 1024.0
        x_env = dict(os.environ, DISPLAY=display)
        wid = subprocess.run(["xdotool", "search", "--name", "^" + harness.OVERLAY_TITEL + "$"],
                             env=x_env, stdout=subprocess.PIPE, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "mousemove", "--window", wid, "5", "5", "click", "1"], env=x_env,
                       check=True)
        wacht_op_venster(proc, display, harness.POPUP_TITEL, time.monotonic())
        time.sleep(2)
        met_paneel = status_veld(proc.pid, "VmHWM") / 1024.0
        return alleen, met_paneel
    finally:
        harness._stop(proc)


def mediaan(waarden):
    w = sorted(waarden)
    return w[len(w) // 2]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--lokaal", required=True, help="the widget built without a service")
    p.add_argument("--dienst", required=True, help="the widget built against the stand-in")
    p.add_argument("--port", required=True)
    p.add_argument("--ca", required=True)
    p.add_argument("--peer", default=os.path.join(BRON, "..", "shared", "bench", "peer_tk.py"))
    p.add_argument("--runs", type=int, default=7)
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

        # Warm the file cache, then alternate, so a slow moment of the machine hits all alike.
        for argv, titel, d in deelnemers.values():
            een_start(argv, titel, d, env, xvfb.display)
        tijden = {naam: [] for naam in deelnemers}
        for i in range(args.runs):
            volgorde = list(deelnemers)
            if i % 2:
                volgorde.reverse()
            for naam in volgorde:
                argv, titel, d = deelnemers[naam]
                tijden[naam].append(een_start(argv, titel, d, env, xvfb.display))

        eigen = {}
        for naam, lijst in tijden.items():
            aftrek = PAUZE_S + (0 if naam == "widget_lokaal" else antwoord)
            eigen[naam] = mediaan(lijst) - aftrek
            print(f"{naam}_tot_zichtbaar_s {mediaan(lijst):.3f}  (median of {len(lijst)}: "
                  + ", ".join(f"{t:.3f}" for t in lijst) + ")")
            print(f"{naam}_eigen_s {eigen[naam]:.3f}")
        print(f"dienst_antwoord_s {antwoord:.3f}")
        argv, _, d = deelnemers["widget_lokaal"]
        alleen, met_paneel = geheugen(argv, d, env, xvfb.display)
        print(f"widget_lokaal_piek_rss_mib {alleen:.1f}  (the floating window alone; target <= 31)")
        print(f"widget_lokaal_piek_rss_paneel_mib {met_paneel:.1f}  (after the panel was opened)")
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
