# A loopback server of the RTMP tunnel over HTTP, on python3's http.server.
#   rtmpt_server.py OPTIONS LOG
# OPTIONS is a comma-separated list of key=value (an empty item is ignored):
#   target=PORT   relay each session's bytes to 127.0.0.1:PORT (nginx's RTMP
#                 module); without it a "/send" answer echoes its body
#   ident=TEXT    the "/zqd/ident2" answer's line (none: 404)
#   session=ID    the session id "/open/1" answers (default ab12)
#   pipelined=N   the X-RTMPT-Max-Pipelined-Requests header of "/open/1"
#   first=N       the first byte of every session answer (default 1)
#   stall=S       every session request ("/send", "/idle", "/close") is
#                 answered only after S seconds
# Every request is appended to LOG as "PATH host=HOST type=TYPE length=N".
# Prints "PORT n", then serves until its standard input closes or 60 s pass.
import http.server
import os
import socket
import sys
import threading
import time

LIFETIME_SECONDS = 60
options = dict(item.split("=", 1) for item in sys.argv[1].split(",") if "=" in item)
log = sys.argv[2]
lock = threading.Lock()
sessions = {}  # id -> Upstream


class Upstream:
    """A session's connection to the relayed server, with what it sent."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port))
        self.received = bytearray()
        self.lock = threading.Lock()
        threading.Thread(target=self.pump, daemon=True).start()

    def pump(self):
        try:
            while True:
                data = self.socket.recv(65536)
                if not data:
                    break
                with self.lock:
                    self.received += data
        except OSError:
            pass

    def take(self, wait):
        deadline = time.time() + wait
        while True:
            with self.lock:
                if self.received or time.time() >= deadline:
                    data = bytes(self.received)
                    self.received.clear()
                    return data
            time.sleep(0.005)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, body, headers=()):
        self.send_response(200)
        self.send_header("Content-Type", "application/x-fcs")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length else b""
        with lock, open(log, "a") as out:
            out.write("%s host=%s type=%s length=%d\n" % (
                self.path, self.headers.get("Host", ""), self.headers.get("Content-Type", ""), len(body)))
        parts = self.path.strip("/").split("/")
        first = bytes([int(options.get("first", "1"), 0)])
        if self.path == "/zqd/ident2":
            if "ident" not in options:
                self.send_error(404)
                return
            self.answer(options["ident"].encode() + b"\n")
        elif self.path == "/open/1":
            session = options.get("session", "ab12")
            if "target" in options:
                sessions[session] = Upstream(int(options["target"]))
            headers = []
            if "pipelined" in options:
                headers.append(("X-RTMPT-Max-Pipelined-Requests", options["pipelined"]))
            self.answer(session.encode() + b"\n", headers)
        elif len(parts) == 3 and parts[0] in ("send", "idle", "close"):
            time.sleep(float(options.get("stall", "0")))
            upstream = sessions.get(parts[1])
            if parts[0] == "close":
                if upstream:
                    upstream.socket.close()
                    sessions.pop(parts[1], None)
                self.answer(b"\x00")
            elif upstream:
                if parts[0] == "send":
                    upstream.socket.sendall(body)
                self.answer(first + upstream.take(0.1 if parts[0] == "send" else 0.02))
            else:
                self.answer(first + (body if parts[0] == "send" else b""))
        else:
            self.send_error(404)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print("PORT %d" % server.server_address[1], flush=True)
threading.Thread(target=server.serve_forever, daemon=True).start()


def wait_for_stdin():
    try:
        sys.stdin.read()
    except OSError:
        pass


watcher = threading.Thread(target=wait_for_stdin, daemon=True)
watcher.start()
watcher.join(LIFETIME_SECONDS)
os._exit(0)
