#!/usr/bin/env bash
# A confirmed language switch (Portuguese <-> English) on a 10,000-series catalogue whose series
# carry 1 to 5 genres (2,000 with 64 KB pictures): the window's command from the answer Yes to
# the new texts shown (bench_language), next to the sqlite3 shell running, in one transaction
# on a fresh copy of the same files, the 20 "update serie set genero = replace(genero, old, new)
# where genero like '%old%'" statements and the 20 updates of generos.
# Usage: bench/ui/language-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_language" --write "$work" 2>/dev/null
"$build/program/quindrelo-cli" unseal series "$work/series.dll" "$work/series.mdb" >/dev/null
"$build/program/quindrelo-cli" unseal forgen "$work/forgen.dll" "$work/forgen.mdb" >/dev/null

# The genre names, Portuguese (column 3) and English (column 5), from the message table.
sql="pragma synchronous=FULL; attach 'forgen.mdb' as vocabulary; pragma vocabulary.synchronous=FULL; begin;"
id=0
while IFS=$'\t' read -r pt en; do
  id=$((id + 1))
  sql+=" update serie set genero = replace(genero, '$pt', '$en') where genero like '%$pt%';"
  sql+=" update vocabulary.generos set nome_genero = '$en' where ID = $id;"
done < <(awk -F'\t' '$1 == "JvStrHolder" && $2 ~ /^Strings\[[0-9]+\]$/ {
                       i = substr($2, 9) + 0; if (i >= 27 && i <= 46) print $3 "\t" $5 }' \
           "$here/../../resources/lang/messages.tsv")
sql+=" commit;"

best=999
for i in $(seq 10); do
  rm -rf "$work/copy" && mkdir "$work/copy"
  cp "$work/series.mdb" "$work/forgen.mdb" "$work/copy/"
  t=$( cd "$work/copy" && { TIMEFORMAT=%3R; time sqlite3 series.mdb "$sql" >/dev/null; } 2>&1 )
  best=$(awk -v a="$t" -v b="$best" 'BEGIN { print (a < b) ? a : b }')
done
printf "sqlite3, 40 updates in one transaction, best of 10: %s s\n" "$best"
printf "  (rows now in English: %s)\n" "$(sqlite3 "$work/copy/series.mdb" "select count(*) from serie where genero like '%Action%' or genero like '%Science Fiction%'")"
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_language" --benchmark_min_time=1 \
  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "BM_.*_(mean|min) "
