#!/usr/bin/env bash
# Runs every comparison script (bench/*/*-vs-*.sh) and prints the README's performance table:
# one row per comparison, with the median ratio of ours to its floor and its spread.
# Usage: bench/scripts/performance-table.sh [BUILD_DIR] [SHARED_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shared=${2:-$(cd "$(dirname "$0")/../../.." && pwd)/shared}
cd "$(dirname "$0")/../.."
echo "| Script | Comparison | Ours / floor: median [min-max] |"
echo "|---|---|---|"
for script in bench/scripts/*-vs-*.sh bench/ui/*-vs-*.sh; do
  arguments=("$build")
  [[ $script == *import-vs-mdb-export.sh ]] && arguments+=("$shared")
  bash "$script" "${arguments[@]}" 2>/dev/null | grep -E ': ratio [0-9.]+ \[' |
    sed -E "s#^(.*): ratio ([0-9.]+) \[([0-9.]+)-([0-9.]+)\] over ([0-9]+) pairs#| \`$script\` | \1 | \2 [\3-\4], \5 pairs |#" ||
    echo "| \`$script\` | (did not run) | |"
done
