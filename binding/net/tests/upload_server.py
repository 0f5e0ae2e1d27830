#!/usr/bin/env python3
"""The loopback http.server of the upload tests, on 127.0.0.1.

Run as `upload_server.py serve LOG`: prints "PORT <n>" and serves until its
standard input closes or no request came for 20 seconds. Every POST body is
read back by python3's email parser and logged as the method and path, the
boundary, then one line per part: name, filename and the payload with
escapes, each record ending in "\\n=====\\n". Routes: /status/N (status N,
body "refused"), /empty (200, no body), /continue (an unsolicited 100, then
200 "thanks"), /redirect (302 to /ok), /reset (closed without a response),
anything else 200 "thanks".
"""
import email.parser
import email.policy
import http.server
import sys
import threading
import time

state = {"last": time.time()}


def summary(handler, body):
    lines = ["%s %s" % (handler.command, handler.path)]
    ctype = handler.headers.get("Content-Type", "")
    message = email.parser.BytesParser(policy=email.policy.default).parsebytes(
        b"Content-Type: " + ctype.encode("latin-1") + b"\r\n\r\n" + body)
    lines.append("boundary %s" % (message.get_boundary() or ""))
    if message.is_multipart():
        for part in message.iter_parts():
            name = part.get_param("name", header="content-disposition")
            payload = part.get_payload(decode=True) or b""
            lines.append("part %s|%s|%s" % (name, part.get_filename(),
                                            payload.decode("latin-1").encode("unicode_escape").decode()))
    else:
        lines.append("body %s" % body.decode("latin-1").encode("unicode_escape").decode())
    return "\n".join(lines)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        state["last"] = time.time()
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(sys.argv[2], "a", encoding="utf-8") as log:
            log.write(summary(self, body) + "\n=====\n")
        if self.path.startswith("/reset"):
            self.close_connection = True
            return
        status, reply, extra = 200, b"thanks", []
        if self.path.startswith("/status/"):
            status, reply = int(self.path.split("/")[2]), b"refused"
        elif self.path.startswith("/empty"):
            reply = b""
        elif self.path.startswith("/redirect"):
            status, extra = 302, [("Location", "/ok")]
        elif self.path.startswith("/continue"):
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(reply)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(reply)
        self.close_connection = True


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    def watch_stdin():
        sys.stdin.read()
        state["last"] = 0

    threading.Thread(target=watch_stdin, daemon=True).start()
    while time.time() - state["last"] < 20:
        time.sleep(0.1)
    server.shutdown()


if __name__ == "__main__":
    main()
