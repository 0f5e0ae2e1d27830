#!/usr/bin/env python3
"""The loopback HTTP server of the loader stream's tests, on 127.0.0.1.

Usage: loader_server.py FOLDER LOG. Prints "PORT <n>", then serves files of
FOLDER until its standard input closes (or 20 idle seconds pass). Every raw
request (head and body) is appended to LOG, each followed by "\n=====\n".
Every answer closes its connection.

Routes: /file/NAME (the file with its length), /nolength/NAME (the file
without a length), /attachment/NAME (the file with Content-Disposition),
/status/N (status N with a short page), /echo (the request's head as the
body), /drop (a 100-byte length, 10 bytes, then the connection ends),
/redirect?to=PATH (302 to PATH).
"""
import os
import socketserver
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

IDLE_SECONDS = 20
lock = threading.Lock()
state = {"last": time.time()}


def head_of(status, fields):
    reasons = {200: "OK", 302: "Found", 404: "Not Found"}
    text = "HTTP/1.1 %d %s\r\nConnection: close\r\n" % (status, reasons.get(status, "Status"))
    for name, value in fields:
        text += "%s: %s\r\n" % (name, value)
    return (text + "\r\n").encode()


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        self.request.settimeout(IDLE_SECONDS)
        data = b""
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
        while len(rest) < length:
            chunk = self.request.recv(65536)
            if not chunk:
                break
            rest += chunk
        with lock:
            state["last"] = time.time()
            with open(LOG, "ab") as f:
                f.write(head + b"\r\n\r\n" + rest + b"\n=====\n")
        self.respond(head)

    def respond(self, head):
        target = head.split(b"\r\n")[0].decode("latin-1").split(" ")[1]
        url = urlsplit(target)
        parts = url.path.strip("/").split("/")
        send = self.request.sendall
        if parts[0] in ("file", "nolength", "attachment"):
            path = os.path.join(FOLDER, os.path.basename(parts[1]))
            if not os.path.isfile(path):
                send(head_of(404, [("Content-Length", "9")]) + b"not found")
                return
            with open(path, "rb") as f:
                body = f.read()
            fields = [] if parts[0] == "nolength" else [("Content-Length", str(len(body)))]
            if parts[0] == "attachment":
                fields.append(("Content-Disposition", 'attachment; filename="%s"' % parts[1]))
            send(head_of(200, fields) + body)
        elif parts[0] == "status":
            page = b"<html>status page</html>"
            send(head_of(int(parts[1]), [("Content-Length", str(len(page)))]) + page)
        elif parts[0] == "echo":
            send(head_of(200, [("Content-Length", str(len(head)))]) + head)
        elif parts[0] == "drop":
            send(head_of(200, [("Content-Length", "100")]) + b"0123456789")
        elif parts[0] == "redirect":
            to = parse_qs(url.query).get("to", ["/echo"])[0]
            send(head_of(302, [("Location", to), ("Content-Length", "5")]) + b"moved")
        else:
            send(head_of(200, [("Content-Length", "2")]) + b"ok")


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away mid-answer


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def watch_idle():
    while time.time() - state["last"] < IDLE_SECONDS:
        time.sleep(1)
    os._exit(0)


if __name__ == "__main__":
    FOLDER, LOG = sys.argv[1], sys.argv[2]
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Thread(target=watch_idle, daemon=True).start()
    server.serve_forever()
