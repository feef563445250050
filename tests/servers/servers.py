#!/usr/bin/env python3
"""The web servers of the tests, on 127.0.0.1 only, each on a free port:
nginx (static files with ranges, a slow location, https with a certificate
of the tests' own) and a fault server (what a web server gets wrong).

Usage: servers.py STATE_DIR WATCH_PID

Writes STATE_DIR/servers.ini once every server answers, with the ports and
the folder nginx serves. Runs until WATCH_PID (the test run) has ended or
it is sent SIGTERM; nginx runs as its child and dies with it."""

import ctypes
import email.utils
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

HOST = "127.0.0.1"
NGINX = "/usr/sbin/nginx"


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def die_with_parent():
    # PR_SET_PDEATHSIG: nginx never outlives this process.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)


def make_certificates(folder):
    """A certificate authority of the tests' own and a server certificate
    it signs, for 127.0.0.1 and localhost."""
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(folder, "ca.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n"
                "subjectKeyIdentifier=hash\n")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "authorityKeyIdentifier=keyid\nsubjectKeyIdentifier=hash\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
            "ca.pem", "-days", "30", "-sha256", "-subj", "/CN=loader tests CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
            "server.csr", "-subj", "/CN=localhost")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "30", "-sha256",
            "-extfile", "server.ext")
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")


NGINX_CONF = """\
daemon off;
master_process off;
worker_processes 1;
pid {state}/nginx.pid;
error_log {state}/nginx-error.log warn;
events {{ worker_connections 256; }}
http {{
    access_log off;
    client_body_temp_path {state}/temp/body;
    proxy_temp_path {state}/temp/proxy;
    fastcgi_temp_path {state}/temp/fastcgi;
    uwsgi_temp_path {state}/temp/uwsgi;
    scgi_temp_path {state}/temp/scgi;
    types {{ text/plain txt ini sig; text/html html; application/octet-stream bin; }}
    default_type application/octet-stream;
    # Bytes on the wire (headers included) and of the body, per request.
    log_format counted '$request_uri $status $bytes_sent $body_bytes_sent';
    server {{
        listen {host}:{http_port};
        root {root};
        access_log {state}/access.log counted;
        # Stands in for a slow link.
        location /slow/ {{
            alias {root}/;
            limit_rate 16k;
        }}
    }}
    server {{
        listen {host}:{https_port} ssl;
        ssl_certificate {state}/tls/server.pem;
        ssl_certificate_key {state}/tls/server.key;
        root {root};
        access_log {state}/access.log counted;
        location = /to-http {{
            return 302 http://{host}:{http_port}/small.txt;
        }}
    }}
}}
"""


def start_nginx(state, root):
    """nginx on two free ports; a port taken between the look and nginx's
    bind is tried again."""
    for _ in range(10):
        http_port, https_port = free_port(), free_port()
        if http_port == https_port:
            continue
        with open(os.path.join(state, "nginx.conf"), "w") as f:
            f.write(NGINX_CONF.format(state=state, root=root, host=HOST, http_port=http_port,
                                      https_port=https_port))
        process = subprocess.Popen([NGINX, "-e", os.path.join(state, "nginx-error.log"),
                                    "-p", state, "-c", os.path.join(state, "nginx.conf")],
                                   preexec_fn=die_with_parent, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline and process.poll() is None:
            try:
                with socket.create_connection((HOST, http_port), timeout=1):
                    pass
                with socket.create_connection((HOST, https_port), timeout=1):
                    pass
                return process, http_port, https_port
            except OSError:
                time.sleep(0.05)
        process.kill()
        process.wait()
    raise RuntimeError("nginx did not start; see " + os.path.join(state, "nginx-error.log"))


class FaultServer:
    """Answers each request by its path:
    /drop/N          announces 100000 bytes, sends N, closes the connection
    /stall/N         announces 100000 bytes, sends N, then nothing
    /unannounced/N   N bytes without a Content-Length, then closes
    /404             404 Not Found
    /html            an HTML page with 200, as a server that answers every
                     path with its home page does
    /to-http         302 to an http:// address
    /hold, /hold/... accepts and never answers
    /changing        new content and ETag at every request; honours Range
                     and If-Range as a static server does
    /serve/FAULT/NAME/PATH
                     the file PATH of the folder nginx serves, as a static
                     server serves it, but a file whose last step is NAME
                     gets FAULT: missing (404), iis (IIS's 404.3 for an
                     extension it has no MIME type for), page (an HTML page
                     with 200), tohttp (302 to http://)
    /pkg/RULES/PATH  the file PATH below nginx's folder, as a static server
                     serves it (ETag and Last-Modified from its time and size,
                     Range and If-Range honoured), with RULES ("-" for none,
                     else joined by ","): drop=N closes the connection after
                     N bytes of a body, stall=N sends nothing more after N
                     bytes, norange answers a range with the whole file (200),
                     etag=X sends the tag "X" instead.
    Each /pkg/ request is logged to STATE_DIR/fault.log as
    "PATH STATUS FIRST BYTES": the first byte sent and the body bytes sent."""

    def __init__(self, root=None, log=None):
        self.root = root
        self.log = log
        self.listener = socket.socket()
        self.listener.bind((HOST, 0))
        self.listener.listen(64)
        self.port = self.listener.getsockname()[1]
        self.version = 0
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            connection, _ = self.listener.accept()
            threading.Thread(target=self.serve, args=(connection,), daemon=True).start()

    @staticmethod
    def read_request(connection):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(4096)
            if not chunk:
                return None, {}
            data += chunk
            if len(data) > 65536:
                return None, {}
        lines = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        return (parts[1] if len(parts) > 1 else "/"), headers

    @staticmethod
    def answer(connection, status, headers, body=b""):
        head = "HTTP/1.1 %s\r\n" % status
        for name, value in headers:
            head += "%s: %s\r\n" % (name, value)
        connection.sendall((head + "\r\n").encode("latin-1") + body)

    def serve(self, connection):
        try:
            with connection:
                path, headers = self.read_request(connection)
                if path is None:
                    return
                self.respond(connection, path, headers)
        except OSError:
            pass

    def respond(self, connection, path, headers):
        def number(prefix):
            return int(path[len(prefix):])

        if path.startswith("/drop/"):
            self.answer(connection, "200 OK", [("Content-Length", "100000")],
                        b"d" * number("/drop/"))
        elif path.startswith("/stall/"):
            self.answer(connection, "200 OK", [("Content-Length", "100000")],
                        b"s" * number("/stall/"))
            self.hold(connection)
        elif path.startswith("/unannounced/"):
            self.answer(connection, "200 OK", [("Connection", "close")],
                        b"u" * number("/unannounced/"))
        elif path == "/404":
            self.answer(connection, "404 Not Found",
                        [("Content-Type", "text/html"), ("Content-Length", "9")], b"not found")
        elif path == "/html":
            page = b"<!DOCTYPE html><html><body>Welcome</body></html>"
            self.answer(connection, "200 OK", [("Content-Type", "text/html; charset=utf-8"),
                                               ("Content-Length", str(len(page)))], page)
        elif path == "/to-http":
            self.answer(connection, "302 Found",
                        [("Location", "http://%s:%d/html" % (HOST, self.port)),
                         ("Content-Length", "0")])
        elif path == "/hold" or path.startswith("/hold/"):
            self.hold(connection)
        elif path == "/changing":
            self.changing(connection, headers)
        elif path.startswith("/serve/") and self.root:
            self.serve_file(connection, path)
        elif path.startswith("/pkg/") and self.root:
            self.package_file(connection, path, headers)
        else:
            self.answer(connection, "404 Not Found", [("Content-Length", "0")])

    def changing(self, connection, headers):
        with self.lock:
            self.version += 1
            version = self.version
        body = ("version %d " % version).encode() * 1000
        etag = '"v%d"' % version
        common = [("ETag", etag), ("Content-Type", "application/octet-stream")]
        wanted = headers.get("range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-") and \
                headers.get("if-range", etag) == etag:
            first = int(wanted[6:-1])
            part = body[first:]
            self.answer(connection, "206 Partial Content", common + [
                ("Content-Range", "bytes %d-%d/%d" % (first, len(body) - 1, len(body))),
                ("Content-Length", str(len(part)))], part)
        else:
            self.answer(connection, "200 OK", common + [("Content-Length", str(len(body)))],
                        body)

    TYPES = {".ini": "text/plain", ".sig": "text/plain", ".index": "text/plain",
             ".txt": "text/plain", ".html": "text/html"}

    def serve_file(self, connection, path):
        parts = path.split("/", 4)
        if len(parts) < 5:
            self.answer(connection, "404 Not Found", [("Content-Length", "0")])
            return
        fault, name = parts[2], urllib.parse.unquote(parts[3])
        relative = urllib.parse.unquote(parts[4])
        if relative.rsplit("/", 1)[-1] == name:
            if fault == "missing":
                self.answer(connection, "404 Not Found", [("Content-Length", "0")])
                return
            if fault == "iis":
                page = (b"<!DOCTYPE html><html><head><title>IIS 10.0 Detailed Error - 404.3 - "
                        b"Not Found</title></head><body><h3>HTTP Error 404.3 - Not Found</h3>"
                        b"<h4>The page you are requesting cannot be served because of the "
                        b"extension configuration. If the page is a script, add a handler. If "
                        b"the file should be downloaded, add a MIME map.</h4></body></html>")
                self.answer(connection, "404 Not Found",
                            [("Content-Type", "text/html"), ("Server", "Microsoft-IIS/10.0"),
                             ("Content-Length", str(len(page)))], page)
                return
            if fault == "page":
                page = b"<!DOCTYPE html>\n<html><body>Welcome to our site</body></html>"
                self.answer(connection, "200 OK", [("Content-Type", "text/html"),
                                                   ("Content-Length", str(len(page)))], page)
                return
            if fault == "tohttp":
                self.answer(connection, "302 Found",
                            [("Location", "http://%s:%d/html" % (HOST, self.port)),
                             ("Content-Length", "0")])
                return
        file = os.path.realpath(os.path.join(self.root, relative))
        if not file.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(file):
            self.answer(connection, "404 Not Found", [("Content-Length", "0")])
            return
        with open(file, "rb") as f:
            body = f.read()
        kind = self.TYPES.get(os.path.splitext(file)[1].lower(), "application/octet-stream")
        self.answer(connection, "200 OK", [("Content-Type", kind),
                                           ("Content-Length", str(len(body)))], body)

    def package_file(self, connection, path, headers):
        rules_text, _, rest = path[len("/pkg/"):].partition("/")
        rules = {}
        for rule in rules_text.split(","):
            name, _, value = rule.partition("=")
            rules[name] = value
        local = os.path.join(self.root, *urllib.parse.unquote(rest).split("/"))
        try:
            size = os.path.getsize(local)
            mtime = os.path.getmtime(local)
        except OSError:
            self.answer(connection, "404 Not Found", [("Content-Length", "0")])
            self.record(path, 404, 0, 0)
            return
        etag = '"%s"' % rules["etag"] if "etag" in rules else '"%x-%x"' % (int(mtime), size)
        modified = email.utils.formatdate(mtime, usegmt=True)
        common = [("ETag", etag), ("Last-Modified", modified),
                  ("Content-Type", "application/octet-stream"), ("Accept-Ranges", "bytes")]
        wanted = headers.get("range", "")
        validator = headers.get("if-range")
        first = 0
        status = "200 OK"
        if wanted.startswith("bytes=") and wanted.endswith("-") and "norange" not in rules and \
                validator in (None, etag, modified):
            first = int(wanted[6:-1])
            if first >= size:
                self.answer(connection, "416 Range Not Satisfiable",
                            [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")])
                self.record(path, 416, first, 0)
                return
            status = "206 Partial Content"
            common.append(("Content-Range", "bytes %d-%d/%d" % (first, size - 1, size)))
        self.answer(connection, status, common + [("Content-Length", str(size - first))])
        limit = size - first
        fault = None
        for name in ("drop", "stall"):
            if name in rules and int(rules[name]) < limit:
                limit, fault = int(rules[name]), name
        sent = 0
        try:
            with open(local, "rb") as f:
                f.seek(first)
                while sent < limit:
                    chunk = f.read(min(65536, limit - sent))
                    if not chunk:
                        break
                    connection.sendall(chunk)
                    sent += len(chunk)
        finally:
            self.record(path, int(status[:3]), first, sent)
        if fault == "drop":
            connection.shutdown(socket.SHUT_WR)
        elif fault == "stall":
            self.hold(connection)

    def record(self, path, status, first, sent):
        if not self.log:
            return
        with self.lock:
            with open(self.log, "a") as f:
                f.write("%s %d %d %d\n" % (path, status, first, sent))

    @staticmethod
    def hold(connection):
        # Until the client gives up.
        try:
            while connection.recv(4096):
                pass
        except OSError:
            pass


def main():
    state, watched = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    root = os.path.join(state, "root")
    for folder in (root, os.path.join(state, "temp"), os.path.join(state, "tls")):
        os.makedirs(folder, exist_ok=True)
    make_certificates(os.path.join(state, "tls"))
    nginx, http_port, https_port = start_nginx(state, root)
    fault = FaultServer(root, os.path.join(state, "fault.log"))

    stopping = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stopping.set())
    signal.signal(signal.SIGINT, lambda *_: stopping.set())
    ready = os.path.join(state, "servers.ini")
    with open(ready + ".new", "w") as f:
        # closed: a port on which nothing listens.
        f.write("[servers]\r\nnginx=%d\r\nnginxtls=%d\r\nfault=%d\r\nclosed=%d\r\n"
                % (http_port, https_port, fault.port, free_port()))
    os.replace(ready + ".new", ready)

    def alive(pid):
        try:
            os.kill(pid, 0)
            return True
        except ProcessLookupError:
            return False
        except PermissionError:
            return True

    while not stopping.wait(0.5):
        if not alive(watched) or nginx.poll() is not None:
            break
    nginx.terminate()
    try:
        nginx.wait(5)
    except subprocess.TimeoutExpired:
        nginx.kill()
    os.remove(ready)


if __name__ == "__main__":
    main()
