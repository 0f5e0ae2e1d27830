#!/usr/bin/env python3
"""The loopback HTTP server of the script URL stream's tests, on 127.0.0.1.

Run as `url_stream_server.py serve [LOG]`: prints "PORT <n>" and serves
until its standard input closes or no request came for 20 seconds; with LOG,
every request's head is appended to it, each ending in "\n=====\n". Routes: /typed/big and /typed/little (the values of
TYPED packed by struct.pack in that byte order), /redirect (302 to
/typed/big?b=2), /redirect/PATH (302 to /PATH), /mhtml (302 to "mhtml:" and this server's /typed/big!part), /amf (an AMF3 string claiming 2^28 - 1 bytes), /status/N (status N, short body), /text/T (200, the percent-decoded T), /cut/T (T, then the connection closes 100 bytes short of
its Content-Length), anything else 200 "ok".
"""
import socket
import struct
import sys
import threading
import time
import urllib.parse

# int, uint, short, ushort, byte, ubyte, double, float, boolean
TYPED = (-123456789, 4000000000, -1234, 65000, -5, 250, 3.141592653589793, 0.5, 1)
FORMATS = "iIhHbBdf?"
state = {"last": time.time()}
LOG = sys.argv[2] if len(sys.argv) > 2 else ""
LOCK = threading.Lock()


def body_of(path, host):
    if path.startswith("/typed/"):
        order = ">" if path.startswith("/typed/big") else "<"
        return 200, struct.pack(order + FORMATS, *TYPED), []
    if path.startswith("/amf"):
        return 200, b"\x06\xff\xff\xff\xff" + b"abc", []
    if path.startswith("/mhtml"):
        return 302, b"moved", [("Location", "mhtml:http://%s/typed/big!part" % host)]
    if path.startswith("/redirect/"):
        return 302, b"moved", [("Location", path[len("/redirect"):])]
    if path.startswith("/redirect"):
        return 302, b"moved", [("Location", "/typed/big?b=2")]
    if path.startswith("/text/") or path.startswith("/cut/"):
        return 200, urllib.parse.unquote_to_bytes(path.split("/", 2)[2]), []
    if path.startswith("/status/"):
        return int(path.split("/")[2].split("?")[0]), b"status", []
    return 200, b"ok", []


def serve(connection):
    with connection:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = connection.recv(65536)
            if not chunk:
                return
            data += chunk
        head = data[:data.index(b"\r\n\r\n")]
        if LOG:
            with LOCK, open(LOG, "ab") as log:
                log.write(head + b"\n=====\n")
        path = data.split(b" ")[1].decode()
        host = ""
        for line in data.split(b"\r\n"):
            if line.lower().startswith(b"host:"):
                host = line[5:].strip().decode()
        status, body, extra = body_of(path, host)
        length = len(body) + (100 if path.startswith("/cut/") else 0)
        head = "HTTP/1.1 %d X\r\nContent-Length: %d\r\nConnection: close\r\n" % (status, length)
        for name, value in extra:
            head += "%s: %s\r\n" % (name, value)
        connection.sendall((head + "\r\n").encode() + body)
        state["last"] = time.time()


def main():
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    listener.settimeout(0.2)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), state.update(last=0)), daemon=True).start()
    while time.time() - state["last"] < 20:
        try:
            connection, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(connection,), daemon=True).start()


if __name__ == "__main__":
    main()
