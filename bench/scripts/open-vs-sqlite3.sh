#!/usr/bin/env bash
# Opening the series of a 10,000-series catalogue (2,000 with 64 KB pictures): the program's
# dataset (bench_open) next to the sqlite3 shell running the same ordered query over the same
# small columns.
# Usage: bench/scripts/open-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/large-catalogue.sh"

for order in "PK ASC" "nome_serie ASC"; do
  best=999
  for _ in $(seq 10); do
    t=$( { TIMEFORMAT=%3R; time sqlite3 "$work/series.mdb" "select $columns from serie order by $order" >/dev/null; } 2>&1 )
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
  done
  printf "sqlite3, order by %-15s best of 10: %s s\n" "$order" "$best"
done
QUINDRELO_BENCH_CATALOGUE="$work/series.mdb" "$build/bench/bench_open" --benchmark_format=console --benchmark_min_time=2 2>/dev/null | grep BM_
echo "(bench_open's argument: 0 orders by PK, 1 by nome_serie)"
