#!/bin/sh
# Installs what is needed, builds, and runs every test twice: in the normal build and in an
# AddressSanitizer + UndefinedBehaviorSanitizer build; checks the server build without the
# window, the Debian packages and fuzzes the parsers in between.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests

jobs=$(nproc 2>/dev/null || echo 2)
# The process tests spend most of their time waiting on timers, servers and child processes
# (a fifth of the CPU at one per core), so twice as many run at once.
testJobs=$((jobs * 2))

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$testJobs"

# The server build without the window (build-nox/).
./scripts/check-server-build.sh

# The Debian packages of the build above: their files, the unit, and (as root) an install,
# reinstall, removal and purge of each.
./scripts/package.sh build
./scripts/check-packages.sh build

# Each parser under libFuzzer for 20 s (build-fuzz/), seeded from tests/data and fuzz/corpus.
./scripts/fuzz.sh 20

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVER_SANITIZE=ON
cmake --build build-asan -j"$jobs"
# faketime is preloaded in the process tests, so ASan must not insist on coming first.
ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp" \
  ctest --test-dir build-asan --output-on-failure -j"$testJobs"
