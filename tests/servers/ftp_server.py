#!/usr/bin/python3
"""Anonymous, read-only FTP server for the tests, over a folder, on 127.0.0.1.

Prints "PORT <n>" once it listens. With --no-size the server refuses the SIZE command, as
some servers do. With --behaviour FILE (a JSON object read at every command) a file name can
misbehave:
  {"DSD.txt": {"size": 100}}     SIZE announces that many bytes, whatever the file holds
  {"DSD.txt": {"refuse": true}}  RETR is answered 550
  {"DSD.txt": {"drop": true}}    RETR closes the control connection
"""
import argparse
import json
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--behaviour")
    args = parser.parse_args()
    logging.basicConfig(level=logging.ERROR)

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)

    def rule(path):
        if not args.behaviour:
            return {}
        try:
            with open(args.behaviour) as f:
                return json.load(f).get(os.path.basename(path), {})
        except (OSError, ValueError):
            return {}

    class Handler(FTPHandler):
        def ftp_SIZE(self, path):
            if args.no_size:
                self.respond("502 Command not implemented.")
                return
            if "size" in rule(path):
                self.respond("213 %d" % rule(path)["size"])
                return
            return super().ftp_SIZE(path)

        def ftp_RETR(self, file):
            if rule(file).get("refuse"):
                self.respond("550 Not available.")
                return
            if rule(file).get("drop"):
                self.close()
                return
            return super().ftp_RETR(file)

    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    try:
        # A short poll: pyftpdlib otherwise answers some transfers a second late.
        server.serve_forever(timeout=0.05)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
