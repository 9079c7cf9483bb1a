#!/bin/sh
# Checks the Debian packages of BUILD_DIR (default build-deb): their files, their Depends and
# the unit. As root with apt, it also installs talver-server as an administrator would and
# checks what its maintainer scripts did through a reinstall, a removal and a purge, then
# installs and removes talver. Usage: check-packages.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-deb}
server=$(ls "$build"/talver-server_*.deb)
gui=$(ls "$build"/talver_*.deb)
failed=0
fail() {
  echo "check-packages: $*" >&2
  failed=1
}

holds() {
  package=$1
  shift
  listing=$(dpkg-deb -c "$package")
  for path in "$@"; do
    echo "$listing" | grep -q " \\.$path\$" || fail "$(basename "$package") lacks $path"
  done
}
holds "$server" /usr/bin/talver-server /usr/lib/systemd/system/talver.service \
  /etc/logrotate.d/talver /usr/share/doc/talver/talver.INI.example
holds "$gui" /usr/bin/talver /usr/lib/talver/talver-window /usr/share/doc/talver/Ionos.pdf \
  /usr/share/applications/talver.desktop /usr/share/icons/hicolor/scalable/apps/talver.svg

depends=$(dpkg-deb -f "$server" Depends)
case $depends in *libqt6core6*) ;; *) fail "talver-server Depends lacks libqt6core6: $depends" ;; esac
case $depends in *libmicrohttpd12*) ;; *) fail "talver-server Depends lacks libmicrohttpd12: $depends" ;; esac
case $depends in *libqt6widgets6* | *libqt6gui6*) fail "talver-server depends on Qt Gui: $depends" ;; esac
case $(dpkg-deb -f "$gui" Depends) in *libqt6widgets6*) ;; *) fail "talver Depends lacks Qt Widgets" ;; esac
dpkg-deb -I "$server" conffiles | grep -qx /etc/logrotate.d/talver || fail "logrotate is no conffile"

# systemd-analyze warns of a key it does not know or a value it cannot read without failing:
# any word of it is a fault.
verify() {
  out=$(systemd-analyze verify "$1" 2>&1) || fail "systemd-analyze verify $1 failed: $out"
  [ -z "$out" ] || fail "systemd-analyze verify $1: $out"
}

# The unit as systemd reads it, its program where the unit says.
if command -v systemd-analyze >/dev/null 2>&1; then
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$server" "$root"
  sed "s|/usr/bin/talver-server|$root/usr/bin/talver-server|" \
    "$root/usr/lib/systemd/system/talver.service" >"$root/talver.service"
  verify "$root/talver.service"
fi

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1 && [ -z "${TALVER_NO_INSTALL:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt() { apt-get -y -qq -o Dpkg::Use-Pty=0 "$@" >/dev/null; }
  apt purge talver-server talver >/dev/null 2>&1 || true
  rm -rf /var/lib/talver
  apt install "./$server"
  getent passwd talver >/dev/null || fail "no system user talver"
  [ "$(stat -c %U /var/lib/talver)" = talver ] || fail "/var/lib/talver is not talver's"
  [ "$(stat -c %U /var/lib/talver/dbPrognoz.sqlite)" = talver ] || fail "no database of talver's"
  if command -v systemd-analyze >/dev/null 2>&1; then
    verify /usr/lib/systemd/system/talver.service
  fi
  if [ -d /var/lib/systemd/deb-systemd-helper-enabled ]; then
    find /var/lib/systemd/deb-systemd-helper-enabled -name talver.service | grep -q . ||
      fail "the service is not enabled"
  fi
  # The service's own user runs a cycle in the state folder (offline: nothing is fetched).
  runuser -u talver -- sh -c 'printf "[INET]\nOnline=0\n" >/var/lib/talver/talver.INI'
  runuser -u talver -- /usr/bin/talver-server --once --data-dir /var/lib/talver >/dev/null 2>&1 ||
    fail "talver-server --once as talver"
  grep -q "НЕТ СОЕДИНЕНИЯ С ИНТЕРНЕТОМ" /var/lib/talver/Log.txt || fail "no journal of the cycle"
  runuser -u talver -- /usr/bin/talver-server --status --data-dir /var/lib/talver >/dev/null ||
    [ $? -eq 1 ] || fail "talver-server --status"
  before=$(md5sum /var/lib/talver/dbPrognoz.sqlite /var/lib/talver/talver.INI)
  # An upgrade (the same version again) and a removal touch neither database nor settings.
  dpkg -i "$server" >/dev/null
  [ "$(md5sum /var/lib/talver/dbPrognoz.sqlite /var/lib/talver/talver.INI)" = "$before" ] ||
    fail "a reinstall changed the database or the settings"
  apt remove talver-server
  [ "$(md5sum /var/lib/talver/dbPrognoz.sqlite /var/lib/talver/talver.INI)" = "$before" ] ||
    fail "a removal changed the database or the settings"
  [ ! -e /usr/bin/talver-server ] || fail "removal left the program"
  apt purge talver-server
  [ ! -e /var/lib/talver ] || fail "purge left /var/lib/talver"
  # The window's package installs beside it and its program runs.
  apt install "./$gui"
  /usr/bin/talver --version | grep -q "Версия" || fail "talver --version after install"
  apt purge talver
fi

if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "check-packages: $(basename "$server") and $(basename "$gui") are fine"
