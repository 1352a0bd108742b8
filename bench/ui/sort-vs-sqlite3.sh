#!/usr/bin/env bash
# A sort command of the main window on a 10,000-series catalogue (2,000 with 64 KB pictures):
# the window (bench_sort: close, new query text, open, first row shown, window repainted) next
# to the sqlite3 shell running the same ordered query over the same small columns.
# Usage: bench/ui/sort-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/program/quindrelo-cli" demo "$work" --series 10000 --pictures 2000 >/dev/null
"$build/program/quindrelo-cli" unseal series "$work/series.dll" "$work/plain.mdb" >/dev/null
columns="PK, nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, episodios, classifica, iGenero"

for order in "PK ASC" "nome_serie ASC"; do
  best=999
  for _ in $(seq 10); do
    t=$( { TIMEFORMAT=%3R; time sqlite3 "$work/plain.mdb" "select $columns from serie order by $order" >/dev/null; } 2>&1 )
    best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
  done
  printf "sqlite3, order by %-15s best of 10: %s s\n" "$order" "$best"
done
rm -f "$work/plain.mdb"
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_sort" --benchmark_format=console --benchmark_min_time=2 2>/dev/null | grep BM_
echo "(bench_sort's argument: 0 orders by PK, 1 by nome_serie)"
