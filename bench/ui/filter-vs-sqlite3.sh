#!/usr/bin/env bash
# A keystroke in the quick filter on a 10,000-series catalogue (2,000 with 64 KB pictures):
# the sqlite3 shell running the same LIKE query over the same columns (without the program's
# accent folding, which the shell does not have), then the window (bench_filter: text changed,
# rows read through the filter, first row shown and painted).
# Usage: bench/ui/filter-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
. "$here/../scripts/large-catalogue.sh"
searched="ifnull(nome_serie, '') || ' ' || ifnull(nome_original, '') || ' ' || ifnull(editor, '') || ' ' || ifnull(genero, '')"
for word in fro a; do
  best=999
  for _ in $(seq 10); do
    t=$( { TIMEFORMAT=%3R; time sqlite3 "$work/series.mdb" \
      "select $columns from serie where $searched like '%$word%' order by PK ASC" >/dev/null; } 2>&1 )
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
  done
  rows=$(sqlite3 "$work/series.mdb" "select count(*) from serie where $searched like '%$word%'")
  printf "sqlite3, like '%%%s%%' (%s rows) best of 10: %s s\n" "$word" "$rows" "$best"
done
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_filter" --benchmark_format=console --benchmark_min_time=0.5 \
  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "BM_.*_(mean|min) "
echo "(bench_filter's argument: 0 types 'fro' / 'fr', 1 types 'a' / '')"
