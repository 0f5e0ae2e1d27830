#!/usr/bin/env python3
"""The policy-file and load tests' HTTP server on 127.0.0.1 and a free port.

policy_server.py MODE [LOG] prints "PORT <n>" and serves until its standard
input closes; with LOG, the request line and header lines of every request
are appended to that file, each request followed by a line "=====".
policy_server.py --pairs prints what urllib.parse.parse_qsl makes of the
variables body (UTF-8), one "name value" line of hexadecimal UTF-8 each;
--pairs codepage the same of the code-page body, its names and values as
the raw bytes (hexadecimal) that the escapes give.
Every answer is HTTP/1.0 with a Content-Length. MODE picks what the host
serves:

  shared       /crossdomain.xml grants "*" as text/x-cross-domain-policy
  all          /crossdomain.xml says site-control "all" (text/plain, no grant);
               /sub/policy.xml grants "*" (text/plain)
  master-only  the same with site-control "master-only"
  redirect     /crossdomain.xml redirects (302) to the same path on
               "localhost", another domain, which grants "*"; /moved/crossdomain.xml redirects
               to /other/policy.xml of this host
  missing      every path answers 404
  header       /crossdomain.xml grants "*" with the header
               "X-Permitted-Cross-Domain-Policies: none-this-response"
  html         /crossdomain.xml grants "*" as application/json
  variables    /vars.txt is VARIABLES (text/plain); /crossdomain.xml as shared
  codepage     /vars.txt is CODEPAGE_VARIABLES (text/plain)
"""
import http.server
import socketserver
import sys
import threading
import urllib.parse

GRANT = b'<?xml version="1.0"?><cross-domain-policy><allow-access-from domain="*"/></cross-domain-policy>'


# Escapes, "+", raw UTF-8, an empty value, escaped separators.
VARIABLES = ("name=caf%C3%A9&greeting=hello+world&price=%E2%82%AC5&empty=&sym=%26%3D%25"
             "&utf=\u00fcber&n=1e15").encode("utf-8")

# Asks for the system code page itself; escaped runs of Mac Roman bytes and
# a raw ASCII value.
CODEPAGE_VARIABLES = b"useCodepage=true&name=caf%8E&sym=%A5%A8%C7&plain=abc"


def site(value):
    return ('<cross-domain-policy><site-control permitted-cross-domain-policies="%s"/>'
            '</cross-domain-policy>' % value).encode()


def route(mode, path, port, host):
    """(status, headers, body) of a path asked of a host name."""
    if mode == "variables" and path == "/vars.txt":
        return 200, [("Content-Type", "text/plain")], VARIABLES
    if mode == "codepage" and path == "/vars.txt":
        return 200, [("Content-Type", "text/plain")], CODEPAGE_VARIABLES
    if mode in ("shared", "variables") and path == "/crossdomain.xml":
        return 200, [("Content-Type", "text/x-cross-domain-policy")], GRANT
    if mode in ("all", "master-only"):
        if path == "/crossdomain.xml":
            return 200, [("Content-Type", "text/plain; charset=utf-8")], site(mode)
        if path == "/sub/policy.xml":
            return 200, [("Content-Type", "text/plain")], GRANT
    if mode == "redirect":
        if path == "/crossdomain.xml" and host.startswith("localhost"):
            return 200, [("Content-Type", "text/xml")], GRANT
        if path == "/crossdomain.xml":
            return 302, [("Location", "http://localhost:%d/crossdomain.xml" % port)], b""
        if path == "/moved/crossdomain.xml":
            return 302, [("Location", "/other/policy.xml")], b""
        if path == "/other/policy.xml":
            return 200, [("Content-Type", "text/xml")], GRANT
    if mode == "header" and path == "/crossdomain.xml":
        return 200, [("Content-Type", "text/xml"),
                     ("X-Permitted-Cross-Domain-Policies", "none-this-response")], GRANT
    if mode == "html" and path == "/crossdomain.xml":
        return 200, [("Content-Type", "application/json")], GRANT
    return 404, [("Content-Type", "text/plain")], b"no"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.server.log:
            with open(self.server.log, "a", encoding="latin-1") as log:
                log.write(self.requestline + "\r\n" + str(self.headers) + "\n=====\n")
        status, headers, body = route(self.server.mode, self.path.split("?")[0], self.server.server_address[1],
                                      self.headers.get("Host", ""))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--pairs":
        if len(sys.argv) > 2 and sys.argv[2] == "codepage":
            # latin-1 maps every byte to one character and back.
            pairs = urllib.parse.parse_qsl(CODEPAGE_VARIABLES.decode("latin-1"), keep_blank_values=True,
                                           encoding="latin-1")
            for name, value in pairs:
                print(name.encode("latin-1").hex(), value.encode("latin-1").hex())
            return
        for name, value in urllib.parse.parse_qsl(VARIABLES.decode("utf-8"), keep_blank_values=True):
            print(name.encode("utf-8").hex(), value.encode("utf-8").hex())
        return
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.mode = sys.argv[1] if len(sys.argv) > 1 else "shared"
    server.log = sys.argv[2] if len(sys.argv) > 2 else ""
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
