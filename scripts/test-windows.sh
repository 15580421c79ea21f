#!/usr/bin/env bash
# Cross-builds Wandeltag for 64-bit Windows (mingw-w64) in build-win and runs its tests
# under Wine, in a fresh Wine prefix of their own. Works as root and without a display.
#
#   scripts/test-windows.sh              build and run every Windows test
#   scripts/test-windows.sh -R Win32     extra arguments go to ctest
#
# TZ chooses the time zone the Windows programs see (default Europe/Berlin, the program's
# home zone, so the daylight-saving paths run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-win

scripts/install-deps.sh cmake ninja-build \
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  wine wine64 googletest libboost1.81-dev xvfb xauth

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" -j "$(nproc)"

# A fresh prefix for every run, so nothing a previous run left in C:\ or in the registry
# changes the result. No Mono or Gecko: nothing here needs them, and without a network Wine
# would only try and fail to install them. WINEDEBUG=-all keeps Wine's own diagnostics
# (and the "wine32 is missing" hint) out of the test output.
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export TZ=${TZ:-Europe/Berlin}
# The dialogs' tests need an X server (without one Wine cannot create a window); the core
# and command-line tests run with it too. A virtual one of our own, on the first free display,
# so a desktop's server or a parallel run is never used.
unset DISPLAY WAYLAND_DISPLAY
xvfb_out=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$xvfb_out" 2>/dev/null &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -s "$xvfb_out" ] && break
  sleep 0.1
done
if ! [ -s "$xvfb_out" ]; then
  echo "test-windows.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=:$(head -n1 "$xvfb_out")
rm -f "$xvfb_out"

wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
echo "Preparing the Wine prefix in $WINEPREFIX"
wineboot -i >/dev/null 2>&1
wineserver -w

# One server for the whole run, with Wine's own background processes (services, devices,
# desktop) started here, their output going nowhere. Started by the first test instead, they
# would inherit that test's output pipe and keep it open after the test ends, and ctest
# (listing the tests, too) would wait for the pipe until its timeout.
wineserver -p
trap 'wineserver -k 2>/dev/null || true; kill $xvfb_pid 2>/dev/null || true' EXIT
wine_loader=/usr/lib/wine/wine64
[ -x "$wine_loader" ] || wine_loader=wine
"$wine_loader" cmd /c exit </dev/null >/dev/null 2>&1

cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"

# Run as root, Wine opens a read-only file for writing as any root process may, so the test of
# that refusal skips itself. As root the script therefore runs it once more as the ordinary
# user "nobody", with a copy of the test program and a Wine prefix of that user's own.
if [ "$(id -u)" -eq 0 ] && [ $# -eq 0 ] && id nobody >/dev/null 2>&1; then
  echo "Read-only refusal of the Windows layer, as the user nobody"
  userdir=$(mktemp -d)
  cp "$build/tests/core_tests.exe" "$userdir/"
  chown -R nobody "$userdir"
  chmod 755 "$userdir"
  set +e
  output=$(runuser -u nobody -- env HOME="$userdir" WINEPREFIX="$userdir/wineprefix" \
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ="$TZ" sh -c '
      wineboot -i </dev/null >/dev/null 2>&1
      "$1" "$2/core_tests.exe" --gtest_filter="Win32OsLayerTest.ReadOnly*" </dev/null 2>&1
      status=$?
      wineserver -k
      exit $status' sh "$wine_loader" "$userdir")
  status=$?
  set -e
  rm -rf "$userdir"
  echo "$output"
  if [ $status -ne 0 ] || ! echo "$output" | grep -q '^\[  PASSED  \] 1 test'; then
    echo "test-windows.sh: the read-only refusal failed or was skipped as the user nobody" >&2
    exit 1
  fi
fi

# The command-line tests: the Linux test program (from ./run-tests.sh's build) runs the same
# cases with the same expected lines against wandeltag-cli.exe under Wine. Its temporary
# folders are Linux paths, which Wine reaches through its Z: drive.
cli_tests=$root/build/tests/cli/cli_tests
if [ -x "$cli_tests" ]; then
  echo "Command-line tests against wandeltag-cli.exe under Wine"
  # CliListing runs the Linux program in-process; it has nothing to do with the .exe.
  WANDELTAG_CLI_RUNNER=$wine_loader WANDELTAG_CLI_EXE=$build/cli/wandeltag-cli.exe \
    "$cli_tests" --gtest_filter='-CliListing.*'
else
  echo "test-windows.sh: $cli_tests is not built (./run-tests.sh builds it); command-line tests under Wine skipped" >&2
fi
