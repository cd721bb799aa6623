#!/usr/bin/env python3
"""A small HTTP CONNECT proxy on loopback for the tests of the proxy path.

It resolves host names through its own map only (--map NAME=ADDRESS), so a
request for such a name succeeds through this proxy and nowhere else. Every
CONNECT is logged as one line "CONNECT host:port" in --log before the tunnel
opens. Prints "READY <port>" once it listens; ends on SIGTERM or SIGINT.
Standard library only.
"""
import argparse
import select
import signal
import socket
import sys
import threading


def tunnel(a, b):
    socks = [a, b]
    try:
        while True:
            r, _, _ = select.select(socks, [], [], 60)
            if not r:
                return
            for s in r:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        return


def handle(conn, names, log_path, log_lock):
    try:
        conn.settimeout(30)
        head = b""
        while b"\r\n\r\n" not in head:
            part = conn.recv(4096)
            if not part:
                return
            head += part
            if len(head) > 65536:
                return
        line = head.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split()
        if len(parts) != 3 or parts[0] != "CONNECT":
            conn.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = parts[1].rpartition(":")
        with log_lock:
            with open(log_path, "a", encoding="utf-8") as f:
                f.write(f"CONNECT {parts[1]}\n")
        address = names.get(host.lower())
        if address is None:
            conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        try:
            upstream = socket.create_connection((address, int(port)), timeout=10)
        except (OSError, ValueError):
            conn.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        conn.settimeout(None)
        upstream.settimeout(None)
        rest = head.split(b"\r\n\r\n", 1)[1]
        if rest:
            upstream.sendall(rest)
        tunnel(conn, upstream)
        upstream.close()
    except OSError:
        pass
    finally:
        conn.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--map", action="append", default=[], help="NAME=ADDRESS (repeatable)")
    ap.add_argument("--log", required=True, help="file that gets one line per CONNECT")
    args = ap.parse_args()
    names = {}
    for m in args.map:
        name, _, address = m.partition("=")
        names[name.lower()] = address
    open(args.log, "w").close()
    log_lock = threading.Lock()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(64)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(f"READY {server.getsockname()[1]}", flush=True)
    try:
        while True:
            conn, _ = server.accept()
            threading.Thread(target=handle, args=(conn, names, args.log, log_lock), daemon=True).start()
    except (SystemExit, KeyboardInterrupt):
        pass
    finally:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
