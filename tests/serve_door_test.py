#!/usr/bin/env python3
"""couverture serve at its door, each attack with its own raw request
against the real executable: the port of another listener refused, Range
headers ignored (the file sent whole), every body bounded however it is
sent (at the bounds' exact edges), compressed bodies refused, duplicate
and NUL headers refused, the answers' headers that forbid framing and
sniffing, hundreds of idle and slow connections that do not shut a
normal client out, a newer map cancelling only the older map of its own
page, an abandoned map no longer computed, SIGTERM ending the server in
every state, --adresse's empty and wildcard addresses, fast compression
for a browser's Accept-Encoding and nothing written to the disk.

usage: serve_door_test.py COUVERTURE SOURCE. Standard library only."""
import fcntl
import gzip
import http.client
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

from cli_support import Checks, Folder, run
from serve_test import SITES, Server

check = Checks("serve_door")

MIB = 1 << 20
# The door's deadline for a whole header is a few seconds; a connection
# still open well after it was not closed.
HEADER_DEADLINE_BOUND = 20.0
# A stop's design goal is 1 s; a test allows this on a loaded machine.
STOP_BOUND = 5.0
# Connections a client leaves open during another's request (a browser
# with three tabs holds about 18).
IDLE_CONNECTIONS = 200
SLOW_CONNECTIONS = 200
# A map of many cells: 2000 x 2000 on the plane (about the most a map
# takes), seconds of work.
LONG_MAP = {"zone": [-5, 5, -5, 5], "pas": 0.005}


def long_map(n):
    """The long map, another each n: the server keeps the figures of the
    last ones, which would make a repeated one fast."""
    return dict(LONG_MAP, zone=[-5, 5, -5, 5 + 0.05 * n])


SMALL_MAP = {"zone": [-1, 1, -1, 1], "pas": 0.1}
BROWSER_ENCODINGS = "gzip, deflate, br, zstd"
ZSTD_MAGIC = b"\x28\xb5\x2f\xfd"
# ioctl's request for an interface's IPv4 address (linux/sockios.h).
SIOCGIFADDR = 0x8915


def connect(server):
    return socket.create_connection((server.address, server.port), timeout=30)


def read_answer(sock):
    """The status, the headers (lower-case names) and the body of the one
    answer on sock, read until the server closes it."""
    data = b""
    try:
        while True:
            got = sock.recv(65536)
            if not got:
                break
            data += got
    except (ConnectionResetError, socket.timeout):
        pass
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    if not lines[0].startswith("HTTP/1.1 "):
        return 0, {}, data
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return int(lines[0].split()[1]), headers, body


def header_block(server, method, path, extra=(), origin=True):
    lines = [f"{method} {path} HTTP/1.1", f"Host: {server.address}:{server.port}"]
    if origin and method == "POST":
        lines.append(f"Origin: {server.origin}")
    lines += list(extra)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def raw(server, data):
    """The answer to bytes sent as they are."""
    with connect(server) as sock:
        sock.sendall(data)
        return read_answer(sock)


def chunked_post(server, path, total, chunk=65536):
    """The answer to a chunked POST of total bytes of spaces, sent until
    the server answers; and how many bytes were sent."""
    sock = connect(server)
    sock.sendall(header_block(server, "POST", path, ["Transfer-Encoding: chunked",
                                                     "Content-Type: application/json"]))
    sent = 0
    try:
        while sent < total:
            n = min(chunk, total - sent)
            sock.sendall(b"%x\r\n" % n + b" " * n + b"\r\n")
            sent += n
        sock.sendall(b"0\r\n\r\n")
    except (BrokenPipeError, ConnectionResetError):
        pass
    answer = read_answer(sock)
    sock.close()
    return answer, sent


def check_port_in_use(couverture, folder, server):
    """A second serve on the first one's port is refused with the reason."""
    second = run([couverture, "serve", "sites.txt", "--port", str(server.port)], cwd=folder, timeout=30)
    words = second.stderr.decode()
    check(second.returncode == 1 and f"127.0.0.1:{server.port}" in words and "deja pris" in words
          and not second.stdout, f"port in use: {second.returncode} {words!r} {second.stdout!r}")
    check(server.ask("GET", "/api/etat")[0] == 200, "port in use: the first one answers on")


def check_ranges(server):
    """A file's every Range ignored: the file whole, never more."""
    status, headers, whole = raw(server, header_block(server, "GET", "/leaflet/leaflet.js"))
    check(status == 200 and len(whole) == int(headers.get("content-length", -1)) > 100000,
          f"ranges: the file itself {status} {len(whole)}")
    many = ",".join(f"{i}-{i + 100000}" for i in range(0, 1000, 2))
    for what, value in [("many ranges", "bytes=" + many), ("one range", "bytes=0-9"),
                        ("past the end", "bytes=0-999999999"), ("malformed", "bytes=z")]:
        got, got_headers, body = raw(server, header_block(server, "GET", "/leaflet/leaflet.js",
                                                          [f"Range: {value}", "If-Range: x"]))
        check(got == 200 and body == whole and "content-range" not in got_headers,
              f"ranges, {what}: {got} {len(body)} bytes {got_headers}")


def check_bodies(server):
    """Every body bounded: by its length, chunked or compressed; each
    refusal answered at once, before any body is sent."""
    post = lambda extra: header_block(server, "POST", "/api/carte", extra)
    # A body of exactly 1 MiB is read (and is no JSON); one byte more is not.
    for size, status in [(MIB, 400), (MIB + 1, 413)]:
        got, _, body = raw(server, post([f"Content-Length: {size}"]) + b" " * size)
        check(got == status, f"body of {size} bytes with a length: {got} {body[:100]!r}")
        (got, _, body), _ = chunked_post(server, "/api/carte", size)
        check(got == status, f"chunked body of {size} bytes: {got} {body[:100]!r}")
    (got, _, _), sent = chunked_post(server, "/api/carte", 64 * MIB)
    check(got == 413, f"chunked body of 64 MiB: {got} after {sent} bytes")
    gzipped = gzip.compress(b" " * (1000 * MIB // 1000))
    for what, extra, body, status in [
            ("a length over 1 MiB, no body sent", [f"Content-Length: {1000 * MIB}"], b"", 413),
            ("a gzip body", ["Content-Encoding: gzip", f"Content-Length: {len(gzipped)}"], gzipped, 415),
            ("no length", [], b"", 411),
            ("a length and chunked", ["Content-Length: 5", "Transfer-Encoding: chunked"], b"", 400),
            ("two lengths", ["Content-Length: 2", "Content-Length: 2"], b"{}", 400),
            ("a length not a number", ["Content-Length: 1e3"], b"", 400)]:
        # The socket stays open for writing: the answer comes at once.
        with connect(server) as sock:
            sock.settimeout(STOP_BOUND)
            sock.sendall(post(extra) + body)
            got, headers, text = read_answer(sock)
        check(got == status and headers.get("content-type") == "application/json"
              and b"erreur" in text, f"body, {what}: {got} {text!r}")
    check(server.ask("GET", "/api/etat")[0] == 200, "bodies: the server answers on")


def check_headers(server):
    """Duplicate Host or Origin and a NUL refused; Origin: null refused;
    every answer forbids framing, the API's also sniffing and keeping."""
    good = f"Host: {server.address}:{server.port}"
    for what, data, status in [
            ("two Hosts", header_block(server, "GET", "/api/etat", [good]), 400),
            ("two Origins", header_block(server, "POST", "/api/cellule",
                                         ["Origin: http://exemple.org", "Content-Length: 2"]) + b"{}", 400),
            ("a NUL in a header", header_block(server, "GET", "/api/etat", ["X-Y: a\0b"]), 400),
            ("Origin: null", header_block(server, "POST", "/api/cellule", ["Origin: null", "Content-Length: 2"],
                                          origin=False) + b"{}", 403),
            ("a bad X-Page", header_block(server, "POST", "/api/cellule", ["X-Page: a b", "Content-Length: 2"])
             + b"{}", 400),
            ("an unknown method", header_block(server, "PUT", "/api/etat"), 405),
            ("a header of 20 KB", header_block(server, "GET", "/api/etat", ["X-Y: " + "a" * 20000]), 431)]:
        got, headers, _ = raw(server, data)
        check(got == status, f"headers, {what}: {got} {headers}")
    for what, data, api in [("the page", header_block(server, "GET", "/"), False),
                            ("the state", header_block(server, "GET", "/api/etat"), True),
                            ("a 404", header_block(server, "GET", "/rien"), True),
                            ("a door's refusal", header_block(server, "POST", "/api/carte"), True),
                            ("a refused POST", header_block(server, "POST", "/api/carte", ["Content-Length: 1"])
                             + b"x", True)]:
        got, headers, _ = raw(server, data)
        framing = ("frame-ancestors 'none'" in headers.get("content-security-policy", "")
                   and headers.get("x-frame-options") == "DENY")
        data_headers = (headers.get("x-content-type-options") == "nosniff"
                        and headers.get("cache-control") == "no-store")
        check(got != 0 and framing and (data_headers or not api) and "exception_what" not in headers,
              f"headers of {what}: {got} {headers}")


def check_connections(server):
    """Idle and slow connections held open do not shut a client out; the
    door closes them once the header's deadline passed."""
    held = []
    try:
        for _ in range(IDLE_CONNECTIONS):
            held.append(connect(server))
        for _ in range(SLOW_CONNECTIONS):
            sock = connect(server)
            sock.sendall(b"GET /api/etat HTTP/1.1\r\nHo")
            held.append(sock)
        status, state = server.ask("GET", "/api/etat")
        check(status == 200 and "sites" in state, f"{len(held)} connections open: the state {status}")
        status, _ = server.ask("POST", "/api/carte", {"sites": state["sites"], "options": SMALL_MAP})
        check(status == 200, f"{len(held)} connections open: a map {status}")
        idle, slow = held[0], held[-1]
        for what, sock in [("idle", idle), ("slow", slow)]:
            sock.settimeout(HEADER_DEADLINE_BOUND)
            try:
                ended = sock.recv(65536) is not None
            except ConnectionResetError:
                ended = True
            except socket.timeout:
                ended = False
            check(ended, f"an {what} connection is not closed after the header's deadline")
    finally:
        for sock in held:
            sock.close()


def map_body(sites, options):
    return json.dumps({"sites": sites, "options": options}).encode()


def ask_map(server, sites, options, page, done, name):
    """A map of a page; its status noted in done with the order it came."""
    headers = {"X-Page": page} if page else {}
    status, _ = server.ask("POST", "/api/carte", {"sites": sites, "options": options}, headers)
    with done["lock"]:
        done["order"].append(name)
        done[name] = status


def check_pages(server, sites):
    """A newer map of a page cancels that page's older map, which answers
    409; another page's map cancels nothing;
    a map whose client left is no longer computed."""
    # Eight antennas make the long map's run long beside the time a
    # cancelled one takes to end.
    sites = [dict(sites[i % 2], azimut=45.0 * i) for i in range(8)]
    done = {"lock": threading.Lock(), "order": []}
    older = threading.Thread(target=ask_map, args=(server, sites, long_map(1), "onglet-1", done, "older"))
    older.start()
    time.sleep(0.5)
    ask_map(server, sites, SMALL_MAP, "onglet-1", done, "newer")
    older.join()
    # The order the two clients note their answers in is their threads', not
    # the server's: the statuses say which was cancelled.
    check(done["older"] == 409 and done["newer"] == 200, f"a newer map of the same page: {done}")

    # Two tabs: neither cancels the other; the small map of the second,
    # queued behind the long one of the first, waits for the rest of its run.
    done = {"lock": threading.Lock(), "order": []}
    first = threading.Thread(target=ask_map, args=(server, sites, long_map(2), "onglet-1", done, "first"))
    first.start()
    time.sleep(0.5)
    start = time.monotonic()
    ask_map(server, sites, SMALL_MAP, "onglet-2", done, "second")
    behind_running = time.monotonic() - start
    first.join()
    check(done["first"] == 200 and done["second"] == 200, f"maps of two pages: {done}")

    # The same long map abandoned by its client at the same moment: the next
    # map does not wait for the rest of its run as it waited above.
    body = map_body(sites, long_map(3))
    with connect(server) as sock:
        sock.sendall(header_block(server, "POST", "/api/carte", [f"Content-Length: {len(body)}"]) + body)
        time.sleep(0.5)
    start = time.monotonic()
    status, _ = server.ask("POST", "/api/carte", {"sites": sites, "options": SMALL_MAP})
    behind_abandoned = time.monotonic() - start
    check(status == 200 and behind_abandoned < behind_running,
          f"a map behind an abandoned one: {status} in {behind_abandoned:.2f} s, "
          f"behind a running one {behind_running:.2f} s")
    print(f"serve_door: a map behind a running long map {behind_running:.2f} s, "
          f"behind an abandoned one {behind_abandoned:.2f} s")


def check_compression(server, sites):
    """A browser's Accept-Encoding: the map's JSON in zstd, gzip when only
    it is taken, never Brotli; a PNG never compressed."""
    body = map_body(sites, SMALL_MAP)
    answers = {}
    for encodings in (BROWSER_ENCODINGS, "gzip", "br", None):
        extra = [f"Content-Length: {len(body)}"] + ([f"Accept-Encoding: {encodings}"] if encodings else [])
        answers[encodings] = raw(server, header_block(server, "POST", "/api/carte", extra) + body)
    status, headers, plain = answers[None]
    check(status == 200 and "content-encoding" not in headers and json.loads(plain)["png"],
          f"map without Accept-Encoding: {status} {headers}")
    status, headers, coded = answers[BROWSER_ENCODINGS]
    check(status == 200 and headers.get("content-encoding") == "zstd" and coded.startswith(ZSTD_MAGIC),
          f"map for a browser: {status} {headers}")
    status, headers, coded = answers["gzip"]
    check(status == 200 and headers.get("content-encoding") == "gzip" and gzip.decompress(coded) == plain,
          f"map in gzip: {status} {headers}")
    status, headers, coded = answers["br"]
    check(status == 200 and "content-encoding" not in headers and coded == plain, f"map, br only: {status} {headers}")
    status, headers, _ = raw(server, header_block(server, "GET", "/leaflet/images/layers-2x.png",
                                                  [f"Accept-Encoding: {BROWSER_ENCODINGS}"]))
    check(status == 200 and "content-encoding" not in headers, f"a PNG file: {status} {headers}")


def fd_targets(pid):
    targets = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return targets


def check_nothing_written(couverture, folder, sites):
    """During maps and a download, the server opens no file on the disk and
    writes nothing in TMPDIR."""
    scratch = os.path.join(folder, "tmp")
    os.mkdir(scratch)
    environment = dict(os.environ, TMPDIR=scratch)
    server = Server(couverture, folder, ["--pas", "0.1", "--fils", "2"], env=environment)
    if server.port == 0:
        server.process.kill()
        return check.fail(f"nothing written: no server {server.line!r}")
    seen = set()
    stop = threading.Event()

    def watch():
        while not stop.is_set():
            seen.update(t for t in fd_targets(server.process.pid) if t.endswith("(deleted)"))

    watcher = threading.Thread(target=watch)
    watcher.start()
    for options in (LONG_MAP, SMALL_MAP):
        server.ask("POST", "/api/carte", {"sites": sites, "options": options})
    server.ask("POST", "/api/telecharger", {"sites": sites, "options": SMALL_MAP, "format": "svg"})
    stop.set()
    watcher.join()
    server.end(signal.SIGTERM)
    on_disk = [t for t in seen if not t.startswith("/memfd:")]
    check(not on_disk and not os.listdir(scratch) and seen,
          f"nothing written: files {sorted(seen)}, TMPDIR {os.listdir(scratch)}")


def check_stops(couverture, folder, sites):
    """SIGTERM ends the server, as the signal would, in each state."""
    def during_map(server):
        def long_map():
            try:
                server.ask("POST", "/api/carte", {"sites": sites, "options": LONG_MAP})
            except OSError:
                pass  # the server stopped without an answer

        threading.Thread(target=long_map, daemon=True).start()
        time.sleep(0.5)

    def slow_reader(server):
        # A receive window of a few bytes: the answer stalls in the server.
        sock = socket.socket()
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
        sock.connect((server.address, server.port))
        sock.sendall(header_block(server, "GET", "/leaflet/leaflet.js"))
        time.sleep(0.5)
        return sock

    def abandoned_download(server):
        body = json.dumps({"sites": sites, "options": LONG_MAP, "format": "csv"}).encode()
        with connect(server) as sock:
            sock.sendall(header_block(server, "POST", "/api/telecharger", [f"Content-Length: {len(body)}"]) + body)
            time.sleep(0.3)
        time.sleep(0.3)

    measured = {}
    for what, before in [("right after its line", lambda server: None), ("during a large map", during_map),
                         ("with a slow reader", slow_reader), ("with an abandoned download", abandoned_download)]:
        server = Server(couverture, folder, ["--pas", "0.1", "--fils", "2"])
        if server.port == 0:
            server.process.kill()
            check.fail(f"stop {what}: no server {server.line!r}")
            continue
        held = before(server)
        seconds, status = server.end(signal.SIGTERM)
        measured[what] = seconds
        check(status == -signal.SIGTERM and seconds < STOP_BOUND, f"stop {what}: {status} after {seconds:.2f} s")
        if held:
            held.close()
    print("serve_door: stop after SIGTERM, " + ", ".join(f"{w} {s:.3f} s" for w, s in measured.items()))


def interface_addresses():
    """This machine's IPv4 addresses other than the loopback's."""
    found = []
    for _, name in socket.if_nameindex():
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
            try:
                answer = fcntl.ioctl(sock.fileno(), SIOCGIFADDR, struct.pack("256s", name.encode()[:15]))
            except OSError:
                continue
            address = socket.inet_ntoa(answer[20:24])
            if not address.startswith("127."):
                found.append(address)
    return found


def check_addresses(couverture, folder):
    """An empty --adresse refused; on the wildcard address, the loopback
    names and the machine's own addresses are its Host names."""
    empty = run([couverture, "serve", "sites.txt", "--adresse", "", "--port", "0"], cwd=folder, timeout=30)
    check(empty.returncode == 2 and "--adresse" in empty.stderr.decode() and not empty.stdout,
          f"empty --adresse: {empty.returncode} {empty.stderr!r}")
    server = Server(couverture, folder, ["--adresse", "0.0.0.0"], address="0.0.0.0")
    if server.port == 0:
        server.process.kill()
        return check.fail(f"wildcard: no server {server.line!r}")
    for host in ["127.0.0.1", "localhost", "0.0.0.0"] + interface_addresses():
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        connection.request("GET", "/", headers={"Host": f"{host}:{server.port}"})
        status = connection.getresponse().status
        connection.close()
        check(status == 200, f"wildcard, the page by {host}: {status}")
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
    connection.request("GET", "/", headers={"Host": f"exemple.org:{server.port}"})
    status = connection.getresponse().status
    connection.close()
    check(status == 421, f"wildcard, another name: {status}")
    server.end(signal.SIGTERM)


def main():
    couverture, source = sys.argv[1], sys.argv[2]
    with Folder() as folder:
        shutil.copy(os.path.join(source, "data", "exemple.txt"), folder.name)
        folder.write("sites.txt", SITES)
        server = Server(couverture, folder.name, ["--pas", "0.1", "--fils", "2"])
        if server.port == 0:
            server.process.kill()
            check.fail(f"no server: {server.line!r}")
            return check.verdict()
        sites = server.ask("GET", "/api/etat")[1]["sites"]
        check_port_in_use(couverture, folder.name, server)
        check_ranges(server)
        check_bodies(server)
        check_headers(server)
        check_connections(server)
        check_pages(server, sites)
        check_compression(server, sites)
        seconds, status = server.end(signal.SIGTERM)
        check(status == -signal.SIGTERM, f"the first server's stop: {status} after {seconds:.2f} s")
        check_nothing_written(couverture, folder.name, sites)
        check_stops(couverture, folder.name, sites)
        check_addresses(couverture, folder.name)
    return check.verdict()


if __name__ == "__main__":
    sys.exit(main())
