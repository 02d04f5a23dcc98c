#!/usr/bin/env python3
"""HTTPS server on 127.0.0.1 for the connection tests.

Makes a self-signed certificate for IP 127.0.0.1 in --dir (cert.pem doubles as the CA file), prints
the port it listens on and serves until it is killed. Every path is one case a test needs.
"""
import argparse
import http.server
import os
import socket
import ssl
import subprocess
import threading
import time


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context):
        self.context = context
        self.lock = threading.Lock()
        self.connections = 0
        self.requests = 0  # every request but the test's own /stats, /open and /log
        self.served = 0  # connections that got as far as a handshake, numbered in that order
        self.log = []  # "<connection number> <path>" for each request counted in `requests`
        self.local = threading.local()  # the number of the connection this thread serves
        self.gate = threading.Event()
        super().__init__(("127.0.0.1", 0), Handler)

    def process_request(self, request, client_address):
        with self.lock:
            self.connections += 1
        super().process_request(request, client_address)

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that never finishes it
        # holds up nobody else.
        request.settimeout(30)
        # Headers and body go out as separate writes; without this, Nagle's algorithm holds the body
        # back until the client's delayed ACK, adding about 40 ms to every reply on a reused connection.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        with self.lock:
            self.served += 1
            self.local.connection = self.served
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass  # clients that hang up or refuse the certificate are what several tests do


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, so connection reuse can be seen

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]  # a query only tells a test's requests apart in the log
        if path not in ("/stats", "/open", "/log"):
            with self.server.lock:
                self.server.requests += 1
                self.server.log.append(f"{self.server.local.connection} {self.path}")
        if path == "/cdn-cgi/trace":
            self.reply(200, b"fl=0\nh=127.0.0.1\nip=127.0.0.1\nhttp=http/1.1\n")
        elif path == "/gate":  # waits until the test opens the gate, then answers every request at once
            self.server.gate.wait(30)
            self.reply(200, b"ok\n")
        elif path == "/open":
            self.server.gate.set()
            self.reply(200)
        elif path.startswith("/status/") and path[8:].isdigit():
            self.reply(int(path[8:]))
        elif path.startswith("/delay/") and path[7:].isdigit():
            time.sleep(int(path[7:]) / 1000)
            self.reply(200, b"ok\n")
        elif path == "/redirect":
            self.reply(302, headers=[("Location", "/status/200")])
        elif path == "/loop":
            self.reply(302, headers=[("Location", "/loop")])
        elif path == "/silent":
            time.sleep(3600)
        elif path == "/endless":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"400\r\n" + b"x" * 1024 + b"\r\n"
            while True:
                self.wfile.write(chunk)
                self.wfile.flush()
                time.sleep(0.01)
        elif path == "/log":
            with self.server.lock:
                body = "".join(line + "\n" for line in self.server.log)
            self.reply(200, body.encode())
        elif path == "/stats":
            with self.server.lock:
                body = f"connections {self.server.connections}\nrequests {self.server.requests}\n"
            self.reply(200, body.encode())
        else:
            self.reply(404)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    cert = os.path.join(args.dir, "cert.pem")
    key = os.path.join(args.dir, "key.pem")
    if not os.path.exists(cert):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(context)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
