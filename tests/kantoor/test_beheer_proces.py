#!/usr/bin/env python3
"""The back office as a process (tervalo-dienst --beheer) over HTTP: logging in and its cookie with
and without TLS, forged and foreign requests refused before anything changes, another mosque not
found, throttled logins, the upload limit, a timetable checked, published as a git commit by the
account, seen by the public service on the same folder, refused when stale, and turned back, and the
mosque's details (moskee.json) saved from their form."""

import datetime
import html
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from beheer_hulp import (BIN, Dienst, Klant, beheer, maak_account, maak_certificaten,  # noqa: E402
                         schrijf_moskee, verborgen)

WACHTWOORD = "zeer-geheim-42"
ANDER = "ander-wachtwoord-7"
VIJANDIG = "<img src=x onerror=alert(1)>"
VIJANDIG_ESC = "&lt;img src=x onerror=alert(1)&gt;"


def tabel(fajr_minuut=10, dagen=31, kop="date,fajr,sunrise,dhuhr,asr,maghrib,isha"):
    regels = [kop]
    for dag in range(1, dagen + 1):
        regels.append("2026-12-%02d,06:%02d,08:20,12:30,14:10,16:30,18:20" % (dag, fajr_minuut))
    return ("\n".join(regels) + "\n").encode()


def formuliervelden(tekst, actie):
    """The fields of the form that posts to `actie` as a browser sends them: {name: value}."""
    begin = tekst.index('action="%s"' % actie)
    deel = tekst[begin:tekst.index("</form>", begin)]
    velden = re.findall(r'<input [^>]*name="([^"]+)" value="([^"]*)"', deel)
    return {naam: html.unescape(waarde) for naam, waarde in velden}


def json_tekst(d):
    """moskee.json as the back office writes it."""
    return json.dumps(d, indent=2, ensure_ascii=False) + "\n"


def git(map_, *args):
    return subprocess.run(["git", "-c", "safe.directory=*", "-C", map_, *args], capture_output=True,
                          text=True, check=True).stdout


class BeheerProces(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="tervalo-beheer-")
        cls.map = os.path.join(cls.tmp, "moskeeen")
        schrijf_moskee(cls.map, "al-amal", "Moskee Al-Amal", "Tilburg")
        schrijf_moskee(cls.map, "an-noor", "Moskee An-Noor", "Breda")
        schrijf_moskee(cls.map, "as-salam", "Moskee As-Salam", "Goirle")
        cls.gebruikers = os.path.join(cls.tmp, "gebruikers")
        maak_account(cls.gebruikers, "fatima", "al-amal", WACHTWOORD)
        maak_account(cls.gebruikers, "omar", "*", ANDER)
        cls.dienst = beheer(cls.map, cls.gebruikers).start()

    @classmethod
    def tearDownClass(cls):
        cls.dienst.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def rooster(self, slug="al-amal"):
        with open(os.path.join(self.map, slug, "rooster.csv"), "rb") as f:
            return f.read()

    def ingelogd(self, naam="fatima", wachtwoord=WACHTWOORD):
        k = Klant(self.dienst.basis)
        a = k.inloggen(naam, wachtwoord)
        self.assertEqual(a.status, 303, a.tekst)
        a = k.get("/beheer/")
        self.assertIn("Uitloggen", a.tekst)
        return k

    def test_inlogpagina_en_koekje_zonder_tls(self):
        k = Klant(self.dienst.basis)
        a = k.get("/beheer/")
        self.assertEqual(a.status, 200)
        for woord in ('<label for="naam">Gebruikersnaam</label>', '<label for="wachtwoord">Wachtwoord</label>',
                      ">Inloggen</button>"):
            self.assertIn(woord, a.tekst)
        self.assertNotIn("<script", a.tekst)
        self.assertEqual(a.kop("Content-Security-Policy"),
                         "default-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'")
        a = k.inloggen("fatima", "fout-wachtwoord")
        self.assertEqual(a.status, 401)
        self.assertIsNone(k.koekje)
        a = k.inloggen("Fatima ", WACHTWOORD)
        self.assertEqual((a.status, a.kop("Location")), (303, "/beheer/"))
        koekje = a.kop("Set-Cookie")
        attrs = [d.strip() for d in koekje.split(";")]
        self.assertRegex(attrs[0], r"^tervalo_beheer=[0-9a-f]{64}$")
        self.assertEqual(sorted(attrs[1:]), ["HttpOnly", "Path=/beheer", "SameSite=Strict"])
        a = k.get("/beheer/")
        self.assertIn('<a href="/beheer/moskee/al-amal">Moskee Al-Amal</a>', a.tekst)
        self.assertNotIn("an-noor", a.tekst)
        # The password never reaches the log.
        self.assertNotIn(WACHTWOORD, self.dienst.stderr())
        self.assertNotIn("fout-wachtwoord", self.dienst.stderr())

    def test_andere_moskee_niet_gevonden(self):
        k = self.ingelogd()
        voor = self.rooster("an-noor")
        for pad in ("/beheer/moskee/an-noor", "/beheer/moskee/an-noor/geschiedenis", "/beheer/moskee/bestaat-niet"):
            self.assertEqual(k.get(pad).status, 404, pad)
        a = k.post_bestand("/beheer/moskee/an-noor/controleren", "r.csv", tabel(40))
        self.assertEqual(a.status, 404)
        a = k.post_form("/beheer/moskee/an-noor/publiceren", {"klaar": "x", "basis": ""})
        self.assertEqual(a.status, 404)
        self.assertEqual(self.rooster("an-noor"), voor)
        # The operator of all mosques sees both.
        o = self.ingelogd("omar", ANDER)
        self.assertEqual(o.get("/beheer/moskee/an-noor").status, 200)

    def test_vervalst_verzoek_geweigerd(self):
        k = self.ingelogd()
        a = k.post_bestand("/beheer/moskee/al-amal/controleren", "r.csv", tabel(15))
        self.assertEqual(a.status, 200, a.tekst)
        klaar, basis = verborgen(a.tekst, "klaar"), verborgen(a.tekst, "basis")
        voor = self.rooster()
        kop_voor = git(self.map, "rev-parse", "HEAD")
        gevallen = [
            ("andere oorsprong", {"koppen": {"Origin": "https://kwaad.example"}}),
            ("andere Referer zonder Origin", {"oorsprong": False, "koppen": {"Referer": "https://kwaad.example/x"}}),
            ("geen Origin en geen Referer", {"oorsprong": False}),
            ("Origin null", {"koppen": {"Origin": "null"}}),
        ]
        for naam, kw in gevallen:
            a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis}, **kw)
            self.assertEqual(a.status, 403, naam)
        a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis}, token=False)
        self.assertEqual(a.status, 403, "zonder token")
        a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis, "formtoken": "0" * 64},
                        token=False)
        self.assertEqual(a.status, 403, "ander token")
        # A form of another browser's session is no token of this one.
        ander = self.ingelogd()
        a = ander.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis})
        self.assertNotIn("Gepubliceerd", a.tekst)
        # Without a session at all.
        vreemd = Klant(self.dienst.basis)
        a = vreemd.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis})
        self.assertEqual(a.status, 403)
        self.assertEqual(self.rooster(), voor)
        self.assertEqual(git(self.map, "rev-parse", "HEAD"), kop_voor)
        # Logging out without the token leaves the session.
        self.assertEqual(k.post_form("/beheer/uitloggen", {}, token=False).status, 403)
        self.assertIn("Uitloggen", k.get("/beheer/").tekst)

    def test_te_groot(self):
        k = self.ingelogd()
        voor = self.rooster()
        # Announced too long: refused before the body.
        c = k.verbinding()
        c.putrequest("POST", "/beheer/moskee/al-amal/controleren")
        c.putheader("Cookie", k.koekje)
        c.putheader("Origin", k.basis)
        c.putheader("Content-Type", "multipart/form-data; boundary=x")
        c.putheader("Content-Length", str(7 << 20))
        c.endheaders()
        r = c.getresponse()
        self.assertEqual(r.status, 413)
        c.close()
        # A file one byte over 5 MiB in a body the length allows.
        a = k.post_bestand("/beheer/moskee/al-amal/controleren", "r.csv", b"x" * ((5 << 20) + 1))
        self.assertEqual(a.status, 413)
        # Exactly 5 MiB is read (and refused as a table).
        a = k.post_bestand("/beheer/moskee/al-amal/controleren", "r.csv", b"a" * (5 << 20))
        self.assertEqual(a.status, 422)
        self.assertEqual(self.rooster(), voor)

    def test_rooster_controleren_publiceren_terugzetten(self):
        publiek = Dienst(BIN, "--moskeeen", self.map).start()
        try:
            k = self.ingelogd()
            oud = self.rooster()
            # A broken table: every problem by its line, nothing to publish.
            kapot = tabel(20).replace(b"2026-12-03,06:20", b"2026-12-03,6 uur").replace(b"2026-12-05", b"2026-13-05")
            a = k.post_bestand("/beheer/moskee/al-amal/controleren", "kapot.csv", kapot)
            self.assertEqual(a.status, 422)
            self.assertRegex(a.tekst, r"regel 4: [^<]*fajr")
            self.assertRegex(a.tekst, r"regel 6: [^<]*datum")
            self.assertNotIn("Publiceren", a.tekst)
            self.assertEqual(self.rooster(), oud)

            # A hand edit left uncommitted is kept as its own version first.
            with open(os.path.join(self.map, "al-amal", "notitie.txt"), "w") as f:
                f.write("met de hand\n")

            # A good one: the changed days, the month, and the button.
            nieuw = tabel(10)
            nieuw = nieuw.replace(b"2026-12-02,06:10", b"2026-12-02,06:47").replace(b"2026-12-03,06:10",
                                                                                     b"2026-12-03,06:48")
            a = k.post_bestand("/beheer/moskee/al-amal/controleren", "nieuw.csv", nieuw)
            self.assertEqual(a.status, 200, a.tekst)
            self.assertIn("2 dagen krijgen andere tijden: 2026-12-02 t/m 2026-12-03", a.tekst)
            self.assertIn("<td>06:47</td>", a.tekst)
            self.assertIn(">Publiceren</button>", a.tekst)
            self.assertEqual(self.rooster(), oud)
            klaar, basis = verborgen(a.tekst, "klaar"), verborgen(a.tekst, "basis")

            # A second check on the same version, to publish later (stale by then).
            tweede = k.post_bestand("/beheer/moskee/al-amal/controleren", "ook.csv", tabel(33))
            klaar2, basis2 = verborgen(tweede.tekst, "klaar"), verborgen(tweede.tekst, "basis")
            self.assertEqual(basis2, basis)

            a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis})
            self.assertEqual(a.status, 200)
            self.assertIn("Gepubliceerd", a.tekst)
            self.assertIn(b"2026-12-02,06:47", self.rooster())
            self.assertEqual(git(self.map, "status", "--porcelain"), "")
            self.assertEqual(git(self.map, "log", "-1", "--format=%an").strip(), "fatima")
            self.assertIn("2026-12-02 t/m 2026-12-03", git(self.map, "log", "-1", "--format=%B"))
            self.assertEqual(git(self.map, "log", "-1", "--skip=1", "--format=%an|%s").strip(), "handmatig|handmatig")
            # The same check cannot be published twice.
            a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar, "basis": basis})
            self.assertNotIn("Gepubliceerd", a.tekst)

            # The public service on the same folder shows it after its reload.
            eind = time.monotonic() + 30
            while True:
                c = Klant(publiek.basis)
                a = c.get("/moskee/al-amal/2026-12.csv")
                if "06:47" in a.tekst or time.monotonic() > eind:
                    break
                time.sleep(0.2)
            self.assertIn("2026-12-02,06:47", a.tekst)

            # Stale: the second check was based on the version before.
            a = k.post_form("/beheer/moskee/al-amal/publiceren", {"klaar": klaar2, "basis": basis2})
            self.assertRegex(a.tekst, r"Intussen gewijzigd door fatima om \d\d:\d\d")
            self.assertIn(b"2026-12-02,06:47", self.rooster())

            # A hand edit after a check makes it stale too.
            derde = k.post_bestand("/beheer/moskee/al-amal/controleren", "derde.csv", tabel(34))
            with open(os.path.join(self.map, "al-amal", "notitie.txt"), "w") as f:
                f.write("nog eens met de hand\n")
            a = k.post_form("/beheer/moskee/al-amal/publiceren",
                            {"klaar": verborgen(derde.tekst, "klaar"), "basis": verborgen(derde.tekst, "basis")})
            self.assertRegex(a.tekst, r"Intussen gewijzigd door handmatig om \d\d:\d\d")
            self.assertIn(b"2026-12-02,06:47", self.rooster())

            # The history, newest first; turning back to the version before publishes it anew.
            a = k.get("/beheer/moskee/al-amal/geschiedenis")
            self.assertEqual(a.status, 200)
            versies = re.findall(r'name="versie" value="([0-9a-f]{40})"', a.tekst)
            # Every version but the current one has its button, newest first, as git has them.
            self.assertEqual(versies, git(self.map, "log", "--skip=1", "--format=%H", "--", "al-amal").split())
            self.assertIn("door fatima", a.tekst)
            voor_publicatie = git(self.map, "rev-parse", "HEAD~2").strip()
            a = k.post_form("/beheer/moskee/al-amal/terugzetten",
                            {"versie": voor_publicatie, "basis": verborgen(a.tekst, "basis")})
            self.assertIn("Teruggezet", a.tekst)
            self.assertEqual(self.rooster(), oud)
            self.assertEqual(git(self.map, "log", "-1", "--format=%an").strip(), "fatima")
            self.assertIn("Teruggezet", git(self.map, "log", "-1", "--format=%s"))

            # Logging out ends the session on the server: the old cookie no longer works.
            oud_koekje = k.koekje
            a = k.post_form("/beheer/uitloggen", {})
            self.assertEqual(a.status, 303)
            k.koekje = oud_koekje
            self.assertNotIn("Uitloggen", k.get("/beheer/").tekst)
            self.assertEqual(k.get("/beheer/moskee/al-amal").status, 303)
        finally:
            publiek.stop()

    def test_gegevens_opslaan(self):
        pad = os.path.join(self.map, "an-noor", "moskee.json")
        with open(pad) as f:
            d = json.load(f)
        d["eigen_sleutel"] = {"blijft": True}
        with open(pad, "w") as f:
            json.dump(d, f)
        o = self.ingelogd("omar", ANDER)
        a = o.get("/beheer/moskee/an-noor")
        self.assertIn('value="Moskee An-Noor"', a.tekst)
        basis = verborgen(a.tekst[a.tekst.index("/gegevens"):], "basis")
        velden = {"naam": "An-Noor <b>&</b>", "stad": "Breda", "lat": "51.58", "lng": "4.77", "jumua1": "13:15",
                  "jumua2": "", "jumua3": "", "iqamah_fajr": "+20", "iqamah_dhuhr": "13:45", "iqamah_asr": "",
                  "iqamah_maghrib": "", "iqamah_isha": "", "basis": basis}

        # A wrong value: nothing saved, the form keeps what was typed.
        a = o.post_form("/beheer/moskee/an-noor/gegevens", {**velden, "jumua1": "25:00"})
        self.assertEqual(a.status, 422)
        self.assertIn('value="25:00"', a.tekst)
        self.assertIn('value="An-Noor &lt;b&gt;&amp;&lt;/b&gt;"', a.tekst)
        with open(pad) as f:
            self.assertEqual(json.load(f)["name"], "Moskee An-Noor")

        a = o.post_form("/beheer/moskee/an-noor/gegevens", velden)
        self.assertEqual(a.status, 200, a.tekst)
        self.assertIn("Opgeslagen", a.tekst)
        with open(pad) as f:
            d = json.load(f)
        self.assertEqual((d["name"], d["city"], d["lat"], d["lng"], d["jumua"], d["iqamah"]),
                         ("An-Noor <b>&</b>", "Breda", 51.58, 4.77, "13:15", {"fajr": "+20", "dhuhr": "13:45"}))
        self.assertEqual(d["eigen_sleutel"], {"blijft": True})
        self.assertEqual(git(self.map, "log", "-1", "--format=%an", "--", "an-noor").strip(), "omar")
        self.assertIn("<h1>An-Noor &lt;b&gt;&amp;&lt;/b&gt;</h1>", o.get("/beheer/moskee/an-noor").tekst)

        # A second volunteer's form based on the version before: refused, what was typed kept.
        a = o.post_form("/beheer/moskee/an-noor/gegevens", {**velden, "stad": "Etten-Leur"})
        self.assertEqual(a.status, 409)
        self.assertRegex(a.tekst, r"Intussen gewijzigd door omar om \d\d:\d\d")
        self.assertIn('value="Etten-Leur"', a.tekst)
        with open(pad) as f:
            self.assertEqual(json.load(f)["city"], "Breda")

    def zet_details(self, d, slug="as-salam"):
        """moskee.json by hand (the back office takes it as a version of its own first)."""
        pad = os.path.join(self.map, slug, "moskee.json")
        with open(pad + ".tmp", "w", encoding="utf-8") as f:
            f.write(json_tekst(d))
        os.replace(pad + ".tmp", pad)
        return pad

    def details_velden(self, k, slug="as-salam"):
        a = k.get("/beheer/moskee/%s" % slug)
        self.assertEqual(a.status, 200)
        return a, formuliervelden(a.tekst, "/beheer/moskee/%s/gegevens" % slug)

    def test_gegevens_ramadan_eid_scherm(self):
        pad = self.zet_details({"name": "Moskee As-Salam", "city": "Goirle", "eigen_sleutel": {"blijft": True},
                                "scherm": {"stil": "Stil a.u.b.", "gebed_min": {"fajr": 5, "eid": 25}}})
        o = self.ingelogd("omar", ANDER)
        a, velden = self.details_velden(o)
        for stuk in ("<legend>Ramadan</legend>", "<legend>Eid</legend>", "<legend>Scherm in de gebedsruimte</legend>",
                     '<label for="imsak">Imsak (minuten voor Fajr)</label>',
                     '<label for="eid3_tijden">Tijden Eid 3</label>', 'type="date" id="eid1_datum"'):
            self.assertIn(stuk, a.tekst)
        self.assertNotIn("<script", a.tekst)
        self.assertNotIn(" style=", a.tekst)
        self.assertNotIn("eid4_naam", velden)
        self.assertEqual((velden["stil"], velden["gebed_min_fajr"], velden["gebed_min_eid"], velden["stil_min"]),
                         ("Stil a.u.b.", "5", "25", ""))
        # An empty field shows the screen's default.
        self.assertRegex(a.tekst, r'name="gebed_min_jumua" value="" [^>]*placeholder="40"')
        self.assertRegex(a.tekst, r'name="stil" value="Stil a.u.b." [^>]*placeholder="Zet uw telefoon op stil"')

        velden.update({"imsak": "-10", "hijri_correctie": "-1",
                       "eid1_naam": "Eid al-Fitr", "eid1_datum": "2027-03-10", "eid1_tijden": "08:00 en 09:30",
                       "eid3_naam": "Eid al-Adha", "eid3_datum": "2027-05-17", "eid3_tijden": " 07:45, 09:00 10:15",
                       "stil": VIJANDIG, "stil_min": "2", "gebed_min_fajr": "", "gebed_min_maghrib": "8",
                       "gebed_min_jumua": "+45"})
        a = o.post_form("/beheer/moskee/as-salam/gegevens", velden)
        self.assertEqual(a.status, 200, a.tekst)
        self.assertIn("Opgeslagen. Gegevens: imsak, hijri_correctie, eid, scherm", a.tekst)
        with open(pad, encoding="utf-8") as f:
            self.assertEqual(f.read(), json_tekst({
                "name": "Moskee As-Salam", "city": "Goirle", "eigen_sleutel": {"blijft": True},
                "scherm": {"stil": VIJANDIG, "gebed_min": {"eid": 25, "maghrib": 8, "jumua": 45}, "stil_min": 2},
                "imsak": "-10", "hijri_correctie": -1,
                "eid": [{"naam": "Eid al-Fitr", "datum": "2027-03-10", "tijden": ["08:00", "09:30"]},
                        {"naam": "Eid al-Adha", "datum": "2027-05-17", "tijden": ["07:45", "09:00", "10:15"]}]}))
        self.assertEqual(git(self.map, "log", "-1", "--format=%an|%s", "--", "as-salam").strip(),
                         "omar|Gegevens: imsak, hijri_correctie, eid, scherm")

        # The form shows what was saved, the Eids in their order and one empty for another.
        a, velden = self.details_velden(o)
        self.assertIn('value="%s"' % VIJANDIG_ESC, a.tekst)
        self.assertNotIn(VIJANDIG, a.tekst)
        self.assertEqual([velden["eid%d_%s" % (i, lid)] for i in (1, 2, 3) for lid in ("naam", "datum", "tijden")],
                         ["Eid al-Fitr", "2027-03-10", "08:00, 09:30", "Eid al-Adha", "2027-05-17",
                          "07:45, 09:00, 10:15", "", "", ""])
        self.assertEqual((velden["imsak"], velden["hijri_correctie"], velden["gebed_min_jumua"]), ("-10", "-1", "45"))

        # Emptied: the keys go (a correction of 0 among them), the defaults apply again.
        for naam in list(velden):
            if naam.startswith(("imsak", "eid", "stil", "gebed_min_")):
                velden[naam] = ""
        velden["hijri_correctie"] = "0"
        a = o.post_form("/beheer/moskee/as-salam/gegevens", velden)
        self.assertEqual(a.status, 200, a.tekst)
        with open(pad, encoding="utf-8") as f:
            self.assertEqual(f.read(), json_tekst({"name": "Moskee As-Salam", "city": "Goirle",
                                                   "eigen_sleutel": {"blijft": True}}))
        self.assertEqual(git(self.map, "log", "-1", "--format=%s", "--", "as-salam").strip(),
                         "Gegevens: imsak, hijri_correctie, eid, scherm")

    def test_gegevens_ramadan_eid_scherm_fouten(self):
        pad = self.zet_details({"name": "Moskee As-Salam", "imsak": "-10", "hijri_correctie": 1,
                                "eid": [{"naam": "Eid al-Fitr", "datum": "2027-03-10", "tijden": ["08:00", "09:30"]},
                                        {"naam": "Eid al-Adha", "datum": "2027-05-17", "tijden": ["07:45"]}],
                                "scherm": {"stil_min": 1, "gebed_min": {"isha": 10}}})
        o = self.ingelogd("omar", ANDER)
        _, velden = self.details_velden(o)
        with open(pad, "rb") as f:
            voor = f.read()
        kop = git(self.map, "rev-parse", "HEAD")
        gevallen = [
            ({"imsak": "10"}, '"imsak" is geen -minuten voor fajr (-0 tot -120)'),
            ({"imsak": "-121"}, '"imsak" is geen -minuten voor fajr (-0 tot -120)'),
            ({"hijri_correctie": "3"}, '"hijri_correctie" is geen geheel getal van -2 tot 2'),
            ({"hijri_correctie": "1.5"}, '"Hijri-correctie (dagen)" is geen geheel getal'),
            ({"hijri_correctie": "+-1"}, '"Hijri-correctie (dagen)" is geen geheel getal'),
            ({"stil_min": "31"}, '"scherm": "stil_min" is geen geheel getal van 0 tot 30'),
            ({"stil_min": "1.0"}, '"Stiltetekst (minuten)" is geen geheel getal'),
            ({"gebed_min_isha": "121"}, '"scherm": "gebed_min": "isha" is geen geheel getal van 0 tot 120'),
            ({"gebed_min_jumua": "-1"}, '"scherm": "gebed_min": "jumua" is geen geheel getal van 0 tot 120'),
            ({"gebed_min_eid": "twintig"}, '"Donker bij Eid (minuten)" is geen geheel getal'),
            ({"gebed_min_fajr": "99999999999999999999"}, '"Donker bij Fajr (minuten)" is geen geheel getal'),
            ({"eid1_datum": "10-03-2027"}, '"eid" nr. 1: "datum" is geen datum JJJJ-MM-DD'),
            ({"eid1_tijden": "09:30 en 08:00"}, '"eid" nr. 1: "tijden": 08:00 niet na 09:30'),
            ({"eid1_tijden": "8:00"}, '"eid" nr. 1: "tijden": "8:00" is geen tijd HH:MM'),
            ({"eid1_tijden": "06:00 07:00 08:00 09:00 10:00 11:00"},
             '"eid" nr. 1: "tijden" is geen lijst van 1 tot 5 tijden HH:MM'),
            ({"eid1_tijden": ""}, '"eid" nr. 1: "tijden" ontbreekt'),
            ({"eid2_naam": ""}, '"eid" nr. 2: "naam" ontbreekt of is geen tekst'),
            ({"eid3_naam": "Eid", "eid3_datum": "2027-03-10", "eid3_tijden": "08:00"},
             '"eid": datum 2027-03-10 staat er twee keer in'),
        ]
        for fout, reden in gevallen:
            with self.subTest(fout=fout):
                a = o.post_form("/beheer/moskee/as-salam/gegevens", {**velden, **fout})
                self.assertEqual(a.status, 422, a.tekst)
                self.assertIn("<li>%s</li>" % html.escape(reden), a.tekst)
                # What was typed stays in the form.
                getoond = formuliervelden(a.tekst, "/beheer/moskee/as-salam/gegevens")
                self.assertEqual({naam: getoond.get(naam) for naam in fout}, fout)
                with open(pad, "rb") as f:
                    self.assertEqual(f.read(), voor)
                self.assertEqual(git(self.map, "rev-parse", "HEAD"), kop)

    def test_gegevens_ongewijzigd_opgeslagen(self):
        eids = [{"naam": "Eid al-Fitr", "datum": "2027-03-10", "tijden": ["08:00"]},
                {"naam": "Eid al-Adha", "datum": "2027-05-17", "tijden": ["07:30", "09:00", "10:30"]}]
        for datum in ("2028-02-27", "2028-05-05", "2029-02-14", "2029-04-24", "2030-02-04", "2030-04-13",
                      "2031-01-24", "2031-04-02", "2032-01-14", "2032-03-22"):
            eids.append({"naam": "Eid", "datum": datum, "tijden": ["08:30"]})
        d = {"name": "Moskee As-Salam", "label": "As-Salam", "city": "Goirle", "lat": 51.5208, "lng": 5.0686,
             "jumua": ["13:15", "14:30"], "iqamah": {"fajr": "+20", "isha": "+10"}, "eigen_sleutel": [1, "twee"],
             "imsak": "-15", "hijri_correctie": 0, "eid": eids,
             "scherm": {"stil": "Zet uw telefoon uit", "stil_min": 0,
                        "gebed_min": {"fajr": 12, "dhuhr": 11, "asr": 10, "maghrib": 7, "isha": 13, "jumua": 45,
                                      "eid": 30}}}
        pad = self.zet_details(d)
        o = self.ingelogd("omar", ANDER)
        a, velden = self.details_velden(o)
        # Ten Eids on the form; the two after them are kept as they are.
        self.assertIn("eid10_naam", velden)
        self.assertNotIn("eid11_naam", velden)
        self.assertIn("meer Eids dan hier staan", a.tekst)
        kop = git(self.map, "rev-parse", "HEAD")
        a = o.post_form("/beheer/moskee/as-salam/gegevens", velden)
        self.assertEqual(a.status, 200, a.tekst)
        self.assertIn("Gegevens: niets gewijzigd", a.tekst)
        with open(pad, encoding="utf-8") as f:
            self.assertEqual(f.read(), json_tekst(d))
        self.assertEqual(git(self.map, "rev-parse", "HEAD"), kop)

        # A form without the newer fields (a page opened before they were there) leaves their keys.
        _, velden = self.details_velden(o)
        oud = {naam: velden[naam] for naam in ("basis", "naam", "stad", "lat", "lng", "jumua1", "jumua2", "jumua3",
                                               "iqamah_fajr", "iqamah_dhuhr", "iqamah_asr", "iqamah_maghrib",
                                               "iqamah_isha")}
        a = o.post_form("/beheer/moskee/as-salam/gegevens", {**oud, "stad": "Tilburg"})
        self.assertEqual(a.status, 200, a.tekst)
        self.assertIn("Gegevens: city", a.tekst)
        with open(pad, encoding="utf-8") as f:
            self.assertEqual(f.read(), json_tekst({**d, "city": "Tilburg"}))

    def test_mededeling_plaatsen_en_beeindigen(self):
        vandaag = datetime.date.today()
        publiek = Dienst(BIN, "--moskeeen", self.map).start()
        try:
            o = self.ingelogd("omar", ANDER)
            a = o.get("/beheer/moskee/an-noor")
            for label in ('<label for="mededeling">Mededeling</label>', '<label for="van">Van</label>',
                          '<label for="tot">Tot</label>', 'type="date"', ">Plaatsen</button>"):
                self.assertIn(label, a.tekst)
            deel = a.tekst[a.tekst.index("/mededeling\""):]
            basis = verborgen(deel, "basis")
            velden = {"mededeling": VIJANDIG, "van": vandaag.isoformat(),
                      "tot": (vandaag + datetime.timedelta(days=1)).isoformat(), "basis": basis}
            for fout in ({"mededeling": "x" * 281}, {"tot": (vandaag - datetime.timedelta(days=1)).isoformat()},
                         {"van": "morgen"}):
                a = o.post_form("/beheer/moskee/an-noor/mededeling", {**velden, **fout})
                self.assertEqual(a.status, 422, fout)
            self.assertFalse(os.path.exists(os.path.join(self.map, "an-noor", "mededelingen.json")))
            a = o.post_form("/beheer/moskee/an-noor/mededeling", velden)
            self.assertEqual(a.status, 200, a.tekst)
            self.assertIn("&lt;img src=x onerror=alert(1)&gt;", a.tekst)
            self.assertNotIn(VIJANDIG, a.tekst)
            self.assertEqual(git(self.map, "log", "-1", "--format=%an", "--", "an-noor").strip(), "omar")

            def publieke_pagina(bevat):
                eind = time.monotonic() + 30
                while True:
                    tekst = Klant(publiek.basis).get("/moskee/an-noor").tekst
                    if (VIJANDIG_ESC in tekst) == bevat or time.monotonic() > eind:
                        return tekst
                    time.sleep(0.2)

            tekst = publieke_pagina(True)
            self.assertIn(VIJANDIG_ESC, tekst)
            self.assertNotIn(VIJANDIG, tekst)
            r = subprocess.run([BIN, "--controleer", "--moskeeen", self.map], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout)

            a = o.get("/beheer/moskee/an-noor")
            deel = a.tekst[a.tekst.index("/mededeling-beeindigen"):]
            a = o.post_form("/beheer/moskee/an-noor/mededeling-beeindigen",
                            {"id": verborgen(deel, "id"), "basis": verborgen(deel, "basis")})
            self.assertIn("Beëindigd", a.tekst)
            self.assertNotIn(VIJANDIG_ESC, publieke_pagina(False))
        finally:
            publiek.stop()
        # A broken file is reported by the folder's check.
        with tempfile.TemporaryDirectory() as tmp:
            schrijf_moskee(tmp, "x", "X", "Y")
            with open(os.path.join(tmp, "x", "mededelingen.json"), "w") as f:
                f.write('{"mededelingen": [{"id": "a", "tekst": "", "van": "2026-12-01", "tot": "2026-12-02"}]}')
            r = subprocess.run([BIN, "--controleer", "--moskeeen", tmp], capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("mededelingen.json", r.stdout)

    def test_rooster_met_imsak_kolom(self):
        """A table's own Imsak column is published as it is; an empty cell keeps moskee.json's rule."""
        self.zet_details({"name": "Moskee An-Noor", "city": "Breda", "imsak": "-10"}, slug="an-noor")
        o = self.ingelogd("omar", ANDER)
        regels = tabel(10, 3, kop="date,fajr,sunrise,dhuhr,asr,maghrib,isha,imsak").decode().splitlines()
        regels = [regels[0], regels[1] + ",05:55", regels[2] + ",", regels[3] + ",05:57"]
        a = o.post_bestand("/beheer/moskee/an-noor/controleren", "imsak.csv", ("\n".join(regels) + "\n").encode())
        self.assertEqual(a.status, 200, a.tekst)
        a = o.post_form("/beheer/moskee/an-noor/publiceren",
                        {"klaar": verborgen(a.tekst, "klaar"), "basis": verborgen(a.tekst, "basis")})
        self.assertIn("Gepubliceerd", a.tekst)
        gepubliceerd = self.rooster("an-noor").decode().splitlines()
        self.assertTrue(gepubliceerd[0].endswith(",imsak"), gepubliceerd[0])
        self.assertEqual([r.rsplit(",", 1)[1] for r in gepubliceerd[1:]], ["05:55", "", "05:57"])

    def test_trage_lichamen_houden_geen_werker(self):
        k = self.ingelogd()
        host, poort = k.host.rsplit(":", 1)
        traag = []
        try:
            # More bodies trickling in than the back office has workers (4).
            for _ in range(8):
                s = socket.create_connection((host, int(poort)), timeout=30)
                s.sendall(("POST /beheer/moskee/al-amal/controleren HTTP/1.1\r\nHost: %s\r\nCookie: %s\r\n"
                           "Origin: %s\r\nContent-Type: multipart/form-data; boundary=x\r\n"
                           "Content-Length: 100000\r\n\r\n--x\r\n" % (k.host, k.koekje, k.basis)).encode())
                traag.append(s)
            # Pages, a check and a login (a password hash) are answered meanwhile.
            self.assertEqual(k.get("/beheer/moskee/al-amal").status, 200)
            self.assertEqual(k.post_bestand("/beheer/moskee/al-amal/controleren", "r.csv", tabel(10)).status, 200)
            self.assertEqual(Klant(self.dienst.basis).inloggen("fatima", WACHTWOORD).status, 303)
        finally:
            for s in traag:
                s.close()

    def test_publieke_dienst_kent_geen_beheer(self):
        publiek = Dienst(BIN, "--moskeeen", self.map).start()
        try:
            c = Klant(publiek.basis)
            for pad in ("/beheer", "/beheer/", "/beheer/moskee/al-amal"):
                self.assertEqual(c.get(pad).status, 404, pad)
            # The back office's pages carry the public pages' policy.
            self.assertEqual(Klant(self.dienst.basis).get("/beheer/").kop("Content-Security-Policy"),
                             c.get("/moskee/al-amal").kop("Content-Security-Policy"))
            self.assertIn(c.post_form("/beheer/inloggen", {"gebruikersnaam": "fatima",
                                                           "wachtwoord": WACHTWOORD}).status, (404, 405))
        finally:
            publiek.stop()


class BeheerTls(unittest.TestCase):
    """The cookie is Secure over the back office's own TLS, and behind the trusted proxy's."""

    def test_koekje_veilig(self):
        with tempfile.TemporaryDirectory() as tmp:
            map_ = os.path.join(tmp, "moskeeen")
            schrijf_moskee(map_, "al-amal", "Moskee Al-Amal", "Tilburg")
            gebruikers = os.path.join(tmp, "gebruikers")
            maak_account(gebruikers, "fatima", "al-amal", WACHTWOORD)
            cert, key, ca = maak_certificaten(tmp)
            with beheer(map_, gebruikers, "--cert", cert, "--key", key) as d:
                k = Klant(d.basis, ca=ca)
                a = k.inloggen("fatima", WACHTWOORD)
                self.assertEqual(a.status, 303)
                self.assertIn("Secure", [x.strip() for x in a.kop("Set-Cookie").split(";")])
            with beheer(map_, gebruikers, "--proxy", "127.0.0.1") as d:
                for proto, veilig in (("https", True), ("http", False)):
                    k = Klant(d.basis)
                    a = k.inloggen("fatima", WACHTWOORD, koppen={"X-Forwarded-Proto": proto,
                                                                  "Origin": "%s://%s" % (proto, k.host)})
                    self.assertEqual(a.status, 303, proto)
                    self.assertEqual("Secure" in [x.strip() for x in a.kop("Set-Cookie").split(";")], veilig, proto)
            with beheer(map_, gebruikers) as d:
                # Without --proxy the header counts for nothing (and the origin must be http then).
                k = Klant(d.basis)
                a = k.inloggen("fatima", WACHTWOORD, koppen={"X-Forwarded-Proto": "https"})
                self.assertEqual(a.status, 303)
                self.assertNotIn("Secure", a.kop("Set-Cookie"))
            # Plain HTTP on an address other than loopback is refused.
            r = subprocess.run([BIN, "--beheer", "--moskeeen", map_, "--gebruikers", gebruikers,
                                "--listen", "0.0.0.0:0"], capture_output=True, timeout=30)
            self.assertEqual(r.returncode, 2)


class BeheerRemming(unittest.TestCase):
    """10 wrong passwords, then the right one: 429 with Retry-After."""

    def test_tien_fout_dan_goed(self):
        with tempfile.TemporaryDirectory() as tmp:
            map_ = os.path.join(tmp, "moskeeen")
            schrijf_moskee(map_, "al-amal", "Moskee Al-Amal", "Tilburg")
            gebruikers = os.path.join(tmp, "gebruikers")
            maak_account(gebruikers, "fatima", "al-amal", WACHTWOORD)
            with beheer(map_, gebruikers) as d:
                k = Klant(d.basis)
                statussen = [k.inloggen("fatima", "fout-%d" % i).status for i in range(10)]
                self.assertEqual(statussen[:5], [401] * 5)
                self.assertEqual(statussen[5:], [429] * 5)
                a = k.inloggen("fatima", WACHTWOORD)
                self.assertEqual(a.status, 429)
                self.assertGreater(int(a.kop("Retry-After")), 0)
                self.assertIsNone(k.koekje)
                # An unknown account is answered alike.
                self.assertEqual(k.inloggen("niemand", "wat-dan-ook").status, 429)


if __name__ == "__main__":
    unittest.main()
