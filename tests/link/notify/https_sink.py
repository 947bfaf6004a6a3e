#!/usr/bin/python3
"""An HTTPS server on 127.0.0.1 for the notification tests.

Every POST is written to OUT/NNN.json (path, headers, body) and answered with
--status. Prints "port N" once it listens; stops when its standard input
closes.
"""
import argparse
import http.server
import json
import os
import ssl
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--status", type=int, default=200)
    args = parser.parse_args()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length).decode("utf-8")
            with lock:
                n = len([f for f in os.listdir(args.out) if f.endswith(".json")])
                path = os.path.join(args.out, "%03d.json" % n)
                with open(path + ".part", "w") as f:
                    json.dump({"path": self.path, "headers": dict(self.headers.items()), "body": body}, f)
                os.rename(path + ".part", path)
            reply = b"accepted" if args.status < 300 else b"no such hook"
            self.send_response(args.status)
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *unused):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
