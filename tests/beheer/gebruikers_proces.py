#!/usr/bin/env python3
"""The account command through tervalo-dienst itself: the password from
standard input (never an argument), the file written with mode 0600 and only
hashes in it, a removal, and the exit statuses."""
import os
import stat
import subprocess
import sys
import tempfile

DIENST = os.environ["TERVALO_DIENST"]
fouten = []


def check(voorwaarde, wat):
    if not voorwaarde:
        fouten.append(wat)
        print("FOUT:", wat, file=sys.stderr)


def dienst(args, invoer):
    return subprocess.run([DIENST] + args, input=invoer.encode(), capture_output=True, timeout=60)


with tempfile.TemporaryDirectory() as map_:
    pad = os.path.join(map_, "gebruikers")
    r = dienst(["--gebruikers", pad, "--gebruiker", "fatima", "--moskee", "noor,al-fath"], "geheim-wachtwoord\n")
    check(r.returncode == 0, f"toevoegen: {r.returncode} {r.stderr!r}")
    check(b"fatima" in r.stdout, f"toevoegen meldt niets: {r.stdout!r}")
    check(stat.S_IMODE(os.stat(pad).st_mode) == 0o600, "modus niet 0600")
    with open(pad) as f:
        tekst = f.read()
    check("geheim-wachtwoord" not in tekst, "wachtwoord leesbaar in het bestand")
    regels = [r for r in tekst.splitlines() if r and not r.startswith("#")]
    check(len(regels) == 1 and regels[0].startswith("fatima:al-fath,noor:$argon2id$"), f"regel: {regels}")

    r = dienst(["--gebruikers", pad, "--gebruiker", "omar", "--moskee", "*", "--wachtwoord", "x"], "")
    check(r.returncode == 2, f"wachtwoord als argument: {r.returncode}")
    r = dienst(["--gebruikers", pad, "--gebruiker", "omar", "--moskee", "*"], "")
    check(r.returncode == 1, f"zonder wachtwoord: {r.returncode}")
    r = dienst(["--gebruikers", pad, "--gebruiker", "omar", "--moskee", "*"], "omar-wachtwoord\n")
    check(r.returncode == 0, f"tweede account: {r.returncode} {r.stderr!r}")
    r = dienst(["--gebruikers", pad, "--verwijder", "fatima"], "")
    check(r.returncode == 0, f"verwijderen: {r.returncode} {r.stderr!r}")
    with open(pad) as f:
        tekst = f.read()
    check("fatima:" not in tekst and "omar:*:$argon2id$" in tekst, f"na verwijderen: {tekst!r}")
    check(sorted(os.listdir(map_)) == ["gebruikers"], f"achtergebleven: {os.listdir(map_)}")

    # The service's own options are left to the service.
    r = dienst(["--gebruikers", pad, "--onzin"], "")
    check(r.returncode == 2 and b"onbekende optie" in r.stderr, f"dienst-opties: {r.returncode} {r.stderr!r}")

sys.exit(1 if fouten else 0)
