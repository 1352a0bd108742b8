#!/usr/bin/env bash
# Saving one edited series in a 10,000-series catalogue (2,000 with 64 KB pictures) ordered by
# name: the program's post, re-read and count beside SQLite's own API doing the same UPDATE
# (synchronous FULL), the ordered query and the count, in one process, alternated (bench_save
# --compare); the last line gives the median ratio and its spread over the pairs.
# Usage: bench/scripts/save-vs-sqlite3.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
. "$(dirname "$0")/large-catalogue.sh"
QUINDRELO_BENCH_CATALOGUE="$work/series.mdb" "$build/bench/bench_save" --compare
