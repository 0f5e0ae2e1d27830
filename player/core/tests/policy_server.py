#!/usr/bin/env python3
"""The policy-file tests' HTTP server on 127.0.0.1 and a free port.

policy_server.py MODE prints "PORT <n>" and serves until its standard input
closes. Every answer is HTTP/1.0 with a Content-Length. MODE picks what the
host serves:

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
"""
import http.server
import socketserver
import sys
import threading

GRANT = b'<?xml version="1.0"?><cross-domain-policy><allow-access-from domain="*"/></cross-domain-policy>'


def site(value):
    return ('<cross-domain-policy><site-control permitted-cross-domain-policies="%s"/>'
            '</cross-domain-policy>' % value).encode()


def route(mode, path, port, host):
    """(status, headers, body) of a path asked of a host name."""
    if mode == "shared" and path == "/crossdomain.xml":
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
    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.mode = sys.argv[1] if len(sys.argv) > 1 else "shared"
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
