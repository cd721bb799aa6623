"""Helpers for the back office's tests: accounts made with the account command, the back office
as a child process, and a small HTTP client that keeps the session cookie and the form token."""

import http.client
import os
import re
import ssl
import subprocess
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dienst"))
from dienst_hulp import Dienst, maak_certificaten, schrijf_moskee  # noqa: E402,F401

BIN = os.environ.get("TERVALO_DIENST", "tervalo-dienst")


def maak_account(pad, naam, moskeeen, wachtwoord):
    r = subprocess.run([BIN, "--gebruikers", pad, "--gebruiker", naam, "--moskee", moskeeen],
                       input=(wachtwoord + "\n").encode(), capture_output=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError("account %s: %r" % (naam, r.stderr))


def beheer(map_, gebruikers, *extra, **kw):
    return Dienst(BIN, "--beheer", "--moskeeen", map_, "--gebruikers", gebruikers, *extra, **kw)


def multipart(velden, bestanden):
    """A multipart/form-data body: velden {naam: tekst}, bestanden {naam: (bestandsnaam, bytes)}."""
    grens = "----tervalo" + uuid.uuid4().hex
    delen = []
    for naam, waarde in velden.items():
        delen.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n" % (grens, naam)).encode()
                     + waarde.encode() + b"\r\n")
    for naam, (bestandsnaam, inhoud) in bestanden.items():
        delen.append(("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" % (grens, naam, bestandsnaam)).encode()
                     + inhoud + b"\r\n")
    delen.append(("--%s--\r\n" % grens).encode())
    return b"".join(delen), "multipart/form-data; boundary=" + grens


class Antwoord:
    def __init__(self, status, koppen, body):
        self.status = status
        self.koppen = koppen  # list of (name, value)
        self.body = body
        self.tekst = body.decode("utf-8", "replace")

    def kop(self, naam):
        for k, v in self.koppen:
            if k.lower() == naam.lower():
                return v
        return None

    def koppen_van(self, naam):
        return [v for k, v in self.koppen if k.lower() == naam.lower()]


class Klant:
    """One browser: its cookie, its origin, the last form token it was given."""

    def __init__(self, basis, ca=None):
        self.basis = basis
        m = re.match(r"(https?)://([^/]+)$", basis)
        self.tls = m.group(1) == "https"
        self.host = m.group(2)
        self.ca = ca
        self.koekje = None
        self.token = None

    def verbinding(self):
        host, poort = self.host.rsplit(":", 1)
        if self.tls:
            ctx = ssl.create_default_context(cafile=self.ca)
            return http.client.HTTPSConnection(host, int(poort), context=ctx, timeout=60)
        return http.client.HTTPConnection(host, int(poort), timeout=60)

    def vraag(self, methode, pad, body=None, koppen=None, oorsprong=True):
        k = dict(koppen or {})
        if self.koekje and "Cookie" not in k:
            k["Cookie"] = self.koekje
        if methode == "POST" and oorsprong is True:
            k.setdefault("Origin", self.basis)
        c = self.verbinding()
        try:
            c.request(methode, pad, body=body, headers=k)
            r = c.getresponse()
            a = Antwoord(r.status, r.getheaders(), r.read())
        finally:
            c.close()
        for waarde in a.koppen_van("Set-Cookie"):
            naam_waarde = waarde.split(";", 1)[0]
            if naam_waarde.startswith("tervalo_beheer="):
                self.koekje = naam_waarde if naam_waarde != "tervalo_beheer=" else None
        m = re.search(r'name="formtoken" value="([0-9a-f]{64})"', a.tekst)
        if m:
            self.token = m.group(1)
        return a

    def get(self, pad, **kw):
        return self.vraag("GET", pad, **kw)

    def post_form(self, pad, velden, token=True, **kw):
        from urllib.parse import urlencode
        v = dict(velden)
        if token and self.token:
            v["formtoken"] = self.token
        return self.vraag("POST", pad, body=urlencode(v).encode(),
                          koppen={"Content-Type": "application/x-www-form-urlencoded", **kw.pop("koppen", {})}, **kw)

    def post_bestand(self, pad, bestandsnaam, inhoud, token=True, **kw):
        velden = {"formtoken": self.token} if token and self.token else {}
        body, soort = multipart(velden, {"rooster": (bestandsnaam, inhoud)})
        return self.vraag("POST", pad, body=body, koppen={"Content-Type": soort, **kw.pop("koppen", {})}, **kw)

    def inloggen(self, naam, wachtwoord, **kw):
        self.get("/beheer/")
        return self.post_form("/beheer/inloggen", {"gebruikersnaam": naam, "wachtwoord": wachtwoord},
                              token=False, **kw)


def verborgen(tekst, naam):
    m = re.search(r'name="%s" value="([^"]*)"' % re.escape(naam), tekst)
    return m.group(1) if m else None
