"""The public service without the back office: tervalo-dienst needs none of the back office's
libraries (readelf), and hands --beheer, --gebruiker and --verwijder to tervalo-beheer by
executing it in its own place (same process, same arguments), beside itself or else in the
installed folder; when neither is there it says so and exits 2."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dienst_hulp import Dienst  # noqa: E402

DIENST = os.environ["TERVALO_DIENST"]
BEHEER = os.environ["TERVALO_BEHEER"]
GEINSTALLEERD = os.path.join(os.environ["TERVALO_BEHEER_MAP"], "tervalo-beheer")

# The back office's libraries and what they bring along.
ALLEEN_BEHEER = ("libgit2", "libsodium", "libzip", "libexpat", "libssh2", "libmbedtls", "libgssapi", "libkrb5")


def nodig(programma):
    r = subprocess.run(["readelf", "-d", programma], stdout=subprocess.PIPE, text=True, check=True)
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", r.stdout)


def draai(args, invoer=""):
    return subprocess.run(args, input=invoer, capture_output=True, text=True, timeout=60)


class Bibliotheken(unittest.TestCase):

    def test_dienst_zonder_de_bibliotheken_van_het_beheer(self):
        dienst, beheer = nodig(DIENST), nodig(BEHEER)
        self.assertIn("libssl.so.3", dienst)
        for lib in ALLEEN_BEHEER:
            self.assertEqual([n for n in dienst if n.startswith(lib + ".")], [], lib)
        # The same reading finds them in the back office.
        for lib in ("libgit2", "libsodium", "libzip"):
            self.assertTrue(any(n.startswith(lib + ".") for n in beheer), (lib, beheer))


class Doorgeven(unittest.TestCase):

    def test_hulp_van_het_beheer(self):
        r = draai([DIENST, "--beheer", "--help"])
        self.assertEqual((r.returncode, r.stderr), (0, ""))
        self.assertIn("tervalo-dienst --beheer --moskeeen MAP --gebruikers BESTAND", r.stdout)

    def test_het_beheer_neemt_het_proces_over(self):
        """The pid the operator (or systemd) started is the back office itself, with the command line
        as typed; SIGTERM stops it cleanly."""
        with tempfile.TemporaryDirectory() as tmp:
            moskeeen = os.path.join(tmp, "moskeeen")
            os.makedirs(moskeeen)
            with Dienst(DIENST, "--beheer", "--moskeeen", moskeeen, "--gebruikers", os.path.join(tmp, "g")) as d:
                pid = d.proc.pid
                self.assertEqual(os.path.realpath(f"/proc/{pid}/exe"), os.path.realpath(BEHEER))
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    argv = f.read().split(b"\0")[:-1]
                self.assertEqual(argv, [DIENST.encode(), b"--listen", b"127.0.0.1:0", b"--beheer", b"--moskeeen",
                                        moskeeen.encode(), b"--gebruikers", os.path.join(tmp, "g").encode()])
                self.assertEqual(d.stop(), 0)

    def test_zonder_beheerprogramma(self):
        """A tervalo-dienst with no tervalo-beheer beside it or installed: each option of the back
        office ends in a clear message and status 2, touching nothing; the service's own options
        still work."""
        if os.path.exists(GEINSTALLEERD):
            self.skipTest(f"{GEINSTALLEERD} is installed on this machine")
        with tempfile.TemporaryDirectory() as tmp:
            alleen = os.path.join(tmp, "tervalo-dienst")
            shutil.copy2(DIENST, alleen)
            gebruikers = os.path.join(tmp, "gebruikers")
            for args in (["--beheer", "--help"],
                         ["--gebruikers", gebruikers, "--gebruiker", "anna", "--moskee", "*"],
                         ["--gebruikers", gebruikers, "--verwijder", "anna"],
                         ["--listen", "127.0.0.1:0", "--beheer", "--moskeeen", tmp, "--gebruikers", gebruikers]):
                with self.subTest(args=args):
                    r = draai([alleen, *args], "geheim-wachtwoord\n")
                    self.assertEqual((r.returncode, r.stdout), (2, ""))
                    self.assertIn("tervalo-dienst: het beheerprogramma tervalo-beheer is niet te starten", r.stderr)
                    self.assertIn(os.path.join(tmp, "tervalo-beheer") + ": ", r.stderr)
                    self.assertIn(GEINSTALLEERD + ": ", r.stderr)
            self.assertEqual(sorted(os.listdir(tmp)), ["tervalo-dienst"])
            r = draai([alleen, "--help"])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("--controleer", r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
