#!/usr/bin/env bash
# Installs what is missing, builds Wandeltag and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Wandeltag
exec build/Wandeltag "$@"
