#!/usr/bin/env bash
# A confirmed language switch (Portuguese <-> English) on a 10,000-series catalogue whose series
# carry 1 to 5 genres (2,000 with 64 KB pictures): the window's command from the answer Yes to the
# new texts shown, beside SQLite's own API running, in one transaction on a fresh copy of the same
# files, the 20 "update serie set genero = replace(genero, old, new) where genero like '%old%'"
# statements and the 20 updates of generos; in one process, alternated (bench_language
# --compare); the last line gives the median ratio and its spread over the pairs.
# Usage: bench/ui/language-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_language" --write "$work" 2>/dev/null
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_language" --compare
