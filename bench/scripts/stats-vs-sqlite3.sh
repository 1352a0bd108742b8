#!/usr/bin/env bash
# The statistics window's figures on a 10,000-series catalogue (2,000 with 64 KB pictures),
# computed by the program's code (bench_statistics: a fresh process a run, the second computation
# on its open connection, as the window computes them again and again) and by the sqlite3 shell
# running the same aggregate statements (.timer on: the statements twice in one session, the sum
# of the second round's run times). The two alternate (A B A B); the last line is the median
# ratio and its spread over the pairs, in processor time (user + system, which a machine shared
# with other work disturbs far less than the wall time; both are printed per pair).
# Usage: bench/scripts/stats-vs-sqlite3.sh [BUILD_DIR] [PAIRS]
set -euo pipefail
build=${1:-build}
pairs=${2:-11}
here=$(dirname "$0")
. "$here/large-catalogue.sh"
"$build/program/quindrelo-cli" unseal forgen "$work/forgen.dll" "$work/forgen.mdb" >/dev/null
"$build/bench/bench_statistics" --queries > "$work/queries.sql"

statements=$(grep -c . "$work/queries.sql")
shell_time() {
  { echo ".timer on"; cat "$work/queries.sql" "$work/queries.sql"; } | sqlite3 "$work/series.mdb" 2>&1 |
    awk -v n="$statements" '/^Run Time: real/ { if (++k > n) { cpu += $6 + $8; real += $4 } } END { printf "%.6f %.6f\n", cpu, real }'
}

ratios=()
for _ in $(seq 1 "$pairs"); do
  read -r ours ours_real counted < <("$build/bench/bench_statistics" "$work/series.mdb" "$work/forgen.mdb")
  read -r shell shell_real < <(shell_time)
  ratios+=("$(echo "$ours / $shell" | bc -l)")
  printf 'ours %.4f s (wall %.4f), sqlite3 %.4f s (wall %.4f), %s series\n' "$ours" "$ours_real" "$shell" "$shell_real" "$counted" >&2
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '
  { r[NR] = $1 }
  END {
    median = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
    printf "statistics vs sqlite3, processor time: ratio %.2f [%.2f-%.2f] over %d pairs\n", median, r[1], r[NR], NR
  }'
