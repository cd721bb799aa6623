#!/usr/bin/env python3
"""Local stand-in for the prayer-times service and the Nominatim search, over HTTPS.

    python3 tools/standin/standin.py --port PORT --state-dir DIR [--host 127.0.0.1] [--ca-out PATH]

Makes a throw-away CA and a server certificate in DIR at every start, listens on
HOST:PORT (PORT 0 picks a free port), writes DIR/ca.pem (and --ca-out), DIR/port,
prints "READY <port>" and serves until SIGTERM/SIGINT. Every request is logged to
DIR/requests.jsonl; DIR/rules.json (read afresh per request) changes the answers.
Standard library only, plus the openssl command-line tool. See README.md.
"""

import argparse
import datetime as dt
import json
import math
import os
import secrets
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
DATA_FILE = os.path.join(HERE, "data.json")

ENDPOINTS = {
    "/api/v1/salaat": "salaat",
    "/api/v1/masaajid": "masaajid",
    "/search": "search",
}
DETAIL_PREFIX = "/api/v1/masaajid/"
# Paths under this prefix get the default answer of the endpoint behind it,
# whatever rules.json says: a redirect target that does not redirect again.
DIRECT_PREFIX = "/direct"

SOURCES = ("zarvo", "awqati", "diyanet", "mawaqit", "custom")


# ---------------------------------------------------------------------------
# Certificates


# The tests set the programs' clocks to fixed days (faketime): the certificates are made valid
# from 2020 to 2040 (openssl under faketime), so that a clock set before the moment they were made
# still trusts them. Without faketime: valid from now, 30 days.
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
GELDIG_VAN = "2020-01-01 00:00:00"
GELDIG_DAGEN = "7300" if os.path.exists(FAKETIME_LIB) else "30"


def _openssl(*args, cwd):
    env = dict(os.environ)
    if os.path.exists(FAKETIME_LIB):
        env.update({"LD_PRELOAD": FAKETIME_LIB, "FAKETIME": "@" + GELDIG_VAN})
    subprocess.run(["openssl", *args], cwd=cwd, check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(state_dir, host, names=()):
    """A fresh CA and a server certificate signed by it; returns (cert, key, ca) paths."""
    tag = secrets.token_hex(4)
    san = ["IP:127.0.0.1", "DNS:localhost"] + ["DNS:" + n for n in names]
    if host not in ("127.0.0.1", "localhost", "", "0.0.0.0", "::"):
        try:
            socket.inet_pton(socket.AF_INET6 if ":" in host else socket.AF_INET, host)
            san.append("IP:" + host)
        except OSError:
            san.append("DNS:" + host)
    cnf = os.path.join(state_dir, "openssl.cnf")
    with open(cnf, "w", encoding="utf-8") as f:
        f.write(
            "[req]\n"
            "distinguished_name = dn\n"
            "prompt = no\n"
            "[dn]\n"
            f"CN = Tervalo stand-in CA {tag}\n"
            "[v3_ca]\n"
            "basicConstraints = critical, CA:TRUE\n"
            "keyUsage = critical, keyCertSign, cRLSign\n"
            "subjectKeyIdentifier = hash\n"
            "[server]\n"
            "basicConstraints = critical, CA:FALSE\n"
            "keyUsage = critical, digitalSignature, keyEncipherment\n"
            "extendedKeyUsage = serverAuth\n"
            f"subjectAltName = {', '.join(san)}\n"
            "subjectKeyIdentifier = hash\n"
            "authorityKeyIdentifier = keyid\n")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", "-new", *ec, "-keyout", "ca.key", "-out", "ca.new.pem",
             "-days", GELDIG_DAGEN, "-config", cnf, "-extensions", "v3_ca", cwd=state_dir)
    _openssl("req", "-new", *ec, "-keyout", "server.key", "-out", "server.csr",
             "-config", cnf, "-subj", f"/CN=localhost {tag}", cwd=state_dir)
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.new.pem", "-CAkey", "ca.key",
             "-set_serial", str(int.from_bytes(secrets.token_bytes(8), "big")),
             "-days", GELDIG_DAGEN, "-extfile", cnf, "-extensions", "server",
             "-out", "server.pem", cwd=state_dir)
    return (os.path.join(state_dir, "server.pem"), os.path.join(state_dir, "server.key"),
            os.path.join(state_dir, "ca.new.pem"))


# ---------------------------------------------------------------------------
# Prayer times: NOAA-style solar position, one day, local time zone


def _julian_day(y, m, d):
    if m <= 2:
        y -= 1
        m += 12
    a = y // 100
    b = 2 - a + a // 4
    return math.floor(365.25 * (y + 4716)) + math.floor(30.6001 * (m + 1)) + d + b - 1524.5


def _sun_position(jd):
    """Declination (degrees) and equation of time (hours) for a Julian day."""
    n = jd - 2451545.0
    g = math.radians((357.529 + 0.98560028 * n) % 360)
    q = (280.459 + 0.98564736 * n) % 360
    lam = math.radians((q + 1.915 * math.sin(g) + 0.020 * math.sin(2 * g)) % 360)
    e = math.radians(23.439 - 0.00000036 * n)
    ra = math.degrees(math.atan2(math.cos(e) * math.sin(lam), math.cos(lam))) / 15.0
    eqt = q / 15.0 - (ra % 24)
    eqt = (eqt + 12) % 24 - 12
    decl = math.degrees(math.asin(math.sin(e) * math.sin(lam)))
    return decl, eqt


class _Day:
    def __init__(self, lat, lng, jd):
        self.lat, self.lng, self.jd = lat, lng, jd

    def _pos(self, t):
        return _sun_position(self.jd + t / 24.0)

    def noon(self, t):
        _, eqt = self._pos(t)
        return (12 - eqt) % 24  # local solar noon, in hours of mean time at lng 0

    def time_at_altitude(self, alt, t, after_noon):
        """Hours of the moment the sun is at altitude alt; None when it never is."""
        decl, _ = self._pos(t)
        la, de = math.radians(self.lat), math.radians(decl)
        c = (math.sin(math.radians(alt)) - math.sin(la) * math.sin(de)) / (math.cos(la) * math.cos(de))
        if c < -1 or c > 1:
            return None
        h = math.degrees(math.acos(c)) / 15.0
        noon = self.noon(t)
        return noon + h if after_noon else noon - h

    def asr_altitude(self, t, factor=1):
        decl, _ = self._pos(t)
        return math.degrees(math.atan(1.0 / (factor + math.tan(math.radians(abs(self.lat - decl))))))


def compute_times(lat, lng, date, fajr_angle=18.0, isha_angle=17.0, tz_hours=0.0):
    """Times of the day in local hours (floats), every key present."""
    jd = _julian_day(date.year, date.month, date.day) - lng / 360.0

    def solve(day, fn, guess):
        t = guess
        for _ in range(3):  # refine with the sun's position at the moment itself
            v = fn(t)
            if v is None:
                return None
            t = v
        return t

    def calc(use_lat):
        day = _Day(use_lat, lng, jd)
        noon = solve(day, day.noon, 12)
        rise = solve(day, lambda t: day.time_at_altitude(-0.833, t, False), 6)
        sset = solve(day, lambda t: day.time_at_altitude(-0.833, t, True), 18)
        asr = solve(day, lambda t: day.time_at_altitude(day.asr_altitude(t), t, True), 15)
        fajr = solve(day, lambda t: day.time_at_altitude(-fajr_angle, t, False), 5)
        isha = solve(day, lambda t: day.time_at_altitude(-isha_angle, t, True), 19)
        return noon, rise, sset, asr, fajr, isha

    noon, rise, sset, asr, fajr, isha = calc(lat)
    if rise is None or sset is None:
        # Midnight sun or polar night: take the times of the nearest latitude
        # where the sun still rises and sets every day.
        noon, rise, sset, asr, fajr, isha = calc(max(-65.0, min(65.0, lat)))
    if asr is None:
        asr = (noon + sset) / 2
    # Fajr and Isha when the twilight angle is never reached, or lies farther
    # from sunrise/sunset than the angle's share of the night (angle / 60).
    night = 24 - (sset - rise)
    fajr_max = night * fajr_angle / 60.0
    isha_max = night * isha_angle / 60.0
    if fajr is None or rise - fajr > fajr_max:
        fajr = rise - fajr_max
    if isha is None or isha - sset > isha_max:
        isha = sset + isha_max
    shift = tz_hours - lng / 15.0
    return {
        "fajr": fajr + shift,
        "sunrise": rise + shift,
        "dhuhr": noon + shift,
        "asr": asr + shift,
        "maghrib": sset + shift,
        "isha": isha + shift,
    }


def hhmm(hours):
    minutes = int(math.floor(hours * 60 + 0.5)) % (24 * 60)
    return f"{minutes // 60:02d}:{minutes % 60:02d}"


def local_utc_offset_hours(date):
    """Offset of the machine's local time zone (TZ honoured) at noon of date."""
    noon = time.mktime((date.year, date.month, date.day, 12, 0, 0, 0, 0, -1))
    off = dt.datetime.fromtimestamp(noon).astimezone().utcoffset()
    return off.total_seconds() / 3600.0


# ---------------------------------------------------------------------------
# Answers


def load_data():
    with open(DATA_FILE, encoding="utf-8") as f:
        return json.load(f)


def _number(text):
    try:
        v = float(text)
    except (TypeError, ValueError):
        return None
    return v if math.isfinite(v) else None


def answer_salaat(q, data):
    def fail(msg):
        return 400, {"success": False, "message": msg}

    source = q.get("source", "zarvo")
    if source not in SOURCES:
        return fail(f"unknown source: {source}")
    lat, lng = _number(q.get("lat")), _number(q.get("lng"))
    if lat is None or lng is None or not -90 <= lat <= 90 or not -180 <= lng <= 180:
        return fail("lat and lng must be numbers in range")
    if "date" in q:
        try:
            date = dt.date.fromisoformat(q["date"])
        except ValueError:
            return fail("date must be YYYY-MM-DD")
    else:
        date = dt.date.today()
    fajr_angle, isha_angle = 18.0, 17.0
    mosque = None
    day = {"date": date.isoformat(), "source": source}
    if source == "custom":
        fajr_angle = _number(q.get("fajr_angle", "18"))
        isha_angle = _number(q.get("isha_angle", "17"))
        if fajr_angle is None or isha_angle is None or not 0 < fajr_angle < 90 or not 0 < isha_angle < 90:
            return fail("fajr_angle and isha_angle must be numbers between 0 and 90")
    elif source == "mawaqit" and "mosque" in q:
        mosque = next((m for m in data["mosques"] if m["slug"] == q["mosque"]), None)
        if mosque is None:
            return fail(f"unknown mosque: {q['mosque']}")
        lat, lng = mosque["lat"], mosque["lng"]
        day["mosque"] = mosque["slug"]
    times = compute_times(lat, lng, date, fajr_angle, isha_angle, local_utc_offset_hours(date))
    out = {k: hhmm(v) for k, v in times.items()}
    out.update(day)
    if mosque is not None and "iqamah" in mosque:
        out["iqamah"] = {k: hhmm(times[k] + int(na.lstrip("+")) / 60.0) for k, na in mosque["iqamah"].items()}
    return 200, {"success": True, "data": [out]}


def public(mosque):
    """The mosque's record as the service shows it: without its congregation rules."""
    return {k: v for k, v in mosque.items() if k != "iqamah"}


def answer_masaajid(q, data):
    term = q.get("q", "").casefold()
    items = []
    for m in data["mosques"]:
        texts = [m.get(k, "") for k in ("label", "name", "city")]
        if any(term in t.casefold() for t in texts):
            items.append(public(m))
    return 200, {"success": True, "data": items}


def answer_detail(slug, data):
    m = next((m for m in data["mosques"] if m["slug"] == slug), None)
    if m is None:
        return 404, {"success": False, "message": "mosque not found"}
    return 200, {"success": True, "data": public(m)}


def answer_search(q, data):
    term = " ".join(q.get("q", "").split()).casefold()
    try:
        limit = max(1, int(q.get("limit", "10")))
    except ValueError:
        limit = 10
    out = []
    if term:
        for p in data["places"]:
            names = [p["name"].casefold()] + [a.casefold() for a in p.get("aliases", [])]
            if any(n == term or term.startswith(n + ",") or term.startswith(n + " ") for n in names):
                out.append({"place_id": p["place_id"], "lat": p["lat"], "lon": p["lon"],
                            "display_name": p["display_name"], "class": "place",
                            "type": p.get("type", "city")})
    return 200, out[:limit]


# ---------------------------------------------------------------------------
# Server


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def version_string(self):
        return "tervalo-standin/1.0"

    def log_message(self, fmt, *args):  # quiet: the request log is the record
        pass

    def _log_request(self, path, query):
        entry = {"method": self.command, "path": path, "query": query,
                 "headers": [[k, v] for k, v in self.headers.items()]}
        line = json.dumps(entry, ensure_ascii=False) + "\n"
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(line)
                f.flush()

    def _rules(self):
        try:
            with open(self.server.rules_path, encoding="utf-8") as f:
                rules = json.load(f)
            return rules if isinstance(rules, dict) else {}
        except (OSError, ValueError):
            return {}

    def _send(self, status, body, content_type="application/json; charset=utf-8", extra=(), drip=0):
        raw = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(raw)))
        self.send_header("Connection", "close")
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.flush()
        if self.command == "HEAD":
            return
        if drip > 0:
            for i in range(len(raw)):  # one byte at a time, each after a pause
                time.sleep(drip)
                self.wfile.write(raw[i:i + 1])
                self.wfile.flush()
        else:
            self.wfile.write(raw)
            self.wfile.flush()

    def _handle(self):
        self.close_connection = True
        raw_path, sep, query = self.path.partition("?")
        query = query if sep else ""
        self._log_request(raw_path, query)
        if self.command not in ("GET", "HEAD"):
            self._send(405, json.dumps({"success": False, "message": "method not allowed"}))
            return

        path = raw_path
        direct = path.startswith(DIRECT_PREFIX + "/")
        if direct:
            path = path[len(DIRECT_PREFIX):]
        endpoint, slug = ENDPOINTS.get(path), None
        if endpoint is None and path.startswith(DETAIL_PREFIX) and "/" not in path[len(DETAIL_PREFIX):]:
            endpoint = "masaajid_detail"
            slug = urllib.parse.unquote(path[len(DETAIL_PREFIX):], errors="replace")
        if endpoint is None:
            self._send(404, json.dumps({"success": False, "message": "not found"}))
            return

        rule = {} if direct else self._rules().get(endpoint, {})
        if not isinstance(rule, dict):
            rule = {}
        if rule.get("hang"):
            while True:  # the request is read; never answer
                time.sleep(3600)
        delay = rule.get("delay")
        if isinstance(delay, (int, float)) and delay > 0:
            time.sleep(delay)
        if rule.get("redirect"):
            self._send(int(rule.get("status", 302)), "", "text/plain",
                       extra=[("Location", str(rule["redirect"]))])
            return

        if "body" in rule:
            status, body = 200, rule["body"]
            if not isinstance(body, str):
                body = json.dumps(body, ensure_ascii=False)
        elif "json" in rule:
            status, body = 200, json.dumps(rule["json"], ensure_ascii=False)
        else:
            q = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
            data = load_data()
            if endpoint == "salaat":
                status, obj = answer_salaat(q, data)
            elif endpoint == "masaajid":
                status, obj = answer_masaajid(q, data)
            elif endpoint == "masaajid_detail":
                status, obj = answer_detail(slug, data)
            else:
                status, obj = answer_search(q, data)
            body = json.dumps(obj, ensure_ascii=False)
        if "status" in rule:
            status = int(rule["status"])
        drip = rule.get("drip")
        drip = drip if isinstance(drip, (int, float)) and drip > 0 else 0
        self._send(status, body, rule.get("content_type", "application/json; charset=utf-8"), drip=drip)

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _handle


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, addr, ssl_ctx, state_dir):
        self.ssl_ctx = ssl_ctx
        self.log_path = os.path.join(state_dir, "requests.jsonl")
        self.rules_path = os.path.join(state_dir, "rules.json")
        self.log_lock = threading.Lock()
        if ":" in addr[0]:
            self.address_family = socket.AF_INET6
        super().__init__(addr, Handler)

    def finish_request(self, request, client_address):
        # The TLS handshake happens here, on the connection's own thread, so
        # a client that never completes it holds up nobody else.
        request.settimeout(30)
        try:
            tls = self.ssl_ctx.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            tls.settimeout(None)
            self.RequestHandlerClass(tls, client_address, self)
        except (ssl.SSLError, OSError):
            pass
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass  # a client that goes away is not our concern


def _write_atomically(path, text):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description="Local HTTPS stand-in for the prayer-times service and the geocoder.")
    ap.add_argument("--port", type=int, required=True, help="port to listen on; 0 picks a free one")
    ap.add_argument("--state-dir", required=True, help="directory for certificates, port, rules and log")
    ap.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    ap.add_argument("--ca-out", help="also write the CA certificate to this path")
    ap.add_argument("--name", action="append", default=[],
                    help="one more DNS name in the server certificate (repeatable)")
    args = ap.parse_args()

    state_dir = os.path.abspath(args.state_dir)
    os.makedirs(state_dir, exist_ok=True)
    for stale in ("port", "ca.pem"):
        try:
            os.remove(os.path.join(state_dir, stale))
        except FileNotFoundError:
            pass
    open(os.path.join(state_dir, "requests.jsonl"), "w").close()

    cert, key, ca = make_certificates(state_dir, args.host, args.name)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)

    server = Server((args.host, args.port), ctx, state_dir)
    port = server.server_address[1]

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    with open(ca, encoding="utf-8") as f:
        ca_text = f.read()
    if args.ca_out:
        ca_out = os.path.abspath(args.ca_out)
        os.makedirs(os.path.dirname(ca_out), exist_ok=True)
        _write_atomically(ca_out, ca_text)
    os.replace(ca, os.path.join(state_dir, "ca.pem"))
    _write_atomically(os.path.join(state_dir, "port"), f"{port}\n")
    print(f"READY {port}", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except (SystemExit, KeyboardInterrupt):
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
