#!/usr/bin/env bash
# Converts the shared corpus's Access catalogue (legacy-forgen.mdb and legacy-catalogue.mdb as an
# old installation's plain files) with `quindrelo-cli import`, beside mdbtools' own `mdb-export`
# writing the same tables as CSV; prints the best wall time of five runs and the peak memory.
# Usage: bench/scripts/import-vs-mdb-export.sh [BUILD_DIR] [SHARED_DIR]
set -euo pipefail
build=${1:-build}
shared=${2:-$(dirname "$0")/../../../shared}
cli="$build/program/quindrelo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old"
cp "$shared/corpus/mdb/legacy-forgen.mdb" "$work/old/forgen.mdb"
cp "$shared/corpus/mdb/legacy-catalogue.mdb" "$work/old/series.mdb"

measure() { # best wall time in seconds and the largest peak memory (KB) of a command run 5 times
  local best=999 peak=0 t m
  for _ in 1 2 3 4 5; do
    rm -rf "$work/program"
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    read -r t m < <(tail -1 "$work/time")
    best=$(echo "$t $best" | awk '{print ($1 < $2) ? $1 : $2}')
    peak=$((m > peak ? m : peak))
  done
  echo "${best}s, peak ${peak} KB"
}

export_all() {
  mdb-export "$work/old/forgen.mdb" generos && mdb-export "$work/old/forgen.mdb" formatos \
    && mdb-export "$work/old/series.mdb" serie
}
export -f export_all
export work

echo "quindrelo-cli import: $(measure "$cli" import "$work/old" "$work/program")"
if command -v mdb-export >/dev/null; then
  echo "mdb-export (CSV):     $(measure bash -c export_all)"
else
  echo "mdb-export: not installed (apt-get install mdbtools)"
fi
