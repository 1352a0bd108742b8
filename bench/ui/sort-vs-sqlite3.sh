#!/usr/bin/env bash
# A sort command of the main window on a 10,000-series catalogue (2,000 with 64 KB pictures): the
# whole command (close, new query text, open, first row shown and painted) beside SQLite's own
# API running the query text the command ran (its built-in NOCASE for the name) and reading every
# value, in one process, and beside the sqlite3 shell timed by its own `.timer`; alternated
# (bench_sort --compare); each line ends with the median ratio and its spread over the pairs.
# Usage: bench/ui/sort-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/../scripts/large-catalogue.sh"
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_sort" --compare
