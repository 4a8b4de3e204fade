#!/usr/bin/python3
"""HTTPS server on 127.0.0.1 for the release check's tests.

Usage: tls_server.py CERT.pem KEY.pem
Prints its port on the first line, answers every request with
"404 Not Found", and ends by itself after 30 seconds.
"""
import http.server
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_HEAD(self):
        self.send_response(404, "Not Found")
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()

    do_GET = do_HEAD

    def log_message(self, *args):
        pass


def main():
    cert, key = sys.argv[1], sys.argv[2]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.timeout = 0.2
    print(server.server_address[1], flush=True)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        # A client that rejects the certificate ends its handshake here;
        # the server goes on.
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
