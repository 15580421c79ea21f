#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the Linux suites, then the
# Windows suites (cross-built with mingw-w64) under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600)
scripts/test-windows.sh
