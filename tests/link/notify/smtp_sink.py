#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the notification tests.

STARTTLS with the given certificate is required; with --user, AUTH (PLAIN or
LOGIN) with that user and password is required too. Every message received is
written to OUT/NNN.eml (the data as received) and OUT/NNN.json (envelope).
Prints "port N" once it listens; stops when its standard input closes.
"""
import argparse
import json
import logging
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    args = parser.parse_args()
    # Refused handshakes are what some tests want: no tracebacks for them.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    class Handler:
        async def handle_DATA(self, server, session, envelope):
            n = len([f for f in os.listdir(args.out) if f.endswith(".eml")])
            base = os.path.join(args.out, "%03d" % n)
            with open(base + ".json", "w") as f:
                json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                           "authenticated": bool(session.authenticated),
                           "tls": session.ssl is not None}, f)
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            os.rename(base + ".eml.part", base + ".eml")
            return "250 Message accepted"

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    port = args.port or free_port()
    kwargs = dict(tls_context=context, require_starttls=True)
    if args.user:
        kwargs.update(authenticator=authenticate, auth_required=True, auth_require_tls=True)
    controller = Controller(Handler(), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("port %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
