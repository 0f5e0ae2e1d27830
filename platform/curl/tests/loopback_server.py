#!/usr/bin/env python3
"""A loopback HTTP server of the URL tests, on 127.0.0.1 and a free port.

Prints "PORT <n>" and serves until it has answered 500 requests, or no
request came for 20 seconds, or its standard input closes. Every raw request
(head and body) is appended to the log file, each followed by a line
"=====". Mode "refuse" only finds a free port, prints it and exits.

Routes: /bytes/N (N bytes of a counting pattern), /status/N (status N with a
short body), /redirect/N?to=PATH (status N to PATH), /auth (Basic
user:secret, else 401), /chunked ("hello world" without a length), /cookie (sets plumo=1), /stall (5 of 10 bytes, then 5 seconds of
nothing), /slow/N (N bytes, in 1,000-byte pieces), /continue (an
unsolicited 100 before a 200 "after"), /nul ("abc", a NUL byte, "def"),
/reset (the head of a 100-byte answer and 5 bytes, then a reset),
/slowpost (the body is read in 16 KB pieces, 10 ms apart), /hugeheaders
(a 200 whose head carries 1 MB of fields), anything else: 200 "ok".
"""
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import base64
from urllib.parse import urlsplit, parse_qs

MAX_REQUESTS = 500
IDLE_SECONDS = 20
log_lock = threading.Lock()
state = {"served": 0, "last": time.time()}


def pattern(n):
    block = bytes(range(256))
    return (block * (n // 256 + 1))[:n]


def answer(status, body, extra=()):
    reasons = {200: "OK", 302: "Found", 301: "Moved", 303: "See Other", 307: "Temporary Redirect",
               401: "Unauthorized", 404: "Not Found", 500: "Server Error"}
    head = "HTTP/1.1 %d %s\r\nContent-Length: %d\r\n" % (status, reasons.get(status, "Status"), len(body))
    for name, value in extra:
        head += "%s: %s\r\n" % (name, value)
    return (head + "\r\n").encode() + body


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        data = b""
        self.request.settimeout(IDLE_SECONDS)
        while True:
            while b"\r\n\r\n" not in data:
                chunk = self.request.recv(65536)
                if not chunk:
                    return
                data += chunk
            head, _, rest = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value.strip())
            slow = head.split(b" ")[1].startswith(b"/slowpost") if b" " in head else False
            while len(rest) < length:
                if slow:
                    time.sleep(0.01)
                chunk = self.request.recv(16384 if slow else 65536)
                if not chunk:
                    return
                rest += chunk
            body, data = rest[:length], rest[length:]
            with log_lock:
                state["served"] += 1
                state["last"] = time.time()
                if LOG:
                    with open(LOG, "ab") as f:
                        f.write(head + b"\r\n\r\n" + body + b"\n=====\n")
            self.respond(head, body)

    def respond(self, head, body):
        request_line = head.split(b"\r\n")[0].decode("latin-1")
        method, target = request_line.split(" ")[:2]
        url = urlsplit(target)
        parts = url.path.strip("/").split("/")
        headers = {}
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.decode("latin-1").partition(":")
            headers[name.strip().lower()] = value.strip()
        send = self.request.sendall
        if parts[0] == "bytes":
            n = int(parts[1])
            send(answer(200, b"")[:-2].replace(b"Content-Length: 0", b"Content-Length: %d" % n) + b"\r\n")
            block = pattern(1 << 16)
            while n > 0:
                piece = block[:min(n, len(block))]
                send(piece)
                n -= len(piece)
        elif parts[0] == "slow":
            n = int(parts[1])
            send(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % n).encode())
            data = pattern(n)
            for i in range(0, n, 1000):
                send(data[i:i + 1000])
                time.sleep(0.001)
        elif parts[0] == "chunked":
            send(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n")
        elif parts[0] == "continue":
            send(b"HTTP/1.1 100 Continue\r\n\r\n" + answer(200, b"after"))
        elif parts[0] == "hugeheaders":
            fields = "".join("X-Filler-%d: %s\r\n" % (i, "f" * 1000) for i in range(1000))
            send(("HTTP/1.1 200 OK\r\n" + fields + "Content-Length: 2\r\n\r\nok").encode())
        elif parts[0] == "nul":
            send(answer(200, b"abc\0def"))
        elif parts[0] == "reset":
            send(b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n12345")
            time.sleep(0.2)
            self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.request.close()
        elif parts[0] == "cookie":
            send(answer(200, b"set", [("Set-Cookie", "plumo=1; Path=/")]))
        elif parts[0] == "stall":
            send(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345")
            time.sleep(5)
        elif parts[0] == "status":
            send(answer(int(parts[1]), b"status body"))
        elif parts[0] == "redirect":
            to = parse_qs(url.query).get("to", ["/echo"])[0]
            send(answer(int(parts[1]), b"moved", [("Location", to)]))
        elif parts[0] == "auth":
            expected = "Basic " + base64.b64encode(b"user:secret").decode()
            if headers.get("authorization") == expected:
                send(answer(200, b"welcome"))
            else:
                send(answer(401, b"denied", [("WWW-Authenticate", 'Basic realm="plumo"')]))
        else:
            send(answer(200, b"ok"))


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away mid-answer (a cancelled transfer)


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    mode = sys.argv[1]
    LOG = sys.argv[2] if len(sys.argv) > 2 else ""
    if mode == "refuse":
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        print("PORT %d" % s.getsockname()[1], flush=True)
        s.close()
        sys.exit(0)
    server = Server(("127.0.0.1", 0), Handler)
    server.timeout = 0.5
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    while state["served"] < MAX_REQUESTS and time.time() - state["last"] < IDLE_SECONDS:
        server.handle_request()
