#!/bin/sh
# Builds the libFuzzer harnesses of the parsers with clang in build-fuzz/ and runs each for
# SECONDS (default 30), two at a time, seeded from tests/data and fuzz/corpus. A crash fails
# the run; its input is left in build-fuzz/crashes/, to be kept in fuzz/corpus/<target>/ once
# mended. Without clang++ there is nothing to run.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-30}
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: no clang++, the parsers are not fuzzed" >&2
  exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)
targets="Parus Sao DailyIndices WorldList Storm Journal Settings Giro"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVER_FUZZ=ON \
  -DTALVER_GUI=OFF -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$jobs" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

seeds() {
  case $1 in
    Parus) echo tests/data/real/ingv_autoscala ;;
    DailyIndices) echo tests/data/real/swpc_dsd tests/data/real/swpc_ak tests/data/real/swpc_dgd ;;
    Giro) echo tests/data/real/giro_fastchar ;;
    WorldList) echo tests/data/real/swpc_iono_day ;;
    Storm) echo tests/data/real/swpc_storm_corrections ;;
  esac
}

rm -rf build-fuzz/corpus build-fuzz/crashes
mkdir -p build-fuzz/crashes
failed=0
run() {
  corpus=build-fuzz/corpus/$1
  mkdir -p "$corpus"
  for folder in fuzz/corpus/"$1" $(seeds "$1"); do
    if [ -d "$folder" ]; then
      cp -r "$folder"/. "$corpus"/
    fi
  done
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ./build-fuzz/fuzz_"$1" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/"$1"- "$corpus" >build-fuzz/"$1".log 2>&1
}
pids=""
running=0
for target in $targets; do
  run "$target" &
  pids="$pids $!:$target"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for entry in $pids; do
      if ! wait "${entry%%:*}"; then
        echo "fuzz.sh: ${entry#*:} crashed, see build-fuzz/${entry#*:}.log" >&2
        failed=1
      fi
    done
    pids=""
    running=0
  fi
done
for entry in $pids; do
  if ! wait "${entry%%:*}"; then
    echo "fuzz.sh: ${entry#*:} crashed, see build-fuzz/${entry#*:}.log" >&2
    failed=1
  fi
done
for target in $targets; do
  grep -h 'stat::number_of_executed_units' build-fuzz/"$target".log |
    sed "s/^/fuzz.sh: $target /"
done
exit $failed
