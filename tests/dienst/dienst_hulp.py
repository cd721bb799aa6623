"""Helpers for tests and benchmarks that run the real tervalo-dienst: a throw-away CA
with a server certificate (openssl), mosque folders, and the service as a child process."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

BRON = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SAMPLE = os.path.join(BRON, "data", "nginx-tervalo-dienst.conf")


def maak_certificaten(map_, host="127.0.0.1"):
    """A fresh CA and a server certificate for 127.0.0.1/localhost signed by it.
    Returns (cert, key, ca) paths inside map_."""
    cnf = os.path.join(map_, "openssl.cnf")
    with open(cnf, "w", encoding="utf-8") as f:
        f.write("[req]\ndistinguished_name = dn\nprompt = no\n[dn]\nCN = Tervalo test CA\n"
                "[v3_ca]\nbasicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
                "subjectKeyIdentifier = hash\n"
                "[server]\nbasicConstraints = critical, CA:FALSE\n"
                "keyUsage = critical, digitalSignature, keyEncipherment\nextendedKeyUsage = serverAuth\n"
                f"subjectAltName = IP:{host}, DNS:localhost\n"
                "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=map_, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    openssl("req", "-x509", "-new", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "30",
            "-config", cnf, "-extensions", "v3_ca")
    openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr", "-config", cnf,
            "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-set_serial", str(int.from_bytes(os.urandom(8), "big")), "-days", "30",
            "-extfile", cnf, "-extensions", "server", "-out", "server.pem")
    return (os.path.join(map_, "server.pem"), os.path.join(map_, "server.key"),
            os.path.join(map_, "ca.pem"))


def schrijf_moskee(map_, slug, naam, stad, jumua="13:30", dagen=31, minuten=0, jaar=2026, maand=12):
    """A mosque folder with moskee.json and a CSV table of `dagen` days from the 1st of the month."""
    d = os.path.join(map_, slug)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "moskee.json.tmp"), "w", encoding="utf-8") as f:
        f.write('{"name": "%s", "label": "", "city": "%s", "jumua": "%s"}\n' % (naam, stad, jumua))
    os.replace(os.path.join(d, "moskee.json.tmp"), os.path.join(d, "moskee.json"))
    m = minuten % 10
    regels = ["date,fajr,sunrise,dhuhr,asr,maghrib,isha"]
    for dag in range(1, dagen + 1):
        regels.append("%04d-%02d-%02d,06:%02d,08:%02d,12:%02d,14:%02d,16:%02d,18:%02d"
                      % (jaar, maand, dag, 10 + m, 20 + m, 30 + m, 10 + m, 30 + m, 20 + m))
    with open(os.path.join(d, "rooster.csv.tmp"), "w", encoding="utf-8") as f:
        f.write("\n".join(regels) + "\n")
    os.replace(os.path.join(d, "rooster.csv.tmp"), os.path.join(d, "rooster.csv"))


def nginx_config(tmp, poort, replicas, cert, key, cache=True):
    """The sample, with its production values replaced by the test's, inside a minimal main
    configuration that runs nginx unprivileged in the foreground."""
    with open(SAMPLE, encoding="utf-8") as f:
        tekst = f.read()
    vervang = [
        ("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % poort),
        ("/etc/tervalo/fullchain.pem", cert),
        ("/etc/tervalo/privkey.pem", key),
        ("/var/cache/nginx/tervalo", os.path.join(tmp, "cache")),
        ("/var/log/nginx/tervalo-access.log", os.path.join(tmp, "access.log")),
        ("server 127.0.0.1:8080", "server 127.0.0.1:%d" % replicas[0]),
        ("server 127.0.0.1:8082", "server 127.0.0.1:%d" % replicas[1]),
    ]
    if not cache:
        vervang.append(("proxy_cache tervalo;", "proxy_cache off;"))
    for oud, nieuw in vervang:
        if oud not in tekst:
            raise RuntimeError("the nginx sample no longer holds %r" % oud)
        tekst = tekst.replace(oud, nieuw)
    with open(os.path.join(tmp, "tervalo.conf"), "w", encoding="utf-8") as f:
        f.write(tekst)
    hoofd = os.path.join(tmp, "nginx.conf")
    gebruiker = ""
    if os.geteuid() == 0:
        # nginx started by root runs its worker as an unprivileged user: give that user the
        # cache and temporary folders.
        gebruiker = "user nobody nogroup;\n"
        os.chmod(tmp, 0o755)
        for d in ("cache", "body", "proxy", "fcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(tmp, d), exist_ok=True)
            os.chmod(os.path.join(tmp, d), 0o777)
    with open(hoofd, "w", encoding="utf-8") as f:
        f.write(gebruiker)
        f.write("daemon off;\nworker_processes auto;\npid %s/nginx.pid;\nerror_log %s/error.log warn;\n"
                "events { worker_connections 1024; }\n"
                "http {\n  client_body_temp_path %s/body;\n  proxy_temp_path %s/proxy;\n"
                "  fastcgi_temp_path %s/fcgi;\n  uwsgi_temp_path %s/uwsgi;\n  scgi_temp_path %s/scgi;\n"
                "  access_log off;\n  include %s/tervalo.conf;\n}\n"
                % ((tmp,) * 7 + (tmp,)))
    return hoofd


def start_nginx(tmp, conf, poort, wacht=20):
    """nginx (Debian's /usr/sbin/nginx) with the configuration `conf`, in the foreground as a
    child; returns the process once it accepts on `poort`."""
    import socket
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    proc = subprocess.Popen([nginx, "-c", conf, "-p", tmp], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    eind = time.monotonic() + wacht
    while time.monotonic() < eind:
        if proc.poll() is not None:
            raise RuntimeError("nginx ended early")
        try:
            socket.create_connection(("127.0.0.1", poort), timeout=1).close()
            return proc
        except OSError:
            time.sleep(0.1)
    stop_nginx(proc)
    raise RuntimeError("nginx does not listen on %d" % poort)


def stop_nginx(proc):
    proc.send_signal(signal.SIGQUIT)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class Dienst:
    """tervalo-dienst as a child process on a free port (--listen 127.0.0.1:0); stops it on exit."""

    def __init__(self, binary, *args, preexec_fn=None, stderr_pad=None):
        self.binary = binary
        self.args = list(args)
        self.preexec_fn = preexec_fn
        self.stderr_pad = stderr_pad
        self.proc = None
        self.basis = None
        self.poort = None
        self._stderr = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self, listen="127.0.0.1:0", wacht=20):
        if self.stderr_pad is None:
            fd, self.stderr_pad = tempfile.mkstemp(prefix="tervalo-dienst-", suffix=".err")
            os.close(fd)
        self._stderr = open(self.stderr_pad, "ab")
        self.proc = subprocess.Popen([self.binary, "--listen", listen, *self.args],
                                     stdout=subprocess.PIPE, stderr=self._stderr,
                                     preexec_fn=self.preexec_fn, start_new_session=True)
        regel = b""
        eind = time.monotonic() + wacht
        while time.monotonic() < eind and not regel.endswith(b"\n"):
            b = self.proc.stdout.read(1)
            if not b:
                break
            regel += b
        m = re.search(rb"luistert op (https?://\S+):(\d+)", regel)
        if not m:
            self.stop()
            raise RuntimeError("tervalo-dienst did not start: %r %s" % (regel, self.stderr()))
        self.basis = (m.group(1) + b":" + m.group(2)).decode()
        self.poort = int(m.group(2))
        return self

    def stderr(self):
        try:
            with open(self.stderr_pad, "r", encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def signaal(self, nr):
        self.proc.send_signal(nr)

    def stop(self, timeout=15):
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc.stdout:
            self.proc.stdout.close()
        if self._stderr:
            self._stderr.close()
        status = self.proc.returncode
        self.proc = None
        return status
