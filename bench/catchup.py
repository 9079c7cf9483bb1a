#!/usr/bin/python3
"""The ten-day catch-up of every source, against local servers behind a proxy that adds a round
trip to every exchange (there is no netem here, so the proxy does it in user space).

talver --once runs on fresh data folders with SWPC's FTP products named in the settings, with
[INET] Connections=1 and with the default, then once more an hour later (a steady cycle); and
with the default settings of today (the world stations from a GIRO FastChar replica, the daily
indices over HTTPS, no FTP), a catch-up and a steady cycle. One line per figure: wall time,
CPU, HTTP requests, TCP connections and FTP commands of each run, the round-trip lower bound
(the slowest host: its connection set-up, then its files over the connections it may use, one
round trip each), the ratio to it, and whether both FTP runs stored the same database,
settings and journal.

  python3 bench/catchup.py [--build build] [--rtt-ms 100] [--talver PATH]
"""
import argparse
import asyncio
import os
import re
import resource
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"  # Debian's, which sees python3-pyftpdlib
FAKE_NOW = "2019-10-07 10:20:00"
STEADY_NOW = "2019-10-07 11:20:00"
WORLD_CODES = ["MZ152", "AT138", "BC840", "EB040", "LV12P", "JI91J", "CB53N", "DB049", "EG931",
               "GA762", "JJ433", "VT139", "JR055", "LM42B", "HO54K", "DW41K", "CN53L", "ND61R"]


def write_fastchar(folder):
    """A sounding every 7.5 minutes for eleven days up to the steady cycle, for every world
    station, as the FastChar replica of tests/servers/http_server.py serves them."""
    import datetime
    import json
    start = datetime.datetime(2019, 9, 26)
    end = datetime.datetime(2019, 10, 7, 11, 20)
    soundings = []
    when = start
    while when <= end:
        minutes = when.hour * 60 + when.minute
        soundings.append([when.strftime("%Y-%m-%dT%H:%M:%S.000Z"), 90,
                          {"foF2": "%.3f" % (4 + minutes / 720.0), "foE": "2.10",
                           "M(D)": "3.10"}])
        when += datetime.timedelta(seconds=450)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "fastchar.json"), "w") as f:
        json.dump({code: {"soundings": soundings} for code in WORLD_CODES}, f)


class DelayProxy:
    """Forwards the TCP connections of one port to a local server; every chunk arrives half a
    round trip later in each direction, and a new connection first costs a whole round trip,
    as its handshake would. On an FTP control connection each passive data connection the
    server offers (EPSV) is proxied the same way."""

    def __init__(self, loop, upstream, rtt, ftp=False):
        self.loop, self.upstream, self.rtt, self.ftp = loop, upstream, rtt, ftp
        self.connections = 0
        self.data_connections = 0
        self.commands = 0
        self.port = None

    async def start(self):
        server = await asyncio.start_server(self.accept, "127.0.0.1", 0)
        self.port = server.sockets[0].getsockname()[1]

    async def accept(self, reader, writer):
        self.connections += 1
        await self.bridge(reader, writer, self.upstream, control=self.ftp)

    async def bridge(self, reader, writer, upstream, control=False):
        await asyncio.sleep(self.rtt)
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", upstream)
        except OSError:
            writer.close()
            return
        to_server = self.count_commands if control else None
        to_client = self.offer_data_port if control else None
        await asyncio.gather(self.pump(reader, up_writer, to_server),
                             self.pump(up_reader, writer, to_client))

    async def pump(self, reader, writer, transform):
        queue = asyncio.Queue()

        async def send():
            while True:
                due, data = await queue.get()
                wait = due - self.loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    break
                writer.write(data)
                try:
                    await writer.drain()
                except OSError:
                    break
            try:
                writer.write_eof()
            except OSError:
                pass

        sender = asyncio.ensure_future(send())
        try:
            while True:
                try:
                    data = await reader.read(65536)
                except OSError:
                    break
                if not data:
                    break
                if transform:
                    data = await transform(data)
                queue.put_nowait((self.loop.time() + self.rtt / 2, data))
        finally:
            queue.put_nowait((self.loop.time() + self.rtt / 2, None))
            await sender

    async def count_commands(self, data):
        self.commands += data.count(b"\r\n")
        return data

    async def offer_data_port(self, data):
        match = re.search(rb"229 [^\r\n]*\(\|\|\|(\d+)\|\)", data)
        if not match:
            return data
        server_port = int(match.group(1))

        async def accept_data(reader, writer):
            self.data_connections += 1
            listener.close()
            await self.bridge(reader, writer, server_port)

        listener = await asyncio.start_server(accept_data, "127.0.0.1", 0)
        port = listener.sockets[0].getsockname()[1]
        return data[:match.start(1)] + str(port).encode() + data[match.end(1):]


def start_server(script, *arguments):
    process = subprocess.Popen([PYTHON, os.path.join(SOURCE, "tests/servers", script)]
                               + list(arguments), stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    line = process.stdout.readline().decode()
    if not line.startswith("PORT "):
        sys.exit("bench: %s did not start" % script)
    return process, int(line.split()[1])


def count_lines(path):
    try:
        with open(path) as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


def database_text(path):
    db = sqlite3.connect(path)
    tables = [row[0] for row in db.execute(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
    text = []
    for table in tables:
        text.append("== " + table)
        text.extend(repr(row) for row in db.execute('SELECT * FROM "%s" ORDER BY rowid' % table))
    db.close()
    return "\n".join(text)


def settings_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line for line in f.read().splitlines()
                if not line.startswith(("DataFile", "Connections"))]


def journal_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [re.sub(r"^\[[^\]]*\]", "", line) for line in f.read().splitlines()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--talver", help="the program to measure (default: BUILD/talver)")
    parser.add_argument("--rtt-ms", type=float, default=100)
    args = parser.parse_args()
    talver = args.talver or os.path.join(args.build, "talver")
    rtt = args.rtt_ms / 1000.0
    work = tempfile.mkdtemp(prefix="talver-catchup-")
    subprocess.run([os.path.join(args.build, "talver_catchup_fixtures"), work], check=True)
    subprocess.run("faketime '2015-01-01 00:00:00' openssl req -x509 -newkey rsa:2048 -nodes"
                   " -days 7300 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                   " -keyout %s/server.key -out %s/server.crt 2>/dev/null" % (work, work),
                   shell=True, check=True)

    write_fastchar(os.path.join(work, "giro"))
    for name, sample in (("daily-solar-indices.txt", "swpc_dsd/daily-solar-indices_issued_20260902.txt"),
                         ("daily-geomagnetic-indices.txt",
                          "swpc_dgd/daily-geomagnetic-indices_issued_20231008.txt")):
        with open(os.path.join(SOURCE, "tests/data/real", sample), "rb") as source, \
                open(os.path.join(work, "swpc-web", "text", name), "wb") as copy:
            copy.write(source.read())

    servers = {}
    processes = []
    tls = ("swpc-web", "giro")
    for name in ("parus-ingv", "parus-nsk", "digisonde", "swpc-web", "giro"):
        extra = ["--cert", work + "/server.crt", "--key", work + "/server.key"] \
            if name in tls else []
        process, port = start_server("http_server.py", "--root", os.path.join(work, name),
                                     "--log", os.path.join(work, name + ".log"), *extra)
        processes.append(process)
        servers[name] = port
    process, ftp_port = start_server("ftp_server.py", "--root", os.path.join(work, "swpc-ftp"))
    processes.append(process)

    loop = asyncio.new_event_loop()
    proxies = {name: DelayProxy(loop, port, rtt) for name, port in servers.items()}
    proxies["swpc-ftp"] = DelayProxy(loop, ftp_port, rtt, ftp=True)
    for proxy in proxies.values():
        loop.run_until_complete(proxy.start())
    threading.Thread(target=loop.run_forever, daemon=True).start()

    files = {name: sum(len(f) for _, _, f in os.walk(os.path.join(work, name)))
             for name in proxies}
    files["swpc-web"] = 2  # the storm corrections, over HTTPS
    files["giro"] = 0  # not in the FTP runs

    def snapshot():
        return {
            "requests": sum(count_lines(os.path.join(work, n + ".log")) for n in servers),
            "connections": sum(p.connections for p in proxies.values()),
            "data": proxies["swpc-ftp"].data_connections,
            "commands": proxies["swpc-ftp"].commands,
        }

    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    env.update(LC_ALL="C.UTF-8", TZ="UTC", FAKETIME_DONT_FAKE_MONOTONIC="1")

    def run(data, now):
        before = snapshot()
        cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        subprocess.run(["faketime", "-f", "@" + now, talver, "--once", "--data-dir", data],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        wall = time.monotonic() - start
        after_cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
        after = snapshot()
        figures = {k: after[k] - before[k] for k in after}
        figures["wall"] = wall
        figures["cpu"] = (after_cpu.ru_utime - cpu.ru_utime) + (after_cpu.ru_stime - cpu.ru_stime)
        return figures

    def data_folder(name, connections, ftp=True):
        data = os.path.join(work, name)
        os.makedirs(data)
        subprocess.run([talver, "--create-database", os.path.join(data, "dbPrognoz.sqlite")],
                       check=True)
        base = "http://127.0.0.1:%d"
        web = "https://127.0.0.1:%d" % proxies["swpc-web"].port
        with open(os.path.join(data, "talver.INI"), "w") as f:
            f.write("[INET]\nOnline=1\nCAFile=%s/server.crt\nConnections=%s\n" % (work, connections))
            f.write("[URL]\nMoscow=%s/Moscow/data/\nRim=%s/Roma/data/\n"
                    % (base % proxies["parus-ingv"].port, base % proxies["parus-ingv"].port))
            f.write("Novosibirsk=%s/parus/38502/\n" % (base % proxies["parus-nsk"].port))
            f.write("Praga=%s/OneDaySecure/\n" % (base % proxies["digisonde"].port))
            f.write("SwpcText=%s/text/\n" % web)
            if ftp:
                ftp_base = "ftp://127.0.0.1:%d" % proxies["swpc-ftp"].port
                f.write("DSD=%s/pub/latest/DSD.txt\nAK=%s/pub/latest/AK.txt\n"
                        "Lists=%s/pub/lists/iono_day/\n" % (ftp_base, ftp_base, ftp_base))
            else:
                # Today's defaults, but for the addresses of the local servers.
                f.write("DSD=%s/text/daily-solar-indices.txt\n"
                        "AK=%s/text/daily-geomagnetic-indices.txt\n"
                        "Giro=https://127.0.0.1:%d/fastchar/getbest\n"
                        % (web, web, proxies["giro"].port))
            f.write("[FTP]\nHost=127.0.0.1\nPort=%d\n" % proxies["swpc-ftp"].port)
        return data

    results = {}
    for label, connections in (("Connections=1", "1"), ("default (4)", "")):
        data = data_folder("run-" + (connections or "default"), connections)
        results[label] = (data, run(data, FAKE_NOW), run(data, STEADY_NOW))
    today = data_folder("run-today", "", ftp=False)
    today_catchup = run(today, FAKE_NOW)
    today_steady = run(today, STEADY_NOW)

    def bound(host_files):
        """The slowest host: its connection set-up (TCP, and TLS for HTTPS), then its files, one
        round trip each, over the connections it may use at once (one for FTP)."""
        worst = 0.0
        for name, count in host_files.items():
            if not count:
                continue
            per_connection = 1 if name == "swpc-ftp" else 4
            setup = 2 if name in tls else 1
            worst = max(worst, (setup + -(-count // per_connection)) * rtt)
        return worst

    print("round trip %.0f ms; files: Moscow+Rome host %d, Novosibirsk host %d, Prague host %d,"
          " SWPC HTTPS %d, SWPC FTP %d" % (args.rtt_ms, files["parus-ingv"], files["parus-nsk"],
                                           files["digisonde"], files["swpc-web"],
                                           files["swpc-ftp"]))
    for label, (data, catchup, steady) in results.items():
        print("%-14s catch-up: wall %.1f s, CPU %.2f s, HTTP requests %d, TCP connections %d"
              " (+%d FTP data), FTP commands %d" % (
                  label, catchup["wall"], catchup["cpu"], catchup["requests"],
                  catchup["connections"], catchup["data"], catchup["commands"]))
        print("%-14s steady cycle: wall %.1f s, CPU %.2f s, HTTP requests %d, TCP connections %d,"
              " FTP commands %d" % (label, steady["wall"], steady["cpu"], steady["requests"],
                                    steady["connections"], steady["commands"]))
    ftp_bound = bound({name: files[name] for name in files})
    sequential = results["Connections=1"][1]["wall"]
    concurrent = results["default (4)"][1]["wall"]
    print("lower bound (4 connections per host, hosts at once): %.2f s" % ftp_bound)
    print("measured / bound: %.2f (target at most 1.5)" % (concurrent / ftp_bound))
    print("speed-up over Connections=1: %.1fx" % (sequential / concurrent))
    # Today's defaults: the world stations one request each from the GIRO host, the indices and
    # the storm corrections from SWPC's web server, nothing over FTP.
    today_files = dict(files, **{"swpc-ftp": 0, "giro": len(WORLD_CODES), "swpc-web": 4})
    steady_files = {"parus-ingv": 2, "parus-nsk": 1, "digisonde": 1, "swpc-web": 4,
                    "giro": len(WORLD_CODES)}
    for label, figures, files_of in (("catch-up", today_catchup, today_files),
                                     ("steady cycle", today_steady, steady_files)):
        lower = bound(files_of)
        print("defaults (GIRO, HTTPS indices) %s: wall %.2f s, CPU %.2f s, HTTP requests %d,"
              " TCP connections %d, FTP commands %d; bound %.2f s, measured / bound %.2f"
              " (target at most 1.5)" % (label, figures["wall"], figures["cpu"],
                                         figures["requests"], figures["connections"],
                                         figures["commands"], lower, figures["wall"] / lower))
    one, four = results["Connections=1"][0], results["default (4)"][0]
    same = {
        "databases": database_text(os.path.join(one, "dbPrognoz.sqlite"))
        == database_text(os.path.join(four, "dbPrognoz.sqlite")),
        "settings": settings_text(os.path.join(one, "talver.INI"))
        == settings_text(os.path.join(four, "talver.INI")),
        "journals": journal_text(os.path.join(one, "Log.txt"))
        == journal_text(os.path.join(four, "Log.txt")),
    }
    print("identical: " + ", ".join("%s %s" % (k, "yes" if v else "NO") for k, v in same.items()))
    for process in processes:
        process.terminate()
    subprocess.run(["rm", "-rf", work])
    return 0 if all(same.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
