#!/usr/bin/env python3
"""Fallback static server when nginx is missing: serves <root>/<path>@<query> on 127.0.0.1.

usage: serve.py ROOT HTTP_PORT [HTTPS_PORT CERT KEY]
Each request costs a few milliseconds of Python, so the one-request figures are worse
than with nginx; the tables say which server was used.
"""
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

root = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        name = os.path.normpath(os.path.join(root, parts.path.lstrip("/") + "@" + parts.query))
        if not name.startswith(root + os.sep) or not os.path.isfile(name):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(name, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def serve(port, context=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if len(sys.argv) > 5:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[4], sys.argv[5])
    threading.Thread(target=serve, args=(int(sys.argv[3]), ctx), daemon=True).start()
serve(int(sys.argv[2]))
