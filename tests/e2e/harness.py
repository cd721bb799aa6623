"""End-to-end harness: the real tervalo-widget on a private Xvfb, against the stand-in service.

Environment (set by ctest, see tests/CMakeLists.txt):
    TERVALO_BIN         the built program (compiled to talk to https://127.0.0.1:TERVALO_E2E_PORT)
    TERVALO_SOURCE_DIR  the source tree (for tools/standin/standin.py; default: this file's tree)
    TERVALO_ARTIFACTS   directory for screenshots and other keepsakes (created when missing)
    TERVALO_E2E_PORT    port the stand-in listens on
    TERVALO_EXTRA_CA    path the program trusts as extra CA; the stand-in writes its CA there

Typical use (one unittest.TestCase method per scenario)::

    import harness
    from harness import Sessie, wacht_tot

    with Sessie("naam", scherm=(800, 600), config={"positie_x": 50}) as s:
        wid = s.overlay()                    # waits until the floating window is mapped
        x, y, w, h = s.geometrie(wid)
        s.sleep_muis(x + 5, y + 5, x + 40, y + 30)
        wacht_tot(lambda: s.config_bytes() is not None)
        s.screenshot("naam")                  # -> TERVALO_ARTIFACTS/naam.png
        s.afsluiten()                        # stop the program (SIGTERM), returns its status

API in short
    Sessie(naam, scherm=(w, h), config=None, standin=True, regels=None, display=True,
           start=True, env=None)
        naam      label for temp dirs and artifacts
        scherm    Xvfb screen size
        config    None (no config.json), a dict (merged over DEFAULT_CONFIG and written in the
                  program's exact layout; use config_tekst() to build expected bytes), or
                  bytes/str (written as they are)
        standin   start the stand-in service (False: nothing listens on the port: unreachable)
        regels    initial rules.json for the stand-in ({"salaat": {"status": 200, "json": ...}})
        display   False: run the program with DISPLAY (and WAYLAND_DISPLAY) unset, no Xvfb
        start     False: set everything up but start the program later with s.start_programma()
        env       extra environment variables for the program
        programma the binary to copy and run (default TERVALO_BIN)

    Attributes: s.display (":N"), s.prog_dir (copy of the program), s.config_pad, s.home,
                s.state_dir (stand-in state), s.proc (subprocess.Popen of the program)

    Program:     start_programma(), opdracht(*args) -> CompletedProcess (one run with arguments),
                 loopt() -> bool, wacht_op_einde(timeout) -> status,
                 afsluiten(timeout) -> status (SIGTERM, then SIGKILL), status (None while running),
                 stderr_tekst(), stdout_tekst()
    Windows:     venster(titel, timeout) -> id (mapped), zoek_vensters(titel) -> [ids],
                 overlay(timeout), popup(timeout) -> id, geen_venster(titel, timeout) -> bool,
                 xwininfo(id) -> dict, geometrie(id) -> (x, y, w, h), override_redirect(id),
                 zichtbaar(id), xprop(id, naam) -> text, stapel() -> top-level ids, topmost first,
                 scherm_grootte() -> (w, h)
    Input:       muis_naar(x, y), klik(x, y, knop=1), druk(x, y), los(x, y),
                 sleep_muis(x1, y1, x2, y2, stappen=6), typ(tekst), toets(naam) (xdotool key)
    Pictures:    screenshot(naam, wid=None) -> path (root window, or one window), pixels(x, y, w, h)
                 -> list of rows of (r, g, b)
    Files:       config_bytes() -> bytes or None, verzoeken() -> [request dicts of the stand-in],
                 meldingen() -> [argument lists of each notify-send call], regels(dict) (rewrite the
                 stand-in's rules.json; it re-reads it on every request)

    Helpers:     wacht_tot(fn, timeout=10, interval=0.05, wat="") -> fn's truthy value or raises
                 AssertionError; config_tekst(dict) -> bytes (program's layout, over the defaults
                 unless volledig=True); DEFAULT_CONFIG; OVERLAY_TITEL / POPUP_TITEL;
                 programma_zonder_display(timeout) -> (status, stderr);
                 kolom_groepen(kolommen, min_gat) -> [start, end) runs of True (words on a
                 screenshot row)

Clean-up always kills the program, the stand-in and Xvfb (each in its own process group) and
removes the temporary directory (kept when TERVALO_KEEP_TMP is set).
"""

import contextlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import OrderedDict

OVERLAY_TITEL = "tervalo-overlay"
POPUP_TITEL = "tervalo-popup"

DEFAULT_CONFIG = OrderedDict([
    ("stad", "Tilburg"),
    ("lat", 51.5555),
    ("lng", 5.0913),
    ("methode", "zarvo"),
    ("moskee", ""),
    ("moskee_naam", ""),
    ("jummah", ""),
    ("notify_min", 15),
    ("fajr_angle", 9),
    ("isha_angle", 12),
    ("positie_x", -1),
    ("positie_y", -1),
    ("autostart", True),
])


def _env(naam, verplicht=True):
    waarde = os.environ.get(naam, "")
    if verplicht and not waarde:
        raise RuntimeError(f"{naam} is not set (run through ctest, or export it)")
    return waarde


def artifacts_dir():
    pad = os.environ.get("TERVALO_ARTIFACTS") or os.path.join(tempfile.gettempdir(), "tervalo-artifacts")
    os.makedirs(pad, exist_ok=True)
    return pad


def kopieer_programma(bin_pad, doel_dir):
    """Copies the program into doel_dir; returns the copy's path."""
    prog = os.path.join(doel_dir, "tervalo-widget")
    shutil.copy2(bin_pad, prog)
    return prog


def config_tekst(cfg=None, volledig=False):
    """The bytes the program writes for cfg: the defaults with cfg's values over them (or cfg alone
    when volledig), two-space indent, ", " never at line ends, no final line feed."""
    if volledig:
        inhoud = OrderedDict(cfg or {})
    else:
        inhoud = OrderedDict(DEFAULT_CONFIG)
        for k, v in (cfg or {}).items():
            inhoud[k] = v
    return json.dumps(inhoud, indent=2, ensure_ascii=False).encode("utf-8")


def kolom_groepen(kolommen, min_gat):
    """Runs of True in kolommen as [start, end), split where at least min_gat False lie
    between them: one group per word on a screenshot row (letters leave smaller gaps)."""
    uit, start, gat = [], None, 0
    for c, inkt in enumerate(kolommen):
        if inkt:
            if start is None:
                start = c
            elif gat >= min_gat:
                uit.append([start, c - gat])
                start = c
            gat = 0
        elif start is not None:
            gat += 1
    if start is not None:
        uit.append([start, len(kolommen) - gat])
    return uit


def wacht_tot(fn, timeout=10.0, interval=0.05, wat=""):
    """Polls fn until it returns something truthy (returned) or timeout seconds pass (AssertionError)."""
    einde = time.monotonic() + timeout
    laatste_fout = None
    while True:
        try:
            waarde = fn()
            if waarde:
                return waarde
        except Exception as e:  # keep polling; report the last error on time-out
            laatste_fout = e
        if time.monotonic() >= einde:
            extra = f" (last error: {laatste_fout!r})" if laatste_fout else ""
            raise AssertionError(f"timed out after {timeout}s waiting for {wat or fn}{extra}")
        time.sleep(interval)


def _kill_groep(proc, sig=signal.SIGKILL):
    if proc is None:
        return
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def _stop(proc, timeout=3.0):
    """SIGTERM the process group, then SIGKILL; always reaps. Returns the exit status."""
    if proc is None:
        return None
    if proc.poll() is None:
        _kill_groep(proc, signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            _kill_groep(proc, signal.SIGKILL)
            proc.wait(5)
    # children that outlived the leader
    _kill_groep(proc, signal.SIGKILL)
    return proc.returncode


class Xvfb:
    """A private X server; the display number is chosen by Xvfb itself (-displayfd)."""

    def __init__(self, breedte, hoogte, log_pad):
        self.breedte, self.hoogte = breedte, hoogte
        lees, schrijf = os.pipe()
        self._log = open(log_pad, "wb")
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(schrijf), "-screen", "0", f"{breedte}x{hoogte}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(schrijf,), stdout=self._log, stderr=subprocess.STDOUT,
                stdin=subprocess.DEVNULL, start_new_session=True)
        finally:
            os.close(schrijf)
        try:
            nummer = b""
            einde = time.monotonic() + 15
            while not nummer.endswith(b"\n"):
                rest = einde - time.monotonic()
                if rest <= 0 or self.proc.poll() is not None:
                    raise RuntimeError("Xvfb did not start: " + open(log_pad, errors="replace").read())
                klaar, _, _ = select.select([lees], [], [], rest)
                if klaar:
                    stuk = os.read(lees, 64)
                    if not stuk:
                        raise RuntimeError("Xvfb closed its display fd")
                    nummer += stuk
        finally:
            os.close(lees)
        self.display = ":" + nummer.decode().strip()
        env = dict(os.environ, DISPLAY=self.display)
        wacht_tot(lambda: subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL).returncode == 0,
                  timeout=15, wat="Xvfb accepting connections")

    def stop(self):
        _stop(self.proc)
        self._log.close()


class Standin:
    """tools/standin/standin.py on loopback; its CA goes where the program looks for it."""

    def __init__(self, port, state_dir, ca_out, log_pad, regels=None):
        self.state_dir = state_dir
        os.makedirs(state_dir, exist_ok=True)
        if regels is not None:
            self.regels(regels)
        bron = os.environ.get("TERVALO_SOURCE_DIR") or os.path.dirname(
            os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        script = os.path.join(bron, "tools", "standin", "standin.py")
        os.makedirs(os.path.dirname(ca_out) or ".", exist_ok=True)
        self._log_pad = log_pad
        self._log = open(log_pad, "wb")
        self.proc = subprocess.Popen(
            [sys.executable, script, "--port", str(port), "--state-dir", state_dir, "--ca-out", ca_out],
            stdout=self._log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True)

        def klaar():
            if self.proc.poll() is not None:
                raise RuntimeError("stand-in exited: " + open(log_pad, errors="replace").read())
            with open(log_pad, "rb") as f:
                return re.search(rb"^READY \d+", f.read(), re.M) is not None

        try:
            wacht_tot(klaar, timeout=20, wat="stand-in READY")
        except Exception:
            self.stop()
            raise

    def regels(self, regels):
        pad = os.path.join(self.state_dir, "rules.json")
        tmp = pad + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(regels, f)
        os.replace(tmp, pad)

    def verzoeken(self):
        pad = os.path.join(self.state_dir, "requests.jsonl")
        try:
            with open(pad, encoding="utf-8") as f:
                regels = f.read().splitlines()
        except FileNotFoundError:
            return []
        uit = []
        for r in regels:
            r = r.strip()
            if r:
                try:
                    uit.append(json.loads(r))
                except ValueError:
                    pass  # a line being written right now
        return uit

    def stop(self):
        _stop(self.proc)
        self._log.close()


_NOTIFY_SCRIPT = """#!{python}
import json, os, sys
regel = (json.dumps(sys.argv[1:], ensure_ascii=False) + "\\n").encode("utf-8")
fd = os.open({log!r}, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
try:
    os.write(fd, regel)
finally:
    os.close(fd)
"""


class Sessie:
    """One run of the program with its own X server, stand-in, home and program directory."""

    def __init__(self, naam="sessie", scherm=(800, 600), config=None, standin=True, regels=None,
                 display=True, start=True, env=None, programma=None):
        self.naam = naam
        self._programma = programma or _env("TERVALO_BIN")
        self.scherm = scherm
        self.xvfb = None
        self.standin = None
        self.proc = None
        self.display = None
        self._extra_env = dict(env or {})
        self._tmp = tempfile.mkdtemp(prefix=f"tervalo-e2e-{naam}-")
        try:
            self._opzetten(config, standin, regels, display)
            if start:
                self.start_programma()
        except BaseException:
            self.opruimen()
            raise

    # ---- set-up -------------------------------------------------------------------------
    def _opzetten(self, config, standin, regels, display):
        t = self._tmp
        self.home = os.path.join(t, "home")
        self.bin_dir = os.path.join(t, "bin")
        self.prog_dir = os.path.join(t, "prog")
        self.state_dir = os.path.join(t, "standin")
        self.runtime_dir = os.path.join(t, "runtime")
        for d in (self.home, self.bin_dir, self.prog_dir, self.runtime_dir):
            os.makedirs(d)
        os.chmod(self.runtime_dir, 0o700)
        self.meldingen_pad = os.path.join(t, "notify.jsonl")
        notify = os.path.join(self.bin_dir, "notify-send")
        with open(notify, "w") as f:
            f.write(_NOTIFY_SCRIPT.format(python=sys.executable, log=self.meldingen_pad))
        os.chmod(notify, 0o755)

        self.prog = kopieer_programma(self._programma, self.prog_dir)
        self.config_pad = os.path.join(self.prog_dir, "config.json")
        if config is not None:
            if isinstance(config, dict):
                data = config_tekst(config)
            elif isinstance(config, str):
                data = config.encode("utf-8")
            else:
                data = bytes(config)
            with open(self.config_pad, "wb") as f:
                f.write(data)

        if display:
            self.xvfb = Xvfb(self.scherm[0], self.scherm[1], os.path.join(t, "xvfb.log"))
            self.display = self.xvfb.display
        if standin:
            self.standin = Standin(_env("TERVALO_E2E_PORT"), self.state_dir, _env("TERVALO_EXTRA_CA"),
                                   os.path.join(t, "standin.log"), regels)

    def _prog_env(self):
        env = dict(os.environ)
        for k in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_CONFIG_HOME", "XAUTHORITY"):
            env.pop(k, None)
        env["HOME"] = self.home
        env["XDG_RUNTIME_DIR"] = self.runtime_dir
        env["PATH"] = self.bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
        env.setdefault("LC_ALL", "C.UTF-8")
        if self.display:
            env["DISPLAY"] = self.display
        env.update(self._extra_env)
        return env

    def _x_env(self):
        return dict(os.environ, DISPLAY=self.display or "")

    def start_programma(self):
        assert self.proc is None, "program already started"
        self._out = open(os.path.join(self._tmp, "prog.stdout"), "wb")
        self._err = open(os.path.join(self._tmp, "prog.stderr"), "wb")
        self.start_tijd = time.monotonic()
        self.proc = subprocess.Popen([self.prog], cwd=self.home, env=self._prog_env(),
                                     stdout=self._out, stderr=self._err, stdin=subprocess.DEVNULL,
                                     start_new_session=True)
        return self.proc

    def opdracht(self, *args, timeout=30):
        """Runs the program copy once with these arguments and the session's environment;
        the subprocess.CompletedProcess (stdout and stderr as text)."""
        return subprocess.run([self.prog, *args], cwd=self.home, env=self._prog_env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                              timeout=timeout, text=True)

    # ---- program --------------------------------------------------------------------------
    @property
    def status(self):
        return None if self.proc is None else self.proc.poll()

    def loopt(self):
        return self.proc is not None and self.proc.poll() is None

    def wacht_op_einde(self, timeout=10.0):
        return self.proc.wait(timeout)

    def afsluiten(self, timeout=3.0):
        status = _stop(self.proc, timeout)
        return status

    def _lees(self, naam):
        try:
            with open(os.path.join(self._tmp, naam), "rb") as f:
                return f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def stderr_tekst(self):
        return self._lees("prog.stderr")

    def stdout_tekst(self):
        return self._lees("prog.stdout")

    # ---- X ----------------------------------------------------------------------------------
    def x(self, *args, check=True, timeout=10):
        """Runs an X client (xdotool, xwininfo, ...) against this session's display; its stdout."""
        r = subprocess.run(list(args), env=self._x_env(), stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout)
        if check and r.returncode != 0:
            raise RuntimeError(f"{args[0]} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
        return r.stdout.decode("utf-8", errors="replace")

    def zoek_vensters(self, titel):
        r = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(titel) + "$"],
                           env=self._x_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return [int(t) for t in r.stdout.split()]

    def venster(self, titel, timeout=15.0):
        """Id of the mapped (viewable) window with this exact title; waits up to timeout."""
        def gevonden():
            if self.proc is not None and self.proc.poll() is not None:
                raise AssertionError(f"program exited with {self.proc.returncode}: {self.stderr_tekst()}")
            for wid in self.zoek_vensters(titel):
                if self.zichtbaar(wid):
                    return wid
            return None
        try:
            return wacht_tot(gevonden, timeout=timeout, wat=f"window {titel!r} mapped")
        except AssertionError as e:
            raise AssertionError(f"{e}\nprogram stderr:\n{self.stderr_tekst()}") from None

    def overlay(self, timeout=15.0):
        return self.venster(OVERLAY_TITEL, timeout)

    def popup(self, timeout=10.0):
        return self.venster(POPUP_TITEL, timeout)

    def geen_venster(self, titel, timeout=5.0):
        """True once no viewable window with this title exists (within timeout)."""
        return wacht_tot(lambda: not any(self.zichtbaar(w) for w in self.zoek_vensters(titel)),
                         timeout=timeout, wat=f"window {titel!r} gone")

    def xwininfo(self, wid):
        tekst = self.x("xwininfo", "-id", str(wid))
        info = {}
        for regel in tekst.splitlines():
            if ":" in regel:
                k, _, v = regel.strip().partition(":")
                info[k.strip()] = v.strip()
        return info

    def geometrie(self, wid):
        i = self.xwininfo(wid)
        return (int(i["Absolute upper-left X"]), int(i["Absolute upper-left Y"]),
                int(i["Width"]), int(i["Height"]))

    def override_redirect(self, wid):
        return self.xwininfo(wid).get("Override Redirect State") == "yes"

    def zichtbaar(self, wid):
        try:
            return self.xwininfo(wid).get("Map State") == "IsViewable"
        except RuntimeError:
            return False  # window already gone

    def xprop(self, wid, naam):
        return self.x("xprop", "-id", str(wid), naam, check=False).strip()

    def stapel(self):
        """Ids of the root window's children, topmost first."""
        uit = self.x("xwininfo", "-root", "-children")
        ids = [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", uit, re.M)]
        return ids  # xwininfo lists children from the top of the stack down

    def scherm_grootte(self):
        i = self.x("xwininfo", "-root")
        w = int(re.search(r"Width:\s+(\d+)", i).group(1))
        h = int(re.search(r"Height:\s+(\d+)", i).group(1))
        return w, h

    # ---- input ----------------------------------------------------------------------------------
    def muis_plek(self):
        """The pointer's (x, y) on the screen."""
        uit = self.x("xdotool", "getmouselocation")
        return int(re.search(r"x:(-?\d+)", uit).group(1)), int(re.search(r"y:(-?\d+)", uit).group(1))

    def muis_naar(self, x, y):
        x, y = int(x), int(y)
        if self.muis_plek() == (x, y):
            return  # --sync would wait for a motion that never comes
        self.x("xdotool", "mousemove", "--sync", str(x), str(y))

    def druk(self, x, y, knop=1):
        self.muis_naar(x, y)
        time.sleep(0.05)
        self.x("xdotool", "mousedown", str(knop))
        time.sleep(0.05)

    def los(self, x, y, knop=1):
        self.muis_naar(x, y)
        time.sleep(0.05)
        self.x("xdotool", "mouseup", str(knop))
        time.sleep(0.05)

    def klik(self, x, y, knop=1):
        self.druk(x, y, knop)
        self.x("xdotool", "mouseup", str(knop))
        time.sleep(0.05)

    def sleep_muis(self, x1, y1, x2, y2, stappen=6, knop=1):
        """Press at (x1, y1), move in steps to (x2, y2) with the button held, release there."""
        self.druk(x1, y1, knop)
        for i in range(1, stappen + 1):
            self.x("xdotool", "mousemove", str(round(x1 + (x2 - x1) * i / stappen)),
                   str(round(y1 + (y2 - y1) * i / stappen)))
            time.sleep(0.04)
        self.los(x2, y2, knop)

    def typ(self, tekst, vertraging_ms=20):
        self.x("xdotool", "type", "--delay", str(vertraging_ms), "--", tekst)

    def toets(self, naam):
        self.x("xdotool", "key", naam)

    # ---- pictures ---------------------------------------------------------------------------------
    def screenshot(self, naam, wid=None):
        """Saves the whole screen (or one window) as TERVALO_ARTIFACTS/<naam>.png; returns the path."""
        pad = os.path.join(artifacts_dir(), naam + ".png")
        self.x("import", "-display", self.display, "-window", "root" if wid is None else str(wid), pad,
               timeout=30)
        return pad

    def pixels(self, x, y, w, h):
        """The screen's pixels in the rectangle as rows of (r, g, b) tuples."""
        ruw = subprocess.run(["import", "-display", self.display, "-window", "root",
                              "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                             env=self._x_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=30, check=True).stdout
        assert len(ruw) == w * h * 3, f"expected {w * h * 3} bytes, got {len(ruw)}"
        return [[tuple(ruw[(r * w + c) * 3:(r * w + c) * 3 + 3]) for c in range(w)] for r in range(h)]

    # ---- files ----------------------------------------------------------------------------------
    def config_bytes(self):
        try:
            with open(self.config_pad, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def verzoeken(self):
        return self.standin.verzoeken() if self.standin else []

    def regels(self, regels):
        assert self.standin, "no stand-in in this session"
        self.standin.regels(regels)

    def meldingen(self):
        try:
            with open(self.meldingen_pad, encoding="utf-8") as f:
                return [json.loads(r) for r in f.read().splitlines() if r.strip()]
        except FileNotFoundError:
            return []

    # ---- clean-up ---------------------------------------------------------------------------------
    def opruimen(self):
        for stap in (lambda: _stop(self.proc), lambda: self.standin and self.standin.stop(),
                     lambda: self.xvfb and self.xvfb.stop()):
            with contextlib.suppress(Exception):
                stap()
        for f in ("_out", "_err"):
            with contextlib.suppress(Exception):
                getattr(self, f).close()
        if not os.environ.get("TERVALO_KEEP_TMP"):
            shutil.rmtree(self._tmp, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.opruimen()
        return False


def programma_zonder_display(timeout=20.0):
    """Runs the program with no display at all; returns (exit status, stderr text)."""
    with Sessie("zonder-display", display=False, standin=False) as s:
        try:
            status = s.wacht_op_einde(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program kept running without a display") from None
        return status, s.stderr_tekst()
