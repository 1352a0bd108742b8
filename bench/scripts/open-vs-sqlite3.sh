#!/usr/bin/env bash
# Opening the series of a 10,000-series catalogue (2,000 with 64 KB pictures), ordered by number
# and by name: the program's dataset beside SQLite's own API running the same query text (with
# its built-in NOCASE for the name) and reading every value, in one process, and beside the
# sqlite3 shell timed by its own `.timer`; alternated (bench_open --compare); each line ends with
# the median ratio and its spread over the pairs.
# Usage: bench/scripts/open-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/large-catalogue.sh"
QUINDRELO_BENCH_CATALOGUE="$work/series.mdb" "$build/bench/bench_open" --compare
