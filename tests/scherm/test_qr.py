#!/usr/bin/python3
"""The screen's QR code read back: the SVG drawn to PNG by rsvg-convert
(librsvg2-bin) and decoded by zbarimg (zbar-tools) gives the same address."""
import os
import subprocess
import sys
import tempfile

HULP = os.environ["SCHERM_HULP"]

ADRESSEN = [
    "https://moskee.example/moskee/al-fath",
    "http://127.0.0.1:8080/moskee/masjid-an-nur-rotterdam",
    "https://tervalo.example/moskee/ulu-camii?maand=2027-03&x=%C3%A9%20a#rijen",
    "https://moskee.example/moskee/" + "lange-naam-" * 25 + "einde",
]


def lees_terug(adres, map_):
    svg = subprocess.run([HULP, "qr", adres], check=True, capture_output=True).stdout
    svg_pad = os.path.join(map_, "qr.svg")
    png_pad = os.path.join(map_, "qr.png")
    with open(svg_pad, "wb") as f:
        f.write(svg)
    subprocess.run(["rsvg-convert", "--width", "600", "--height", "600", "--output", png_pad, svg_pad],
                   check=True)
    uit = subprocess.run(["zbarimg", "--quiet", "--raw", png_pad], capture_output=True)
    if uit.returncode != 0:
        return None
    return uit.stdout.decode("utf-8").rstrip("\n")


def main():
    fouten = []
    with tempfile.TemporaryDirectory() as map_:
        for adres in ADRESSEN:
            gelezen = lees_terug(adres, map_)
            if gelezen != adres:
                fouten.append(f"{adres!r}: gelezen {gelezen!r}")
        # nothing to encode: refused with a message, no SVG
        leeg = subprocess.run([HULP, "qr", ""], capture_output=True)
        if leeg.returncode == 0 or leeg.stdout or b"QR" not in leeg.stderr:
            fouten.append(f"lege tekst: {leeg!r}")
    for f in fouten:
        print("FOUT:", f)
    print(f"{len(ADRESSEN)} adressen, {len(fouten)} fouten")
    return 1 if fouten else 0


if __name__ == "__main__":
    sys.exit(main())
