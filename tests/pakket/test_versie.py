"""The version is written once, in project(tervalo VERSION ...): the newest entry of
debian/changelog must name the same version, or the packages would carry another."""

import os
import re
import subprocess
import unittest

BRON = os.environ["TERVALO_SOURCE_DIR"]


class Versie(unittest.TestCase):

    def test_changelog_noemt_de_versie_van_het_project(self):
        with open(os.path.join(BRON, "CMakeLists.txt"), encoding="utf-8") as f:
            m = re.search(r"project\(\s*tervalo\s+VERSION\s+([0-9.]+)", f.read())
        self.assertIsNotNone(m, "no project(tervalo VERSION ...) in CMakeLists.txt")
        self.assertEqual(m.group(1), os.environ["TERVALO_VERSIE"])
        r = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(BRON, "debian", "changelog"),
                            "-S", "Version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        # A native package: the version itself, no Debian revision.
        self.assertEqual(r.stdout.strip(), m.group(1))


if __name__ == "__main__":
    unittest.main()
