#!/bin/sh
# The real talver --headless under a clock that runs fast: libfaketime reads the time from a
# file that this script moves on a minute every 100 ms (an hour every 6 s), so that the
# schedule itself, reading the clock at each tick, starts a cycle for each simulated hour.
# Prints the simulated time of each cycle from the journal, and one line with the count.
#
#   bench/fastclock.sh [BUILD_DIR] [HOURS]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
hours=${2:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/talver" --create-database "$work/dbPrognoz.sqlite" >/dev/null
# Every source points where nothing answers: each cycle is short and says so.
cat >"$work/talver.INI" <<EOF
[INET]
Online=1
[URL]
Moscow=http://127.0.0.1:1/m/
Novosibirsk=http://127.0.0.1:1/n/
Rim=http://127.0.0.1:1/r/
Praga=http://127.0.0.1:1/p/
SwpcText=http://127.0.0.1:1/t/
DSD=http://127.0.0.1:1/t/daily-solar-indices.txt
AK=http://127.0.0.1:1/t/daily-geomagnetic-indices.txt
Giro=http://127.0.0.1:1/fastchar/getbest
EOF
clock="$work/clock"
minute() {  # the faked time, minutes after 2019-10-07 10:10 UTC
  date -u -d "2019-10-07 10:10:00 UTC + $1 minutes" '+%Y-%m-%d %H:%M:%S' >"$clock"
}
minute 0
FAKETIME_TIMESTAMP_FILE="$clock" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC \
  LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
  "$build/talver" --headless --data-dir "$work" >"$work/out.log" 2>&1 &
server=$!
m=0
while [ "$m" -le $((hours * 60)) ]; do
  minute "$m"
  sleep 0.1
  m=$((m + 1))
done
kill -TERM "$server"
wait "$server" || true
# A cycle begins with an empty journal line; the start-up writes one before its opening line.
grep -a '\]>.$' "$work/Log.txt" | sed -n '2,$p' | cut -c2-20 | sed 's/^/cycle at /'
cycles=$(grep -ac '\]>.$' "$work/Log.txt")
echo "simulated hours: $hours (10:10 to $(cat "$clock") UTC); cycles: $((cycles - 1))" \
  "(the first one at start-up, then one at each HH:15)"
