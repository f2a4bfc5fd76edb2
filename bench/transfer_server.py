#!/usr/bin/env python3
"""The server of bench/transfer.sh: answers every GET with SIZE bytes (a PDF head, then
filler, sent in 1 MiB pieces) and reads every POST or PUT body to its end, discarding it, then
answers {"id":1}. Usage: transfer_server.py PORT SIZE"""
import http.server
import sys

PIECE = 1 << 20


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        size = int(sys.argv[2])
        self.send_response(200)
        self.send_header("Content-Type", "application/pdf")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        head = b"%PDF-1.7\n"
        filler = b"p" * PIECE
        self.wfile.write(head)
        left = size - len(head)
        while left > 0:
            n = min(left, PIECE)
            self.wfile.write(filler[:n])
            left -= n

    def receive(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            chunk = self.rfile.read(min(left, PIECE))
            if not chunk:
                break
            left -= len(chunk)
        body = b'{"id":1}'
        self.send_response(201)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_POST = receive
    do_PUT = receive


http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
