#!/usr/bin/python3
"""HTTP(S) server for the tests: serves the files of a folder on 127.0.0.1.

Prints "PORT <n>" once it listens. Every request path is appended to the log file, and with
--connections every accepted connection adds a line to that file. The file
<root>/behaviour.json (read at every request) can make a path misbehave; the key "*" applies
to every path without a rule of its own:
  {"/x.txt": {"status": 500}}          answer with that status
  {"/x.txt": {"stall_seconds": 8}}     send half the body, then go silent
  {"/x.txt": {"truncate": true}}       announce more bytes than are sent, then hang up
  {"/x.txt": {"redirect": "/y.txt"}}   302 to another path
  {"/x.txt": {"trickle_seconds": 0.5}} send the body one byte at a time, pausing between them
  {"/x.txt": {"silent": true}}         read the request and never answer
  {"*": {"delay_max_ms": 50}}          wait a random time up to that before answering

A GET of /fastchar/getbest is answered as the GIRO database's FastChar service answers, from
<root>/fastchar.json (read at every request), by URSI code:
  {"MZ152": {"soundings": [["2019-10-07T09:57:38.000Z", 90, {"foF2": "5.713"}], ...],
             "warnings": ["Unknown characteristic name: hF"],   STATUS: WARNING lines
             "error": "Unknown station",                         STATUS: ERROR, no table
             "http": 429,                                        that status, no body
             "html": true}}                                      a web page instead
A code without soundings in the window asked for gets FastChar's "no measurement data" answer.
The soundings are filtered by fromDate and toDate, and the columns follow charName.
"""
import argparse
import datetime
import http.server
import json
import os
import random
import ssl
import sys
import threading
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--connections")
    args = parser.parse_args()
    log_lock = threading.Lock()

    fastchar_cache = {"mtime": None, "data": {}}

    def fastchar_data():
        """fastchar.json, read again only when it changed: a large one stays quick to serve."""
        path = os.path.join(args.root, "fastchar.json")
        try:
            mtime = os.stat(path).st_mtime_ns
            if mtime != fastchar_cache["mtime"]:
                with open(path) as f:
                    fastchar_cache["data"] = json.load(f)
                fastchar_cache["mtime"] = mtime
        except (OSError, ValueError):
            return {}
        return fastchar_cache["data"]

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        # Headers and body go out in separate writes; without this a kept-alive connection
        # waits for the client's delayed ACK between them, as no real server does.
        disable_nagle_algorithm = True

        def log_message(self, *unused):
            pass

        def behaviour(self, path):
            try:
                with open(os.path.join(args.root, "behaviour.json")) as f:
                    rules = json.load(f)
                    return rules.get(path, rules.get("*", {}))
            except (OSError, ValueError):
                return {}

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if args.log:
                with log_lock, open(args.log, "a") as log:
                    log.write((self.path if path == "/fastchar/getbest" else path) + "\n")
            if path == "/fastchar/getbest":
                self.fastchar()
                return
            rule = self.behaviour(path)
            if rule.get("silent"):
                time.sleep(3600)
                return
            if "delay_max_ms" in rule:
                time.sleep(random.uniform(0, rule["delay_max_ms"]) / 1000.0)
            if "status" in rule:
                self.send_answer(rule["status"], b"error page\n")
                return
            if "redirect" in rule:
                self.send_response(302)
                self.send_header("Location", rule["redirect"])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            file = os.path.join(args.root, path.lstrip("/"))
            if not os.path.isfile(file):
                self.send_answer(404, b"not found\n")
                return
            with open(file, "rb") as f:
                body = f.read()
            if rule.get("truncate"):
                self.send_response(200)
                self.send_header("Content-Length", str(len(body) + 100))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                self.close_connection = True
                return
            if "trickle_seconds" in rule:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    for i in range(len(body)):
                        self.wfile.write(body[i:i + 1])
                        self.wfile.flush()
                        time.sleep(rule["trickle_seconds"])
                except OSError:
                    pass
                return
            if "stall_seconds" in rule:
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                half = len(body) // 2
                self.wfile.write(body[:half])
                self.wfile.flush()
                time.sleep(rule["stall_seconds"])
                try:
                    self.wfile.write(body[half:])
                except OSError:
                    pass
                return
            self.send_answer(200, body)

        def fastchar(self):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            code = query.get("ursiCode", [""])[0]
            names = query.get("charName", [""])[0].split(",")
            parse = lambda text: datetime.datetime.strptime(text, "%Y/%m/%d %H:%M:%S")
            start = parse(query["fromDate"][0])
            end = parse(query["toDate"][0])
            station = fastchar_data().get(code, {})
            if "http" in station:
                self.send_answer(station["http"], b"")
                return
            if station.get("html"):
                self.send_answer(200, b"<html><body>Service unavailable</body></html>\n")
                return
            lines = ["# Global Ionospheric Radio Observatory (GIRO)",
                     "# GIRO Digital Ionogram Database (DIDBase)",
                     "# Tabulated Rapid Access Ionospheric Characteristics, Version 1.1",
                     "# Generated by FastChar.GetBest on 2026-10-06T17:24:17.660Z", "#",
                     "# Location: GEO ( 52.2 N   21.0 E ), URSI-Code %s, TEST" % code,
                     "# Query for measurement interval of time: %s - %s" % (
                         start.strftime("%Y-%m-%dT%H:%M:%S.000Z"),
                         end.strftime("%Y-%m-%dT%H:%M:%S.000Z")),
                     "# Requested by unknown guest from IP:127.0.0.1",
                     "# Instrument: Ionosonde, Model: [DPS-4D]", "#"]
            lines += ["# STATUS: WARNING (%s)" % w for w in station.get("warnings", [])]
            if "error" in station:
                lines.append("# STATUS: ERROR (%s)" % station["error"])
                self.send_answer(200, ("\n".join(lines) + "\n").encode())
                return
            rows = []
            for time_text, cs, values in station.get("soundings", []):
                when = datetime.datetime.strptime(time_text[:19], "%Y-%m-%dT%H:%M:%S")
                if start <= when <= end and any(n in values for n in names):
                    rows.append((time_text, cs, values))
            if not rows:
                lines.append("# STATUS: ERROR (No measurement data could be found for "
                             "requested time)")
                self.send_answer(200, ("\n".join(lines) + "\n").encode())
                return
            widths = {"M(D)": 5, "foE": 6, "foEs": 6, "fxI": 6}
            lines += ["# Data Selection:", "#",
                      "# All GIRO measurements are released under CC-BY-NC-SA 4.0 license", "#"]
            header = "# Time                    CS"
            for n in names:
                header += " " + n.rjust(widths.get(n, 7)) + " QD"
            lines.append(header)
            for time_text, cs, values in rows:
                line = "%s %3d" % (time_text, cs)
                for n in names:
                    width = widths.get(n, 7)
                    if n in values:
                        line += " " + values[n].rjust(width) + " //"
                    else:
                        line += " " + "---".rjust(width) + " __"
                lines.append(line)
            self.send_answer(200, ("\n".join(lines) + "\n").encode())

        def send_answer(self, status, body):
            self.send_response(status)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    class Server(http.server.ThreadingHTTPServer):
        def process_request(self, request, client_address):
            if args.connections:
                with log_lock, open(args.connections, "a") as log:
                    log.write("%s:%d\n" % client_address)
            super().process_request(request, client_address)

    server = Server(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
