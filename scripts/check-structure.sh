#!/bin/sh
# Checks the layering of the source tree and that station and table names live only in the
# catalogue. Usage: check-structure.sh TALVER_BINARY
#   common ← db, net, services ← sources, assessment ← engine ← app
set -eu
cd "$(dirname "$0")/.."
talver=$1
failed=0

# Files of `layer` that include one of the folders named after it.
forbid() {
  layer=$1
  shift
  for higher in "$@"; do
    found=$(grep -rn "#include \"$higher/" "$layer" || true)
    if [ -n "$found" ]; then
      echo "$layer/ must not include $higher/:" >&2
      echo "$found" >&2
      failed=1
    fi
  done
}
forbid common db net services sources assessment engine app
forbid db net services sources assessment engine app
forbid net db services sources assessment engine app
forbid services db net sources assessment engine app
forbid sources assessment engine app
forbid assessment sources engine app
forbid engine app

# Every table of the delivered database, and every world station (the prefix of its "FoEs"
# table), is spelt only in the catalogue; SWPC's file "AK.txt" is no table.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$talver" --create-database "$work/db.sqlite"
names=$(sqlite3 "$work/db.sqlite" "SELECT name FROM sqlite_master WHERE type = 'table';
  SELECT substr(name, 1, length(name) - 4) FROM sqlite_master
   WHERE type = 'table' AND name GLOB '*FoEs'")
sources=$(find common db net services sources assessment engine app bench \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.in' \) ! -path 'db/Catalogue.*')
for name in $names; do
  # A line that names a settings key of [URL] ("AK", the product AK.txt) names no table.
  found=$(grep -nP -- "(?<![\w])$name(?![\w.])" $sources | grep -vF '[URL]' || true)
  if [ -n "$found" ]; then
    echo "\"$name\" is spelt outside the catalogue (db/Catalogue.*):" >&2
    echo "$found" >&2
    failed=1
  fi
done
exit $failed
