#!/usr/bin/env bash
# Saving one edited series in a 10,000-series catalogue (2,000 with 64 KB pictures) ordered by
# name: the program's post, re-read and count (bench_save) next to the sqlite3 shell doing the
# same UPDATE followed by the ordered query over the same columns.
# Usage: bench/scripts/save-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/large-catalogue.sh"

best=999
for i in $(seq 10); do
  t=$( { TIMEFORMAT=%3R; time sqlite3 "$work/series.mdb" \
    "pragma synchronous=FULL; update serie set ano = $((1990 + i % 2)) where PK = 5000; select $columns from serie order by nome_serie ASC; select count(*) from serie;" >/dev/null; } 2>&1 )
  best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
done
printf "sqlite3, update + order by nome_serie, best of 10: %s s\n" "$best"
QUINDRELO_BENCH_CATALOGUE="$work/series.mdb" "$build/bench/bench_save" --benchmark_min_time=1 \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "BM_.*_(mean|min) |BM_.*_median"
