#!/bin/sh
# Builds talver without the window (-DTALVER_GUI=OFF) in build-nox/ and checks what a server
# deployment relies on: no Qt Gui or Widgets among its libraries, the tools, a clear refusal
# of the window, and a whole cycle with --once.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-nox -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVER_GUI=OFF \
  -DBUILD_TESTING=OFF
cmake --build build-nox -j"$(nproc 2>/dev/null || echo 2)" --target talver
talver=$(pwd)/build-nox/talver

fail() {
  echo "check-server-build: $*" >&2
  exit 1
}

libraries=$(ldd "$talver")
echo "$libraries" | grep -q 'libQt6Core' || fail "QtCore is not linked"
if echo "$libraries" | grep -E 'libQt6(Gui|Widgets)'; then
  fail "the server build links Qt Gui or Widgets"
fi

"$talver" --version | grep -q 'Версия 5.0.0.10' || fail "--version"
"$talver" --help | grep -q 'в эту сборку не встроено' || fail "--help does not say the window is missing"
status=0
"$talver" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "started without a mode it must refuse (status $status)"
"$talver" 2>&1 | grep -q 'окно оператора в эту сборку не встроено' || fail "no refusal text"

# One cycle with every source pointed at a port where nothing listens: the first files are
# refused, the server is given up for the rest, and the run ends normally.
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$talver" --create-database "$data/dbPrognoz.sqlite"
cat >"$data/talver.INI" <<EOF
[INET]
Online=1
[URL]
Moscow=http://127.0.0.1:1/Moscow/data/
Novosibirsk=http://127.0.0.1:1/parus/38502/
Rim=http://127.0.0.1:1/Roma/data/
Praga=http://127.0.0.1:1/OneDaySecure/
SwpcText=http://127.0.0.1:1/text/
DSD=ftp://127.0.0.1:1/pub/latest/DSD.txt
AK=ftp://127.0.0.1:1/pub/latest/AK.txt
Lists=ftp://127.0.0.1:1/pub/lists/iono_day/
[FTP]
Host=127.0.0.1
Port=1
EOF
"$talver" --once --data-dir "$data" >"$data/out.txt" 2>&1 || fail "--once: $(cat "$data/out.txt")"
grep -q 'Файл http://127.0.0.1:1/Moscow/data/.* не принят.' "$data/Log.txt" ||
  fail "the Moscow walk did not run"
# Moscow, Novosibirsk, Rome, Prague and the storm corrections each name the server once.
given_up=$(grep -c 'Сервер 127.0.0.1:1 не отвечает: пропущено' "$data/Log.txt" || true)
[ "$given_up" -eq 5 ] || fail "the walks did not all run ($given_up of 5 gave the server up)"
grep -q 'Нет соединения с 127.0.0.1' "$data/out.txt" || fail "the SWPC step did not run"
echo "check-server-build: the server build is fine"
