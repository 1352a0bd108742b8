#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh ${QUINDRELO_TEST_PACKAGES:-}
bash tools/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
