#!/usr/bin/python3
"""The compiled-in Arabic font, as the service would serve it, read by
fontTools (python3-fonttools): a glyph for every letter of every Arabic name
the screen shows, the joining forms of the whole font kept for those letters,
no letter beyond them, and small."""
import io
import os
import subprocess
import sys

from fontTools.ttLib import TTFont

HULP = os.environ["SCHERM_HULP"]
BRON = os.environ["TERVALO_NASKH_ARABISCH"]
GROOTSTE = 24 * 1024  # bytes; the whole font is over 170 KB
VORMEN = ("init", "medi", "fina", "isol", "rlig")


def vormen(font, codepunten):
    """Per feature: the code points whose glyph it changes (single and ligature substitutions)."""
    cmap = font.getBestCmap()
    glyf_naar_cp = {}
    for cp in codepunten:
        if cp in cmap:
            glyf_naar_cp.setdefault(cmap[cp], set()).add(cp)
    uit = {}
    gsub = font["GSUB"].table
    for rec in gsub.FeatureList.FeatureRecord:
        if rec.FeatureTag not in VORMEN:
            continue
        gezien = uit.setdefault(rec.FeatureTag, set())
        for index in rec.Feature.LookupListIndex:
            lookup = gsub.LookupList.Lookup[index]
            for sub in lookup.SubTable:
                if sub.LookupType == 7:  # extension
                    sub = sub.ExtSubTable
                if hasattr(sub, "mapping"):
                    sleutels = sub.mapping.keys()
                elif hasattr(sub, "ligatures"):
                    sleutels = sub.ligatures.keys()
                else:
                    continue
                for g in sleutels:
                    gezien |= glyf_naar_cp.get(g, set())
    return uit


def main():
    data = subprocess.run([HULP, "lettertype"], check=True, capture_output=True).stdout
    namen = subprocess.run([HULP, "namen"], check=True, capture_output=True).stdout.decode("utf-8").split()
    fouten = []
    if len(namen) < 7 or "الجمعة" not in namen or "الشروق" not in namen:
        fouten.append(f"namen: {namen}")
    if len(data) > GROOTSTE:
        fouten.append(f"{len(data)} bytes, meer dan {GROOTSTE}")
    font = TTFont(io.BytesIO(data))
    cmap = font.getBestCmap()
    codepunten = {ord(c) for naam in namen for c in naam}
    ontbreekt = sorted(hex(cp) for cp in codepunten if cp not in cmap)
    if ontbreekt:
        fouten.append(f"geen glyph voor {ontbreekt}")
    if "GSUB" not in font:
        fouten.append("geen GSUB")
    else:
        heel = vormen(TTFont(BRON), codepunten)
        gesneden = vormen(font, codepunten)
        for tag in VORMEN:
            if heel.get(tag, set()) != gesneden.get(tag, set()):
                fouten.append(f"{tag}: {sorted(map(hex, heel.get(tag, set())))} in het hele lettertype, "
                              f"{sorted(map(hex, gesneden.get(tag, set())))} gesneden")
        if not gesneden.get("fina") or not gesneden.get("init"):
            fouten.append(f"geen verbindende vormen: {gesneden}")
    # cut to the names: a letter none of them has is not there
    for cp in (0x0643, 0x062A, 0x0661):  # kaf, teh, Arabic-Indic one
        if cp in cmap and cp not in codepunten:
            fouten.append(f"{hex(cp)} staat erin")
    for f in fouten:
        print("FOUT:", f)
    print(f"{len(data)} bytes, {len(codepunten)} letters, {len(fouten)} fouten")
    return 1 if fouten else 0


if __name__ == "__main__":
    sys.exit(main())
