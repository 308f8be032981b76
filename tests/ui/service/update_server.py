#!/usr/bin/python3
"""A small update server for the update tests, on 127.0.0.1 only.

Serves the files of --root, plain HTTP, or HTTPS with --cert and --key; with --also 127.0.0.2 on
that address too, same port. Prints "port N" on its first line once it listens. Every request goes
to --log as "GET <address served> /path", flushed at once. What a
request gets is chosen by its path:

  /files/NAME                   the file, with its length
  /nolength/NAME                the file without a length header, the connection closed after it
  /short/N/NAME                 the file's length announced, N bytes sent, then closed
  /shortnolen/N/NAME            N bytes without a length header, then closed
  /stall/N/NAME                 the length announced, N bytes sent, then nothing until shutdown
  /paced/RATE/NAME              the file at RATE bytes a second
  /length/N/NAME                N announced as the length, the file sent
  /redirect/K/NAME              K redirects (302, relative) before /files/NAME
  /redirect-to/HOST/NAME        a redirect to the same path on HOST with this port
  /status/CODE/NAME             that status with the file as its body
"""

import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time

CHUNK = 64 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def file_bytes(self, name):
        path = os.path.join(self.server.root, os.path.basename(name))
        with open(path, "rb") as f:
            return f.read()

    def send_body(self, data, length=None, rate=None, close=False):
        self.send_response(self.status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close or length is None:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        start = time.monotonic()
        sent = 0
        for offset in range(0, len(data), CHUNK):
            piece = data[offset:offset + CHUNK]
            self.wfile.write(piece)
            sent += len(piece)
            if rate:
                ahead = sent / rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
        self.wfile.flush()

    def do_GET(self):
        with open(self.server.log, "a") as log:
            log.write(f"GET {self.server.server_address[0]} {self.path}\n")
        self.status = 200
        parts = self.path.split("?")[0].strip("/").split("/")
        kind, args = parts[0], parts[1:]
        try:
            if kind == "files":
                data = self.file_bytes(args[-1])
                self.send_body(data, len(data))
            elif kind == "nolength":
                self.send_body(self.file_bytes(args[-1]), None)
            elif kind == "short":
                data = self.file_bytes(args[-1])
                self.send_body(data[:int(args[0])], len(data), close=True)
            elif kind == "shortnolen":
                self.send_body(self.file_bytes(args[-1])[:int(args[0])], None)
            elif kind == "stall":
                data = self.file_bytes(args[-1])
                self.send_body(data[:int(args[0])], len(data))
                self.server.stop.wait()
                self.close_connection = True
            elif kind == "paced":
                data = self.file_bytes(args[-1])
                self.send_body(data, len(data), rate=int(args[0]))
            elif kind == "length":
                self.send_body(self.file_bytes(args[-1]), int(args[0]), close=True)
            elif kind == "redirect":
                left = int(args[0])
                target = f"/redirect/{left - 1}/{args[-1]}" if left > 1 else f"/files/{args[-1]}"
                self.redirect(target)
            elif kind == "redirect-to":
                scheme = "https" if self.server.tls else "http"
                self.redirect(f"{scheme}://{args[0]}:{self.server.server_address[1]}/files/{args[-1]}")
            elif kind == "status":
                self.status = int(args[0])
                data = self.file_bytes(args[-1])
                self.send_body(data, len(data))
            else:
                self.status = 404
                self.send_body(b"not here", 8)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True
        except FileNotFoundError:
            self.status = 404
            self.send_body(b"not here", 8)

    def redirect(self, target):
        self.send_response(302)
        self.send_header("Location", target)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that refuses the certificate, or aborts, is part of the tests.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--also", help="another loopback address served on the same port (127.0.0.2)")
    args = parser.parse_args()
    stop = threading.Event()
    servers = []
    port = 0
    for host in ["127.0.0.1"] + ([args.also] if args.also else []):
        server = Server((host, port), Handler)
        port = server.server_address[1]
        server.root = args.root
        server.log = args.log
        server.stop = stop
        server.tls = bool(args.cert)
        if args.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(args.cert, args.key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
    print(f"port {port}", flush=True)
    # Ends when the test closes standard input (or ends itself).
    sys.stdin.read()
    stop.set()
    for server in servers:
        server.shutdown()


if __name__ == "__main__":
    main()
