#!/usr/bin/env bash
# Converts the shared corpus's Access catalogue (legacy-forgen.mdb and legacy-catalogue.mdb as an
# old installation's plain files) with `quindrelo-cli import`, beside mdbtools' own `mdb-export`
# writing the same tables as CSV: whole processes on both sides, alternated; the last line gives
# the median ratio and its spread over the pairs. (`build/bench/bench_access_import` reports the
# conversion's time and peak memory in-process.)
# Usage: bench/scripts/import-vs-mdb-export.sh [BUILD_DIR] [SHARED_DIR] [PAIRS]
set -euo pipefail
build=${1:-build}
shared=${2:-$(dirname "$0")/../../../shared}
pairs=${3:-5}
. "$(dirname "$0")/alternate.sh"
command -v mdb-export >/dev/null || { echo "mdb-export: not installed (apt-get install mdbtools)" >&2; exit 1; }
cli="$build/program/quindrelo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/old"
cp "$shared/corpus/mdb/legacy-forgen.mdb" "$work/old/forgen.mdb"
cp "$shared/corpus/mdb/legacy-catalogue.mdb" "$work/old/series.mdb"

fresh() { rm -rf "$work/program"; }
ours() { "$cli" import "$work/old" "$work/program"; }
floor() {
  mdb-export "$work/old/forgen.mdb" generos && mdb-export "$work/old/forgen.mdb" formatos \
    && mdb-export "$work/old/series.mdb" serie
}
alternate "import vs mdb-export" "$pairs" ours floor fresh
