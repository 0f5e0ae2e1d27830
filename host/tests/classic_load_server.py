#!/usr/bin/env python3
"""The classic send-and-load tests' HTTP server (python3 http.server) on 127.0.0.1.

classic_load_server.py MODE LOG prints "PORT <n>" and serves until its
standard input closes. Every GET and POST is appended to LOG as its request
line, its header lines, a line "BODY <hex of the body>" and "=====".
/vars.txt answers "a=1&b=x%20y"; /crossdomain.xml grants every domain and,
in MODE "headers", the request headers "X-A" (in MODE "deny" there is no
policy: it answers 404 like /missing); /missing answers 404; /cut
sends a movie header and 200 of the 4000 bytes its Content-Length claims,
then closes; /stall sends "a=1&" of the 1000 bytes its Content-Length
claims and holds the connection for ten seconds; /file/NAME answers the
bytes of the file NAME (a plain name) in LOG's folder, 404 when there is
none; anything else answers "ok".
"""
import http.server
import os
import socketserver
import sys
import threading
import time

POLICY = (b'<?xml version="1.0"?><cross-domain-policy><allow-access-from domain="*"/>%s'
          b'</cross-domain-policy>')


class Handler(http.server.BaseHTTPRequestHandler):
    def answer(self, body):
        with open(self.server.log, "a", encoding="latin-1") as log:
            log.write(self.requestline + "\r\n" + str(self.headers) + "BODY " + body.hex() + "\n=====\n")
        path = self.path.split("?")[0]
        if path == "/missing" or (path == "/crossdomain.xml" and self.server.mode == "deny"):
            self.send_response(404)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not found")
            return
        if path == "/cut":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "4000")
            self.end_headers()
            self.wfile.write(b"FWS\x08" + (4000).to_bytes(4, "little") + bytes(192))
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"a=1&")
            self.wfile.flush()
            time.sleep(10)
            return
        kind, text = "text/plain", b"ok"
        if path.startswith("/file/"):
            name = os.path.basename(path[len("/file/"):])
            try:
                with open(os.path.join(os.path.dirname(self.server.log), name), "rb") as served:
                    kind, text = "application/octet-stream", served.read()
            except OSError:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        elif path == "/vars.txt":
            text = b"a=1&b=x%20y"
        elif path == "/crossdomain.xml":
            grant = b'<allow-http-request-headers-from domain="*" headers="X-A"/>' if self.server.mode == "headers" else b""
            kind, text = "text/x-cross-domain-policy", POLICY % grant
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(text)))
        self.end_headers()
        self.wfile.write(text)

    def do_GET(self):
        self.answer(b"")

    def do_POST(self):
        self.answer(self.rfile.read(int(self.headers.get("Content-Length", "0"))))

    def log_message(self, *args):
        pass


def main():
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.mode = sys.argv[1] if len(sys.argv) > 1 else ""
    server.log = sys.argv[2] if len(sys.argv) > 2 else "/dev/null"
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
