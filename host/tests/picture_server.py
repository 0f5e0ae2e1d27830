#!/usr/bin/env python3
"""python3's http.server serving one folder on 127.0.0.1 for the loader
component's and the sound tests: prints "PORT n" once it listens, answers
until its standard input closes (its owner went) and then ends. With a
second argument it appends each request's path to that file, one a line."""
import functools
import http.server
import sys
import threading


class Quiet(http.server.SimpleHTTPRequestHandler):
    log_path = None

    def log_message(self, *args):
        pass

    def do_GET(self):
        if Quiet.log_path:
            with open(Quiet.log_path, "a") as log:
                log.write(self.path + "\n")
        super().do_GET()


def main():
    if len(sys.argv) > 2:
        Quiet.log_path = sys.argv[2]
    handler = functools.partial(Quiet, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
