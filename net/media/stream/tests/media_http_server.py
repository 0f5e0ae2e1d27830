#!/usr/bin/env python3
"""The loopback HTTP server of the stream's download tests, on 127.0.0.1.

Usage: media_http_server.py FOLDER [LOG]. Prints "PORT <n>", then serves the
files of FOLDER by name ("/clip.flv"), each with its Content-Length and in
pieces of 4,096 bytes 10 ms apart, so a client sees the download grow; a
name that is not a file of the folder answers 404, and "/redirect?to=URL"
answers 302 with the (percent-decoded) URL as its Location. Each request's first
line is appended to LOG. It ends when its standard input closes or after
20 idle seconds.
"""
import os
import socketserver
import sys
import threading
import time
import urllib.parse

IDLE_SECONDS = 20
PIECE = 4096
state = {"last": time.time()}
lock = threading.Lock()


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline().decode("latin-1").strip()
        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
            pass
        with lock:
            state["last"] = time.time()
            if LOG:
                with open(LOG, "a") as f:
                    f.write(line + "\n")
        parts = line.split(" ")
        name = parts[1].split("?")[0].lstrip("/") if len(parts) > 1 else ""
        if name == "redirect" and "?to=" in parts[1]:
            target = urllib.parse.unquote(parts[1].split("?to=", 1)[1])
            self.wfile.write(b"HTTP/1.1 302 Found\r\nLocation: %s\r\nContent-Length: 0\r\n"
                             b"Connection: close\r\n\r\n" % target.encode("latin-1"))
            return
        path = os.path.join(FOLDER, name)
        if not name or "/" in name or not os.path.isfile(path):
            body = b"not found"
            self.wfile.write(b"HTTP/1.1 404 Not Found\r\nContent-Length: %d\r\n"
                             b"Connection: close\r\n\r\n%s" % (len(body), body))
            return
        with open(path, "rb") as f:
            data = f.read()
        self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\n"
                         b"Content-Length: %d\r\nConnection: close\r\n\r\n" % len(data))
        for at in range(0, len(data), PIECE):
            self.wfile.write(data[at:at + PIECE])
            self.wfile.flush()
            time.sleep(0.01)


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that went away mid-answer


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    FOLDER = sys.argv[1]
    LOG = sys.argv[2] if len(sys.argv) > 2 else ""
    server = Server(("127.0.0.1", 0), Handler)
    server.timeout = 0.5
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=watch_stdin, daemon=True).start()
    while time.time() - state["last"] < IDLE_SECONDS:
        server.handle_request()
