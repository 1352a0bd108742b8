#!/usr/bin/env bash
# A sort command of the main window on a 10,000-series catalogue (2,000 with 64 KB pictures):
# first the sqlite3 shell and the series dataset alone (open-vs-sqlite3.sh), then the window
# (bench_sort: close, new query text, open, first row shown and painted) on the same kind
# of catalogue.
# Usage: bench/ui/sort-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
bash "$here/../scripts/open-vs-sqlite3.sh" "$build"
. "$here/../scripts/large-catalogue.sh"
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_sort" --benchmark_format=console --benchmark_min_time=0.5 \
  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "BM_.*_(mean|min) "
echo "(bench_sort's argument: 0 orders by PK, 1 by nome_serie)"
