#!/bin/sh
# Builds the Debian packages talver (the program with its window) and talver-server (the
# service without widgets) with CPack. Usage: package.sh [BUILD_DIR] (default build-deb, a
# Release build without tests). The .deb files land in BUILD_DIR.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-deb}
jobs=$(nproc 2>/dev/null || echo 2)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
cmake --build "$build" -j"$jobs"
rm -f "$build"/talver*.deb
(cd "$build" && cpack -G DEB)
ls "$build"/talver*.deb
