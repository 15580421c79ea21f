#!/usr/bin/env bash
# Installs what is missing, builds Wandeltag and starts it: the Linux program, or with
# --windows the Windows program (cross-built with mingw-w64) under Wine.
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = --windows ]; then
  shift
  scripts/install-deps.sh cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    wine wine64 googletest libboost1.81-dev
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
  cmake --build build-win -j "$(nproc)" --target Wandeltag
  exec wine build-win/win32/Wandeltag.exe "$@"
fi
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target Wandeltag
exec build/Wandeltag "$@"
