#!/usr/bin/env bash
# The statistics window's figures on a 10,000-series catalogue (2,000 with 64 KB pictures),
# computed by the program's code (bench_statistics, one fresh process a run, the statements'
# time alone) and by the sqlite3 shell running the same aggregate statements (.timer on, the sum
# of their run times). The two alternate (A B A B); the last line is the median ratio and its
# spread over the pairs.
# Usage: bench/scripts/stats-vs-sqlite3.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=${1:-build}
pairs=${2:-11}
here=$(dirname "$0")
. "$here/large-catalogue.sh"
"$build/program/quindrelo-cli" unseal forgen "$work/forgen.dll" "$work/forgen.mdb" >/dev/null
"$build/bench/bench_statistics" --queries > "$work/queries.sql"

shell_time() {
  { echo ".timer on"; cat "$work/queries.sql"; } | sqlite3 "$work/series.mdb" 2>&1 |
    awk '/^Run Time: real/ { s += $4 } END { printf "%.6f", s }'
}

ratios=()
for _ in $(seq 1 "$pairs"); do
  read -r ours counted < <("$build/bench/bench_statistics" "$work/series.mdb" "$work/forgen.mdb")
  shell=$(shell_time)
  ratios+=("$(echo "$ours / $shell" | bc -l)")
  printf 'ours %.4f s, sqlite3 %.4f s (%s series)\n' "$ours" "$shell" "$counted" >&2
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '
  { r[NR] = $1 }
  END {
    median = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "statistics vs sqlite3: ratio %.2f [%.2f-%.2f] over %d pairs\n", median, r[1], r[NR], NR
  }'
