#!/usr/bin/env python3
"""Records the HTTP responses the URL stream tests replay.

Runs python3's http.server on a local port, asks it for each case below over
a plain socket, and writes the raw response bytes (status line, header
block, body as sent, chunked bodies with their chunk lines) to NAME.http
beside this script. The served payload, payload.bin, is written first; the
download tests compare a committed file with it.

    python3 record_responses.py
"""
import http.server
import os
import socket
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
# 3000 bytes of a fixed pattern: the download's served file.
PAYLOAD = bytes((i * 7 + 3) % 251 for i in range(3000))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/octet-stream", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/payload.bin":
            self.send_body(200, PAYLOAD)
        elif self.path == "/missing":
            self.send_body(404, b"<html>not here</html>", "text/html")
        elif self.path == "/moved":
            self.send_body(302, b"", extra=[("Location", "http://other.test/landing?b=2")])
        elif self.path == "/kept":
            self.send_body(307, b"", extra=[("Location", "/payload.bin")])
        elif self.path == "/script":
            self.send_body(302, b"", extra=[("Location", "javascript:alert(1)")])
        elif self.path == "/climb":
            self.send_body(302, b"", extra=[("Location", "http://h.test/a/../../../etc/passwd")])
        elif self.path == "/chunked":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            for piece in (b"a=1", b"&b=two", b"&c=3333"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        elif self.path == "/lying":
            # A length far beyond what comes: totals may lie.
            self.send_response(200)
            self.send_header("Content-Length", "4294967396")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"short body")
        else:
            self.send_body(500, b"")


CASES = ["payload.bin", "missing", "moved", "kept", "script", "climb", "chunked", "lying"]


def fetch(port, path):
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(b"GET /%s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n" % path.encode())
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                break
            chunks.append(data)
        return b"".join(chunks)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with open(os.path.join(HERE, "payload.bin"), "wb") as f:
            f.write(PAYLOAD)
        for case in CASES:
            name = case.split(".")[0]
            with open(os.path.join(HERE, name + ".http"), "wb") as f:
                f.write(fetch(server.server_address[1], case))
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
