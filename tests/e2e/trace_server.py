#!/usr/bin/env python3
"""The probe's trace endpoint for the end-to-end run: HTTPS on 127.0.0.1:443 with the certificate it is
given, answering GET /cdn-cgi/trace after a short fixed delay (so the program shows a real latency) and
counting the requests in a file."""
import http.server
import socket
import ssl
import sys
import threading
import time

cert, key, count_file = sys.argv[1:4]
DELAY = 0.015
lock = threading.Lock()
count = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body are separate writes: without this, Nagle's algorithm holds the body back
        # until the client's delayed ACK and adds about 40 ms to every reply.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, *args):
        pass

    def do_GET(self):
        global count
        if self.path != "/cdn-cgi/trace":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        time.sleep(DELAY)
        body = b"fl=e2e\nh=loopback\nip=127.0.0.1\n"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        with lock:
            count += 1
            with open(count_file, "w") as f:
                f.write(str(count))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 443), Handler)
server.daemon_threads = True
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
