#!/usr/bin/env bash
# Configures and builds into ./build; the program folder is ./build/program.
# QUINDRELO_CMAKE_ARGS adds configure options (CI: -DQUINDRELO_WARNINGS_AS_ERRORS=ON
# -DQUINDRELO_TEST_BUILD=ON; tools/test.sh adds the test build itself).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${QUINDRELO_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
