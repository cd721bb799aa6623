"""The Debian packages tervalo and tervalo-dienst, built from the checkout as `make deb` builds them
(scripts/deb.sh, into the build tree): what each holds and depends on, nothing of the build tree in
them, Debian's checks (lintian, desktop-file-validate, appstreamcli, systemd-analyze), the settings in
$XDG_CONFIG_HOME/tervalo; as root the round trip on this machine: apt-get install, the programs from
/usr, an upgrade over itself that keeps the admin's conffile, remove and purge.
"""

import glob
import grp
import gzip
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.request

BRON = os.environ["TERVALO_SOURCE_DIR"]
VERSIE = os.environ["TERVALO_VERSIE"]
UIT = os.environ["TERVALO_DEB_UIT"]
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))

from dienst_hulp import Dienst, schrijf_moskee  # noqa: E402

WIDGET = {
    "usr/bin/tervalo-widget",
    "usr/share/applications/tervalo-widget.desktop",
    "usr/share/icons/hicolor/scalable/apps/tervalo.svg",
    "usr/share/metainfo/app.tervalo.Tervalo.metainfo.xml",
    "usr/share/man/man1/tervalo-widget.1.gz",
    "usr/share/doc/tervalo/changelog.gz",
    "usr/share/doc/tervalo/copyright",
}
DIENST = {
    "usr/sbin/tervalo-dienst",
    "usr/libexec/tervalo/tervalo-beheer",
    "lib/systemd/system/tervalo-dienst.service",
    "lib/systemd/system/tervalo-beheer.service",
    "lib/systemd/system/tervalo-dienst-volg.service",
    "lib/systemd/system/tervalo-dienst-volg.timer",
    "usr/lib/tervalo-dienst/volg",
    "etc/default/tervalo-dienst",
    "usr/share/man/man8/tervalo-dienst.8.gz",
    "usr/share/doc/tervalo-dienst/examples/nginx-tervalo-dienst.conf",
    "usr/share/doc/tervalo-dienst/changelog.gz",
    "usr/share/doc/tervalo-dienst/copyright",
}
MOSKEEMAP = "/var/lib/tervalo/moskeeen"
BEHEERMAP = "/var/lib/tervalo/beheer"
BEHEERPROGRAMMA = "/usr/libexec/tervalo/tervalo-beheer"
CONFFILE = "/etc/default/tervalo-dienst"
AAN = "/etc/systemd/system/multi-user.target.wants/tervalo-dienst.service"

DEBS = {}
UITGEPAKT = {}


def draai(args, **kw):
    kw.setdefault("timeout", 600)
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def setUpModule():
    r = draai(["bash", os.path.join(BRON, "scripts", "deb.sh"), UIT], timeout=3300)
    if r.returncode != 0:
        raise RuntimeError("scripts/deb.sh failed:\n" + r.stdout[-6000:])
    for pakket in ("tervalo", "tervalo-dienst"):
        DEBS[pakket] = os.path.join(UIT, f"{pakket}_{VERSIE}_{deb_arch()}.deb")
        UITGEPAKT[pakket] = os.path.join(UIT, "uitgepakt", pakket)
        shutil.rmtree(UITGEPAKT[pakket], ignore_errors=True)
        os.makedirs(UITGEPAKT[pakket])
        r = draai(["dpkg-deb", "-x", DEBS[pakket], UITGEPAKT[pakket]])
        assert r.returncode == 0, r.stdout


def deb_arch():
    return subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()


def veld(pakket, naam):
    r = draai(["dpkg-deb", "-f", DEBS[pakket], naam])
    assert r.returncode == 0, r.stdout
    return r.stdout.strip()


def relaties(tekst):
    """'a (>= 1), b | c' -> ['a', 'b | c'] (versions left out)."""
    return [" | ".join(re.sub(r"\s*\(.*?\)", "", d).strip() for d in deel.split("|"))
            for deel in tekst.split(",") if deel.strip()]


def inhoud(pakket):
    """Files and links of the package (not directories), and its directories, as paths without '/'."""
    regels = draai(["dpkg-deb", "-c", DEBS[pakket]]).stdout.splitlines()
    bestanden, mappen = set(), set()
    for regel in regels:
        modus, pad = regel.split()[0], regel.split(None, 5)[5].split(" -> ")[0]
        pad = pad[2:].rstrip("/")
        if not pad:
            continue
        (mappen if modus.startswith("d") else bestanden).add(pad)
    return bestanden, mappen


def conffile_waarden(pad):
    uit = {}
    with open(pad, encoding="utf-8") as f:
        for regel in f:
            if "=" in regel and not regel.lstrip().startswith("#"):
                k, _, v = regel.strip().partition("=")
                uit[k] = v
    return uit


def tijden(programma, omgeving, datum="2026-06-21"):
    r = subprocess.run([programma, "--times", datum], env=omgeving, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout)


class Inhoud(unittest.TestCase):

    def test_elk_pakket_houdt_precies_zijn_bestanden(self):
        for pakket, verwacht in (("tervalo", WIDGET), ("tervalo-dienst", DIENST)):
            bestanden, mappen = inhoud(pakket)
            self.assertEqual(bestanden, verwacht, pakket)
            self.assertEqual(veld(pakket, "Version"), VERSIE)
        _, mappen = inhoud("tervalo-dienst")
        for map_ in (MOSKEEMAP, BEHEERMAP):
            self.assertIn(map_.lstrip("/"), mappen)
            self.assertEqual(os.listdir(os.path.join(UITGEPAKT["tervalo-dienst"], map_.lstrip("/"))), [])
        for pakket, programma in (("tervalo", "usr/bin/tervalo-widget"), ("tervalo-dienst", "usr/sbin/tervalo-dienst"),
                                  ("tervalo-dienst", "usr/lib/tervalo-dienst/volg"),
                                  ("tervalo-dienst", BEHEERPROGRAMMA.lstrip("/"))):
            self.assertTrue(os.access(os.path.join(UITGEPAKT[pakket], programma), os.X_OK))
        # Only the two packages: no test programs, no -dbgsym, nothing else.
        self.assertEqual(sorted(os.path.basename(d) for d in glob.glob(os.path.join(UIT, "*.deb"))),
                         sorted(os.path.basename(d) for d in DEBS.values()))

    def test_afhankelijkheden(self):
        widget = relaties(veld("tervalo", "Depends"))
        for nodig in ("libqt6widgets6", "libqt6network6", "libc6", "libnotify-bin", "libgeonames0"):
            self.assertIn(nodig, widget)
        self.assertEqual(relaties(veld("tervalo", "Recommends")),
                         ["ca-certificates", "pipewire-bin | pulseaudio-utils", "xdg-utils"])
        dienst = relaties(veld("tervalo-dienst", "Depends"))
        for nodig in ("libssl3", "libboost-url1.81.0", "libgeonames0", "tzdata", "adduser"):
            self.assertIn(nodig, dienst)
        # git for a replica's follower; the back office itself uses libgit2.
        self.assertEqual(relaties(veld("tervalo-dienst", "Recommends")), ["git"])
        # The service has no Qt, no desktop programs; neither package needs a test library.
        for d in dienst:
            self.assertNotRegex(d, r"qt|notify|gtest|benchmark")
        for d in widget:
            self.assertNotRegex(d, r"gtest|benchmark|boost")
        ctl = os.path.join(UIT, "ctl-dienst")
        shutil.rmtree(ctl, ignore_errors=True)
        self.assertEqual(draai(["dpkg-deb", "-e", DEBS["tervalo-dienst"], ctl]).returncode, 0)
        with open(os.path.join(ctl, "conffiles"), encoding="utf-8") as f:
            self.assertEqual(f.read().split(), [CONFFILE])

    def test_dienst_zonder_de_bibliotheken_van_het_beheer(self):
        """The public service needs no library of the back office; tervalo-beheer, which it
        executes for --beheer and the account command, does."""
        def nodig(programma):
            r = draai(["readelf", "-d", os.path.join(UITGEPAKT["tervalo-dienst"], programma.lstrip("/"))])
            self.assertEqual(r.returncode, 0, r.stdout)
            return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)

        dienst, beheer = nodig("/usr/sbin/tervalo-dienst"), nodig(BEHEERPROGRAMMA)
        for lib in ("libgit2", "libsodium", "libzip"):
            self.assertEqual([n for n in dienst if n.startswith(lib + ".")], [], lib)
            self.assertTrue(any(n.startswith(lib + ".") for n in beheer), (lib, beheer))

    def test_niets_uit_de_bouwboom(self):
        """No file, compressed or not, names the source or build tree (the copy lies inside it)."""
        sporen = [os.path.realpath(BRON).encode(), os.path.realpath(UIT).encode(), b"obj-" + os.uname().machine.encode()]
        for pakket, boom in UITGEPAKT.items():
            for map_, _, namen in os.walk(boom):
                for naam in namen:
                    pad = os.path.join(map_, naam)
                    self.assertNotIn("voorbeeld", naam)
                    with open(pad, "rb") as f:
                        data = f.read()
                    if naam.endswith(".gz"):
                        data = gzip.decompress(data)
                    for spoor in sporen:
                        self.assertNotIn(spoor, data, f"{os.path.relpath(pad, boom)} names {spoor!r}")

    def test_conffile_en_unit_horen_bij_elkaar(self):
        boom = UITGEPAKT["tervalo-dienst"]
        w = conffile_waarden(os.path.join(boom, CONFFILE.lstrip("/")))
        self.assertEqual(w, {"LUISTER": "127.0.0.1:8080", "MOSKEEEN": MOSKEEMAP, "OPTIES": "",
                             "BEHEER_LUISTER": "127.0.0.1:8081", "GEBRUIKERS": BEHEERMAP + "/gebruikers",
                             "BEHEER_OPTIES": "--proxy 127.0.0.1"})

        def unit(naam):
            with open(os.path.join(boom, "lib/systemd/system", naam), encoding="utf-8") as f:
                tekst = f.read()
            self.assertIn(f"EnvironmentFile={CONFFILE}\n", tekst)
            return tekst

        # The public service: a dynamic user that reads the folder through the group tervalo.
        dienst = unit("tervalo-dienst.service")
        self.assertIn("ExecStart=/usr/sbin/tervalo-dienst --listen ${LUISTER} --moskeeen ${MOSKEEEN} $OPTIES\n", dienst)
        self.assertIn("DynamicUser=yes\nSupplementaryGroups=tervalo\n", dienst)
        self.assertIn("WantedBy=multi-user.target\n", dienst)
        self.assertNotIn("ReadWritePaths", dienst)
        # The back office and the follower: the fixed user tervalo, writing the folder only.
        beheer = unit("tervalo-beheer.service")
        self.assertIn("ExecStart=/usr/sbin/tervalo-dienst --beheer --moskeeen ${MOSKEEEN} --gebruikers ${GEBRUIKERS}"
                      " --listen ${BEHEER_LUISTER} $BEHEER_OPTIES\n", beheer)
        self.assertIn(f"ReadWritePaths={MOSKEEMAP} {BEHEERMAP}\n", beheer)
        volg = unit("tervalo-dienst-volg.service")
        self.assertIn("Type=oneshot\n", volg)
        self.assertIn("ExecStart=/usr/lib/tervalo-dienst/volg ${MOSKEEEN}\n", volg)
        self.assertIn(f"ReadWritePaths={MOSKEEMAP}\n", volg)
        for tekst in (beheer, volg):
            for regel in ("User=tervalo", "Group=tervalo", "UMask=0027", "ProtectSystem=strict", "ProtectHome=yes",
                          "NoNewPrivileges=yes", "CapabilityBoundingSet=", "SystemCallFilter=@system-service"):
                self.assertIn(regel + "\n", tekst)
            self.assertNotIn("DynamicUser", tekst)
        with open(os.path.join(boom, "lib/systemd/system/tervalo-dienst-volg.timer"), encoding="utf-8") as f:
            timer = f.read()
        for regel in ("OnBootSec=30s", "OnUnitActiveSec=30s", "WantedBy=timers.target"):
            self.assertIn(regel + "\n", timer)


class Controles(unittest.TestCase):

    def test_lintian_zonder_fouten_en_waarschuwingen(self):
        r = draai(["lintian", "--allow-root", "--fail-on", "error,warning", *DEBS.values()])
        tags = [regel for regel in r.stdout.splitlines() if re.match(r"^[EW]: ", regel)]
        self.assertEqual(tags, [], r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout)

    def test_menu_item(self):
        pad = os.path.join(UITGEPAKT["tervalo"], "usr/share/applications/tervalo-widget.desktop")
        r = draai(["desktop-file-validate", pad])
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        with open(pad, encoding="utf-8") as f:
            self.assertIn("\nExec=/usr/bin/tervalo-widget\n", f.read())

    def test_appstream(self):
        pad = os.path.join(UITGEPAKT["tervalo"], "usr/share/metainfo/app.tervalo.Tervalo.metainfo.xml")
        r = draai(["appstreamcli", "validate", "--no-net", pad])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertNotRegex(r.stdout, r"(?m)^[EW]: ")
        with open(pad, encoding="utf-8") as f:
            xml = f.read()
        self.assertIn(f'<release version="{VERSIE}" date="', xml)
        self.assertIn("<launchable type=\"desktop-id\">tervalo-widget.desktop</launchable>", xml)
        self.assertRegex(xml, r"<screenshot type=\"default\">\s*<caption>[^<]+</caption>\s*<image>https://")
        self.assertIn("<project_license>MIT</project_license>", xml)

    def test_systemd_unit(self):
        """systemd-analyze verify on the units, their programs and manual page taken from the package."""
        boom = UITGEPAKT["tervalo-dienst"]
        with tempfile.TemporaryDirectory() as tmp:
            paden = []
            for naam in ("tervalo-dienst.service", "tervalo-beheer.service", "tervalo-dienst-volg.service",
                         "tervalo-dienst-volg.timer"):
                with open(os.path.join(boom, "lib/systemd/system", naam), encoding="utf-8") as f:
                    unit = f.read()
                for programma in ("/usr/sbin/tervalo-dienst", "/usr/lib/tervalo-dienst/volg"):
                    unit = unit.replace(programma, os.path.join(boom, programma.lstrip("/")))
                paden.append(os.path.join(tmp, naam))
                with open(paden[-1], "w", encoding="utf-8") as f:
                    f.write(unit)
            r = draai(["systemd-analyze", "verify", *paden],
                      env=dict(os.environ, MANPATH=os.path.join(boom, "usr/share/man")))
        self.assertEqual((r.returncode, r.stdout), (0, ""))

    def test_instellingen_in_xdg_config_home(self):
        """The packaged widget reads $XDG_CONFIG_HOME/tervalo/config.json (else ~/.config/tervalo), never
        a file beside itself, and --times writes nothing."""
        programma = os.path.join(UITGEPAKT["tervalo"], "usr/bin/tervalo-widget")
        naast = os.path.join(os.path.dirname(programma), "config.json")
        with tempfile.TemporaryDirectory() as tmp:
            home = os.path.join(tmp, "thuis")
            os.makedirs(home)
            omgeving = dict(os.environ, HOME=home)
            omgeving.pop("XDG_CONFIG_HOME", None)
            standaard = tijden(programma, omgeving)
            oslo = json.dumps({"stad": "Oslo", "lat": 59.9139, "lng": 10.7522})
            with open(naast, "w", encoding="utf-8") as f:
                f.write(oslo)
            try:
                self.assertEqual(tijden(programma, omgeving), standaard)
            finally:
                os.remove(naast)
            os.makedirs(os.path.join(home, ".config", "tervalo"))
            with open(os.path.join(home, ".config", "tervalo", "config.json"), "w", encoding="utf-8") as f:
                f.write(oslo)
            bij_oslo = tijden(programma, omgeving)
            self.assertNotEqual(bij_oslo, standaard)
            # XDG_CONFIG_HOME wins over ~/.config.
            cfg = os.path.join(tmp, "cfg")
            omgeving["XDG_CONFIG_HOME"] = cfg
            self.assertEqual(tijden(programma, omgeving), standaard)
            os.makedirs(os.path.join(cfg, "tervalo"))
            shutil.copy(os.path.join(home, ".config", "tervalo", "config.json"), os.path.join(cfg, "tervalo"))
            self.assertEqual(tijden(programma, omgeving), bij_oslo)
            self.assertEqual(os.listdir(os.path.join(cfg, "tervalo")), ["config.json"])
            self.assertEqual(sorted(os.listdir(home)), [".config"])


@unittest.skipUnless(os.geteuid() == 0,
                     "the install round trip (apt-get install, upgrade, remove, purge) needs root: "
                     "run make test as root to include it")
class RondGang(unittest.TestCase):

    def setUp(self):
        for pakket in DEBS:
            if self.status(pakket):
                self.skipTest(f"{pakket} is already installed on this machine ({self.status(pakket)}): "
                              "the round trip would replace and purge it; remove it first")
        self.tmp = tempfile.mkdtemp(prefix="tervalo-pakket-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        # Whatever happens, nothing of the round trip stays on the machine.
        self.addCleanup(self.ruim_op)

    @staticmethod
    def status(pakket):
        r = subprocess.run(["dpkg-query", "-W", "-f=${Status}", pakket], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True)
        return r.stdout.strip() if r.returncode == 0 and "not-installed" not in r.stdout else ""

    def apt(self, *args):
        r = draai(["apt-get", "-y", "-q", "--no-install-recommends", *args],
                  env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(r.returncode, 0, r.stdout)
        return r.stdout

    @staticmethod
    def eigenaar(pad):
        st = os.stat(pad)
        return pwd.getpwuid(st.st_uid).pw_name, grp.getgrgid(st.st_gid).gr_name, st.st_mode & 0o7777

    def ruim_op(self):
        draai(["dpkg", "--purge", "tervalo", "tervalo-dienst"])
        shutil.rmtree(os.path.join(MOSKEEMAP, "proef"), ignore_errors=True)
        for map_ in (MOSKEEMAP, BEHEERMAP, os.path.dirname(MOSKEEMAP)):
            try:
                os.rmdir(map_)
            except OSError:
                pass

    def test_installeren_draaien_upgraden_verwijderen_wissen(self):
        debs = [DEBS["tervalo"], DEBS["tervalo-dienst"]]
        self.apt("install", *debs)
        for pakket in DEBS:
            self.assertEqual(self.status(pakket), "install ok installed")
        # dh_installsystemd: enabled at install (started too where systemd runs).
        self.assertEqual(os.path.realpath(AAN), os.path.realpath("/lib/systemd/system/tervalo-dienst.service"))
        # The back office and the replica's follower are installed, not enabled.
        for aan in ("/etc/systemd/system/multi-user.target.wants/tervalo-beheer.service",
                    "/etc/systemd/system/timers.target.wants/tervalo-dienst-volg.timer"):
            self.assertFalse(os.path.lexists(aan), aan)
        units = ["/lib/systemd/system/" + naam for naam in (
            "tervalo-dienst.service", "tervalo-beheer.service", "tervalo-dienst-volg.service",
            "tervalo-dienst-volg.timer")]
        r = draai(["systemd-analyze", "verify", *units])
        self.assertEqual((r.returncode, r.stdout), (0, ""))
        # The system user tervalo owns the folders; the mosques readable by its group.
        gebruiker = pwd.getpwnam("tervalo")
        self.assertLess(gebruiker.pw_uid, 1000)
        self.assertEqual(grp.getgrgid(gebruiker.pw_gid).gr_name, "tervalo")
        self.assertEqual(self.eigenaar(MOSKEEMAP), ("tervalo", "tervalo", 0o2750))
        self.assertEqual(self.eigenaar(BEHEERMAP), ("tervalo", "tervalo", 0o700))
        # The follower as the package installed it, on a clone made by the user tervalo: a
        # new version at the source reaches the clone.
        bron = os.path.join(self.tmp, "bron")
        os.makedirs(bron)
        # The source as a primary keeps it: owned by tervalo (git refuses to serve a
        # repository of another user); its commits here made by root.
        git = ["git", "-c", "safe.directory=*", "-c", "user.name=Beheerder", "-c", "user.email=beheerder@example.org"]
        schrijf_moskee(bron, "proef", "Moskee Proef", "Tilburg")
        for args in (["init", "-q"], ["add", "."], ["commit", "-qm", "eerste"]):
            self.assertEqual(draai([*git, "-C", bron, *args]).returncode, 0)
        os.chmod(self.tmp, 0o755)
        kloon = os.path.join(self.tmp, "kloon")
        os.mkdir(kloon)
        for map_ in (bron, kloon):
            draai(["chown", "-R", "tervalo:tervalo", map_])
        als_tervalo = ["setpriv", f"--reuid={gebruiker.pw_uid}", f"--regid={gebruiker.pw_gid}", "--clear-groups"]
        r = draai([*als_tervalo, "git", "clone", "-q", bron, kloon], env=dict(os.environ, HOME=kloon))
        self.assertEqual(r.returncode, 0, r.stdout)
        schrijf_moskee(bron, "proef", "Moskee Proef", "Tilburg", jumua="13:45")
        self.assertEqual(draai([*git, "-C", bron, "commit", "-qam", "vrijdag"]).returncode, 0)
        r = draai([*als_tervalo, "/usr/lib/tervalo-dienst/volg", kloon], env=dict(os.environ, HOME=kloon))
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(os.path.join(kloon, ".git", "tervalo-volg.json"), encoding="utf-8") as f:
            self.assertEqual(json.load(f)["toestand"], "bijgewerkt")
        with open(os.path.join(kloon, "proef", "moskee.json"), encoding="utf-8") as f:
            self.assertIn("13:45", f.read())
        r = draai(["desktop-file-validate", "/usr/share/applications/tervalo-widget.desktop"])
        self.assertEqual((r.returncode, r.stdout), (0, ""))

        # The widget from /usr/bin, its settings in a temporary XDG_CONFIG_HOME.
        home, cfg = os.path.join(self.tmp, "thuis"), os.path.join(self.tmp, "cfg")
        os.makedirs(home)
        omgeving = dict(os.environ, HOME=home, XDG_CONFIG_HOME=cfg)
        r = subprocess.run(["/usr/bin/tervalo-widget", "--version"], env=omgeving, stdout=subprocess.PIPE,
                           text=True, timeout=60)
        self.assertEqual((r.returncode, r.stdout), (0, f"tervalo-widget {VERSIE}\n"))
        standaard = tijden("/usr/bin/tervalo-widget", omgeving)
        self.assertEqual(list(standaard), ["fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"])
        os.makedirs(os.path.join(cfg, "tervalo"))
        instellingen = os.path.join(cfg, "tervalo", "config.json")
        with open(instellingen, "w", encoding="utf-8") as f:
            f.write(json.dumps({"stad": "Oslo", "lat": 59.9139, "lng": 10.7522}))
        self.assertNotEqual(tijden("/usr/bin/tervalo-widget", omgeving), standaard)
        # A start (here without a display, so it ends after the start-up) writes the login
        # autostart entry, which names /usr/bin/tervalo-widget.
        zonder_scherm = {k: v for k, v in omgeving.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        zonder_scherm["XDG_RUNTIME_DIR"] = self.tmp
        subprocess.run(["/usr/bin/tervalo-widget"], env=zonder_scherm, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        with open(os.path.join(home, ".config", "autostart", "tervalo-widget.desktop"), encoding="utf-8") as f:
            self.assertIn("\nExec=/usr/bin/tervalo-widget\n", f.read())
        self.assertFalse(os.path.exists("/usr/bin/config.json"))

        # The service from /usr/sbin: the check of a folder, then serving on a free port.
        moskeeen = os.path.join(self.tmp, "moskeeen")
        schrijf_moskee(moskeeen, "proef", "Moskee Proef", "Tilburg")
        r = draai(["/usr/sbin/tervalo-dienst", "--moskeeen", moskeeen, "--controleer"])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn("proef", r.stdout)
        with open(os.path.join(moskeeen, "proef", "rooster.csv"), "a", encoding="utf-8") as f:
            f.write("2026-13-01,06:10,08:20,12:30,14:10,16:30,18:20\n")
        r = draai(["/usr/sbin/tervalo-dienst", "--moskeeen", moskeeen, "--controleer"])
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("rooster.csv:33:", r.stdout)
        schrijf_moskee(moskeeen, "proef", "Moskee Proef", "Tilburg")
        with Dienst("/usr/sbin/tervalo-dienst", "--moskeeen", moskeeen) as d:
            with urllib.request.urlopen(d.basis + "/healthz", timeout=10) as antwoord:
                self.assertEqual(antwoord.status, 200)
                self.assertEqual(json.load(antwoord)["data"]["mosques"], 1)
            self.assertEqual(d.stop(), 0)
        # The back office and the account command through /usr/sbin/tervalo-dienst, which finds
        # tervalo-beheer in /usr/libexec/tervalo.
        r = draai(["/usr/sbin/tervalo-dienst", "--beheer", "--help"])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn("tervalo-dienst --beheer --moskeeen MAP --gebruikers BESTAND", r.stdout)
        gebruikers = os.path.join(self.tmp, "gebruikers")
        r = subprocess.run(["/usr/sbin/tervalo-dienst", "--gebruikers", gebruikers, "--gebruiker", "anna",
                            "--moskee", "proef"], input="geheim-wachtwoord\n", stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(gebruikers, encoding="utf-8") as f:
            self.assertIn("\nanna:proef:$argon2id$", f.read())

        # The admin changes the conffile and puts a mosque in the package's folder; an upgrade over
        # itself keeps both.
        with open(CONFFILE, encoding="utf-8") as f:
            conffile = f.read().replace("LUISTER=127.0.0.1:8080", "LUISTER=127.0.0.1:8099")
        with open(CONFFILE, "w", encoding="utf-8") as f:
            f.write(conffile)
        shutil.copytree(os.path.join(moskeeen, "proef"), os.path.join(MOSKEEMAP, "proef"))
        self.apt("install", "--reinstall", *debs)
        for pakket in DEBS:
            self.assertEqual(self.status(pakket), "install ok installed")
        with open(CONFFILE, encoding="utf-8") as f:
            self.assertEqual(f.read(), conffile)
        self.assertEqual(sorted(os.listdir(os.path.join(MOSKEEMAP, "proef"))), ["moskee.json", "rooster.csv"])
        self.assertEqual(self.eigenaar(MOSKEEMAP), ("tervalo", "tervalo", 0o2750))
        self.assertEqual(self.eigenaar(BEHEERMAP), ("tervalo", "tervalo", 0o700))
        # The operator's own files in it are left as they are after the first hand-over.
        self.assertEqual(self.eigenaar(os.path.join(MOSKEEMAP, "proef"))[0], "root")

        # Remove: the programs go; the conffile, the admin's mosques and the user's settings stay.
        self.apt("remove", "tervalo", "tervalo-dienst")
        # The widget has no conffile: nothing of it is left to purge.
        self.assertEqual(self.status("tervalo"), "")
        self.assertEqual(self.status("tervalo-dienst"), "deinstall ok config-files")
        for weg in ("/usr/bin/tervalo-widget", "/usr/sbin/tervalo-dienst", BEHEERPROGRAMMA,
                    "/lib/systemd/system/tervalo-dienst.service", "/usr/share/applications/tervalo-widget.desktop"):
            self.assertFalse(os.path.exists(weg), weg)
        with open(CONFFILE, encoding="utf-8") as f:
            self.assertEqual(f.read(), conffile)
        self.assertEqual(sorted(os.listdir(os.path.join(MOSKEEMAP, "proef"))), ["moskee.json", "rooster.csv"])
        self.assertTrue(os.path.isfile(instellingen))

        # Purge: the conffile and the enabled link go too; the admin's mosques still stay.
        self.apt("purge", "tervalo-dienst")
        for pakket in DEBS:
            self.assertEqual(self.status(pakket), "")
        self.assertFalse(os.path.exists(CONFFILE))
        self.assertFalse(os.path.lexists(AAN))
        self.assertEqual(sorted(os.listdir(os.path.join(MOSKEEMAP, "proef"))), ["moskee.json", "rooster.csv"])
        self.assertTrue(os.path.isfile(instellingen))


if __name__ == "__main__":
    unittest.main(verbosity=2)
