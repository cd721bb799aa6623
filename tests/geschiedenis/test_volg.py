"""A replica follows the primary's mosque folder with git: the follower the package ships
(data/tervalo-dienst-volg, which tervalo-dienst-volg.service runs every 30 s) run directly on
temporary clones, with the real tervalo-dienst serving the replica. The primary's versions are
made by the history store (archief_hulp). No network: the clone's source is a local path."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

BRON = os.environ["TERVALO_SOURCE_DIR"]
VOLG = os.environ["TERVALO_VOLG"]
HULP = os.environ["TERVALO_ARCHIEF_HULP"]
DIENST = os.environ["TERVALO_DIENST"]
sys.path.insert(0, os.path.join(BRON, "tests", "dienst"))

from dienst_hulp import Dienst, schrijf_moskee  # noqa: E402

# What an operator's hand does on the replica, with git's own command.
HAND = ["-c", "user.name=Beheerder", "-c", "user.email=beheerder@example.org"]


def draai(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120, **kw)


def git(map_, *args):
    r = draai(["git", "-c", "safe.directory=*", *HAND, "-C", map_, *args])
    assert r.returncode == 0, r.stderr
    return r.stdout.strip()


def haal(basis, pad):
    try:
        with urllib.request.urlopen(basis + pad, timeout=10) as r:
            return r.status, json.loads(r.read())
    except urllib.error.HTTPError as e:
        return e.code, json.loads(e.read())


def wacht_tot(fn, timeout=20):
    eind = time.monotonic() + timeout
    while time.monotonic() < eind:
        if fn():
            return True
        time.sleep(0.1)
    return fn()


class Volgen(unittest.TestCase):

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tervalo-volg-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.primair = os.path.join(self.tmp, "primair")
        schrijf_moskee(self.primair, "proef", "Moskee Proef", "Tilburg", jumua="13:30")
        self.assertEqual(draai([HULP, "open", self.primair]).returncode, 0)
        # A path the shell would split and expand: the unit hands it over as one argument.
        self.replica = os.path.join(self.tmp, "replica met spatie $(touch gevaar) `touch gevaar`")
        r = draai(["git", "clone", "-q", self.primair, self.replica])
        self.assertEqual(r.returncode, 0, r.stderr)

    def volg(self):
        # With an identity, as a server's user may well have one: only --ff-only keeps a
        # pull from merging.
        ident = {"GIT_AUTHOR_NAME": "replica", "GIT_AUTHOR_EMAIL": "replica@example.org",
                 "GIT_COMMITTER_NAME": "replica", "GIT_COMMITTER_EMAIL": "replica@example.org"}
        return draai([VOLG, self.replica], cwd=self.tmp, env=dict(os.environ, **ident))

    def status(self):
        with open(os.path.join(self.replica, ".git", "tervalo-volg.json"), encoding="utf-8") as f:
            tekst = f.read()
        s = json.loads(tekst)
        self.assertEqual(sorted(s), ["bron", "tijd", "toestand", "versie"])
        self.assertIsInstance(s["tijd"], int)
        # The service's reader reads it as the follower wrote it.
        gelezen = draai([HULP, "status", self.replica]).stdout.split()
        self.assertEqual(gelezen[0], s["toestand"])
        self.assertEqual(gelezen[2], str(s["tijd"]))
        self.assertEqual(gelezen[3], s["versie"] or "-")
        self.assertEqual(gelezen[4], s["bron"] or "-")
        s["gezond"] = gelezen[1] == "gezond"
        return s

    def publiceer(self, jumua):
        schrijf_moskee(os.path.join(self.tmp, "nieuw"), "proef", "Moskee Proef", "Tilburg", jumua=jumua)
        r = draai([HULP, "publiceer", self.primair, "proef", "fatima", f"Vrijdaggebed om {jumua}",
                   "moskee.json=" + os.path.join(self.tmp, "nieuw", "proef", "moskee.json")])
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def jumua(self, d):
        status, body = haal(d.basis, "/api/v1/masaajid/proef")
        return body["data"]["jumua"] if status == 200 else None

    def test_een_publicatie_bereikt_de_replica(self):
        with Dienst(DIENST, "--moskeeen", self.replica) as d:
            self.assertEqual(self.jumua(d), "13:30")
            r = self.volg()
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, "", ""))
            s = self.status()
            self.assertEqual((s["toestand"], s["gezond"]), ("ongewijzigd", True))
            self.assertEqual(s["versie"], git(self.primair, "rev-parse", "HEAD"))

            versie = self.publiceer("13:45")
            r = self.volg()
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("bijgewerkt", r.stdout)
            s = self.status()
            self.assertEqual((s["toestand"], s["versie"], s["bron"], s["gezond"]),
                             ("bijgewerkt", versie, versie, True))
            self.assertEqual(git(self.replica, "log", "-1", "--format=%an|%s"), "fatima|Vrijdaggebed om 13:45")
            # The service reads the pulled files by itself.
            self.assertTrue(wacht_tot(lambda: self.jumua(d) == "13:45"), d.stderr())
            self.assertEqual(self.volg().returncode, 0)
            self.assertEqual(self.status()["toestand"], "ongewijzigd")
        # The check of the folder passes over .git silently.
        r = draai([DIENST, "--moskeeen", self.replica, "--controleer"])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("proef", r.stdout)
        self.assertNotIn(".git", r.stdout + r.stderr)
        # Nothing was run by a shell.
        for map_, _, namen in os.walk(self.tmp):
            self.assertNotIn("gevaar", namen, map_)
        # No temporary status file stays behind.
        self.assertEqual([n for n in os.listdir(os.path.join(self.replica, ".git")) if n.startswith("tervalo-volg")],
                         ["tervalo-volg.json"])

    def test_een_afgeweken_replica_blijft_zijn_laatste_goede_set_geven(self):
        # A hand commit on the replica, and another publication on the primary: no fast-forward.
        schrijf_moskee(self.replica, "proef", "Moskee Proef", "Tilburg", jumua="14:00")
        git(self.replica, "commit", "-qam", "met de hand op de replica")
        eigen = git(self.replica, "rev-parse", "HEAD")
        with Dienst(DIENST, "--moskeeen", self.replica) as d:
            self.assertTrue(wacht_tot(lambda: self.jumua(d) == "14:00"))
            versie = self.publiceer("13:45")
            r = self.volg()
            self.assertEqual(r.returncode, 1)
            self.assertIn("kan niet vooruit", r.stderr)
            s = self.status()
            self.assertEqual((s["toestand"], s["versie"], s["bron"], s["gezond"]), ("afgeweken", eigen, versie, False))
            self.assertEqual(git(self.replica, "rev-parse", "HEAD"), eigen)
            self.assertEqual(git(self.replica, "status", "--porcelain"), "")
            # Still serving what it had.
            self.assertEqual(haal(d.basis, "/healthz")[0], 200)
            self.assertEqual(self.jumua(d), "14:00")
            # Every run says so again, until the operator puts the clone back.
            self.assertEqual(self.volg().returncode, 1)
            self.assertEqual(self.status()["toestand"], "afgeweken")
            git(self.replica, "reset", "-q", "--hard", "@{upstream}")
            self.assertEqual(self.volg().returncode, 0)
            self.assertEqual(self.status()["toestand"], "ongewijzigd")
            self.assertTrue(wacht_tot(lambda: self.jumua(d) == "13:45"))

    def test_een_replica_met_versies_die_de_bron_niet_heeft_is_afgeweken(self):
        schrijf_moskee(self.replica, "proef", "Moskee Proef", "Tilburg", jumua="14:00")
        git(self.replica, "commit", "-qam", "met de hand op de replica")
        r = self.volg()
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.status()["toestand"], "afgeweken")

    def test_een_mislukte_pull_laat_alles_staan(self):
        eerst = git(self.replica, "rev-parse", "HEAD")
        self.publiceer("13:45")
        # The source out of reach.
        os.rename(self.primair, self.primair + "-weg")
        r = self.volg()
        self.assertEqual(r.returncode, 1)
        self.assertIn("mislukt", r.stderr)
        s = self.status()
        self.assertEqual((s["toestand"], s["versie"], s["gezond"]), ("mislukt", eerst, False))
        os.rename(self.primair + "-weg", self.primair)
        # A hand edit in the way of the incoming files: nothing overwritten.
        with open(os.path.join(self.replica, "proef", "moskee.json"), "a", encoding="utf-8") as f:
            f.write(" ")
        r = self.volg()
        self.assertEqual(r.returncode, 1)
        self.assertEqual(self.status()["toestand"], "mislukt")
        self.assertEqual(git(self.replica, "rev-parse", "HEAD"), eerst)
        with open(os.path.join(self.replica, "proef", "moskee.json"), encoding="utf-8") as f:
            self.assertTrue(f.read().endswith(" "))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to give the clone to another user")
    def test_een_kloon_van_een_andere_gebruiker(self):
        """git refuses a clone of another user without safe.directory; the follower names it."""
        for map_, mappen, namen in os.walk(self.replica):
            for n in mappen + namen:
                os.lchown(os.path.join(map_, n), 65534, 65534)
        os.lchown(self.replica, 65534, 65534)
        zonder = draai(["git", "-C", self.replica, "pull", "--ff-only"])
        self.assertNotEqual(zonder.returncode, 0)
        self.assertIn("safe.directory", zonder.stderr)
        versie = self.publiceer("13:45")
        r = self.volg()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.status()["versie"], versie)

    def test_verkeerd_aangeroepen(self):
        self.assertEqual(draai([VOLG]).returncode, 2)
        self.assertEqual(draai([VOLG, ""]).returncode, 2)
        geen_kloon = os.path.join(self.tmp, "geen-kloon")
        os.mkdir(geen_kloon)
        r = draai([VOLG, geen_kloon])
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(os.listdir(geen_kloon), [])
        self.assertNotEqual(draai([VOLG, os.path.join(self.tmp, "bestaat-niet")]).returncode, 0)
        # A folder inside another repository is not that repository's clone.
        boven = os.path.join(self.tmp, "boven")
        os.makedirs(os.path.join(boven, "binnen"))
        git(boven, "init", "-q")
        r = draai([VOLG, os.path.join(boven, "binnen")])
        self.assertEqual(r.returncode, 1)
        self.assertIn("geen git-kloon", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(boven, ".git", "tervalo-volg.json")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
