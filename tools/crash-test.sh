#!/usr/bin/env bash
# Builds only what the crash tests need and runs them: the regular kill points (tst_crash), then
# the long loop of random kill points (bench/scripts/crash-loop.sh).
# Usage: tools/crash-test.sh [BUILD_DIR] [TRIALS] [CHANGES_PER_RUN] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target quindrelo-crash-child tst_crash -j"$(nproc)"
QT_QPA_PLATFORM=offscreen "$build/tests/tst_crash"
bash bench/scripts/crash-loop.sh "$build" "${2:-200}" "${3:-8}" "${4:-$$}"
