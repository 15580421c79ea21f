#!/bin/sh
# Runs one Windows test program under Wine for ctest:
#
#   wine-run.sh <wine loader> <program> [arguments...]
#
# Two things of Wine's are kept away from the test results:
# - Processes a program starts in passing (the desktop process first of all, started by whichever
#   program first needs a window after the last one has gone) inherit the program's output
#   handles and outlive it. Given ctest's pipe, they keep the pipe open and ctest waits for them,
#   up to the end of the whole run. So the program writes to files of its own here, which are
#   passed on to ctest as they grow, and the test ends when the program ends.
# - Now and then the loader ends with 1 before the program has run at all, without a word on
#   either stream. Such a start is tried again; a program of ours that fails always says why.
set -u
loader=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
attempt=1
while :; do
  : >"$dir/out"
  : >"$dir/err"
  "$loader" "$@" >"$dir/out" 2>"$dir/err" &
  pid=$!
  tail -s 0.1 --pid="$pid" -n +1 -f "$dir/out" &
  out_tail=$!
  tail -s 0.1 --pid="$pid" -n +1 -f "$dir/err" >&2 &
  err_tail=$!
  wait "$pid"
  rc=$?
  wait "$out_tail" "$err_tail"
  if [ "$rc" -eq 1 ] && [ ! -s "$dir/out" ] && [ ! -s "$dir/err" ] && [ "$attempt" -lt 3 ]; then
    echo "wine-run.sh: Wine ended with 1 and no output; started again" >&2
    attempt=$((attempt + 1))
    continue
  fi
  exit "$rc"
done
