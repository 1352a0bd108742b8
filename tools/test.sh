#!/usr/bin/env bash
# Installs what is missing, builds and runs every test under the offscreen platform.
# The build is a test build: the update tests set the key and the wizard's answers from the
# environment, which a release build ignores.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh ${QUINDRELO_TEST_PACKAGES:-}
QUINDRELO_CMAKE_ARGS="-DQUINDRELO_TEST_BUILD=ON ${QUINDRELO_CMAKE_ARGS:-}" bash tools/build.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
