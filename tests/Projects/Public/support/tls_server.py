"""HTTPS server for the HTTP queue tests: serves GET with 200 "secure" on 127.0.0.1.

Usage: tls_server.py CERT_FILE KEY_FILE
Prints the port it listens on, then serves until its standard input closes (the test
that started it ended) or a fixed lifetime passes.
"""
import http.server
import os
import ssl
import sys
import threading

LIFETIME_SECONDS = 120


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"secure"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def exit_when_parent_goes():
    sys.stdin.read()
    os._exit(0)


def main():
    cert_file, key_file = sys.argv[1], sys.argv[2]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert_file, key_file)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_when_parent_goes, daemon=True).start()
    threading.Timer(LIFETIME_SECONDS, lambda: os._exit(0)).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
