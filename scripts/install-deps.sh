#!/bin/sh
# Installs the Debian packages needed to build and run talver; with --tests also those only the
# tests need (a PostgreSQL server, clang for the fuzzers, faketime, an FTP server, Xvfb, a
# headless browser and Prometheus's metrics checker), so
# that a machine that only runs talver gets no database server it does not use.
# Safe to run again: apt skips what is already installed.
set -eu
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh must run as root (it calls apt-get)" >&2
  exit 1
fi
PACKAGES="build-essential cmake ninja-build pkg-config dpkg-dev
  qt6-base-dev qt6-qpa-plugins libqt6svg6 qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev sqlite3 libpq-dev libcurl4-openssl-dev libsimpleini-dev libmicrohttpd-dev
  libgtest-dev googletest python3 openssl fonts-dejavu-core ca-certificates"
if [ "${1:-}" = "--tests" ]; then
  PACKAGES="$PACKAGES postgresql faketime python3-pyftpdlib xvfb xauth clang libclang-rt-14-dev
    chromium prometheus"
fi
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
fi
