#!/usr/bin/env bash
# A keystroke in the quick filter on a 10,000-series catalogue (2,000 with 64 KB pictures): the
# window's keystroke (text changed, rows read through the filter, first row shown and painted)
# beside SQLite's own API running the query text the filter ran, with the program's folding
# function registered, and reading every value; in one process, alternated (bench_filter
# --compare); and beside the sqlite3 shell timed by its own `.timer`, which runs the same LIKE
# without the folding it lacks. The floors order with SQLite's built-in NOCASE where the program
# uses its own collation. Each line ends with the median ratio and its spread over the pairs.
# Usage: bench/ui/filter-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/../scripts/large-catalogue.sh"
QUINDRELO_BENCH_FOLDER="$work" "$build/bench/bench_filter" --compare
