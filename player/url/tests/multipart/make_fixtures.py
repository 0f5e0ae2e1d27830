#!/usr/bin/env python3
"""Writes the multipart fixtures of MultipartFormDataTest: bodies made by
python3-urllib3's encode_multipart_formdata and by curl -F, captured on a
listener bound to 127.0.0.1. Each file is the Content-Type value, a line
feed, then the body bytes exactly as the encoder wrote them. Run it from any
folder; it rewrites the *.multipart files beside itself (curl's boundaries
are random, so its files change on every run)."""
import os
import socket
import subprocess
import tempfile
import threading

from urllib3 import encode_multipart_formdata

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, content_type, body):
    with open(os.path.join(HERE, name + ".multipart"), "wb") as out:
        out.write(content_type.encode() + b"\n" + body)


def urllib3_fixtures():
    body, ctype = encode_multipart_formdata(
        [("name", "value"), ("comment", "two words\r\nand a line")], boundary="urllib3fieldsboundary")
    write("urllib3-fields", ctype, body)
    body, ctype = encode_multipart_formdata(
        [("name", "value"), ("upload", ("notes.txt", b"hello\r\n--not a delimiter\r\n", "text/plain"))],
        boundary="urllib3fileboundary")
    write("urllib3-file", ctype, body)


def capture_curl(arguments):
    """One POST of curl with the arguments: its Content-Type and body."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    port = listener.getsockname()[1]
    result = {}

    def serve():
        connection, _ = listener.accept()
        data = b""
        while b"\r\n\r\n" not in data:
            data += connection.recv(65536)
        head, body = data.split(b"\r\n\r\n", 1)
        headers = {}
        for line in head.split(b"\r\n")[1:]:
            key, value = line.split(b":", 1)
            headers[key.strip().lower()] = value.strip()
        length = int(headers[b"content-length"])
        while len(body) < length:
            body += connection.recv(65536)
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        connection.close()
        result["type"] = headers[b"content-type"].decode()
        result["body"] = body

    thread = threading.Thread(target=serve)
    thread.start()
    subprocess.run(["curl", "-s", "-o", "/dev/null", "-H", "Expect:"] + arguments + ["http://127.0.0.1:%d/" % port],
                   check=True)
    thread.join()
    listener.close()
    return result["type"], result["body"]


def curl_fixtures():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "photo.bin")
        with open(path, "wb") as f:
            f.write(bytes(range(256)))
        write("curl-fields", *capture_curl(["-F", "name=value", "-F", "colour=dark blue"]))
        # "<" reads a field's value from a file but sends no file name.
        write("curl-field-from-file", *capture_curl(["-F", "name=value", "-F", "text=<" + path]))
        write("curl-file", *capture_curl(["-F", "name=value", "-F", "photo=@" + path]))


if __name__ == "__main__":
    urllib3_fixtures()
    curl_fixtures()
