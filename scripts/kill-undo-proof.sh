#!/usr/bin/env bash
# Kills wandeltag-cli with SIGKILL at random moments of runs over many files and takes each
# run back with "wandeltag-cli undo"; then every file must have its old name and its old
# modification time again, with its content unchanged, and nothing may be lost or doubled.
#
#   scripts/kill-undo-proof.sh [path/to/wandeltag-cli] [kills per job] [files]
#
# Defaults: the build's wandeltag-cli, 20 kills per job, 50,000 files. For each job (rename,
# set-date) one uninterrupted run is timed first; each kill then comes at a random moment
# between the start and 1.2 times that duration (so some runs end before their kill). Every
# file holds its own number as content; before and after, the script lists every file with
# the checksum of its content, its modification time and its name, and compares the lists.
# Prints one line per kill and the figures per job; exits 1 when any file differs.
#
# PROOF_LINK_FALLBACK=1 makes renameat2 look unsupported to wandeltag-cli (a preloaded
# library, as on a file system that refuses the no-replace flag), so every rename goes by
# link + unlink and a kill can fall between the two steps; PROOF_JOBS (default
# "rename set-date") chooses the jobs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/cli/wandeltag-cli}
kills=${2:-20}
files=${3:-50000}
[[ -x $cli ]] || { echo "wandeltag-cli nicht gefunden: $cli" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wandeltag-proof-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=UTC0

# The environment of every wandeltag-cli run: its own settings folder, and with
# PROOF_LINK_FALLBACK the library that refuses renameat2.
cli_env=()
if [[ ${PROOF_LINK_FALLBACK:-} == 1 ]]; then
    cat > "$work/no-renameat2.c" <<'CEOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/syscall.h>
/* renameat2 fails as on a file system without the flag; every other call goes through. */
long syscall(long number, ...)
{
    va_list ap;
    long a[6];
    va_start(ap, number);
    for (int i = 0; i < 6; ++i) a[i] = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_renameat2) { errno = EINVAL; return -1; }
    static long (*real)(long, ...);
    if (!real) real = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
    return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
CEOF
    cc -O2 -shared -fPIC -o "$work/no-renameat2.so" "$work/no-renameat2.c" -ldl
    cli_env=(LD_PRELOAD="$work/no-renameat2.so")
    echo "renameat2 abgeschaltet: jede Umbenennung über link + unlink"
fi
wt() { env "${cli_env[@]}" XDG_CONFIG_HOME="$config" "$cli" "$@"; }

# Fills a directory with the files: names with a date for set-date, distinct modification
# times for rename (every 7th file shares its second with the one before, so counters occur).
make_files() {
    python3 - "$1" "$files" <<'PYEOF'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
base = 1335880989
for i in range(n):
    s = base + i - (1 if i % 7 == 0 and i else 0)
    name = "2011.03.%02d_14.%02d.%02d_%06d.jpg" % (1 + i % 28, (i // 60) % 60, i % 60, i)
    p = os.path.join(d, name)
    with open(p, "w") as f:
        f.write("Datei %d\n" % i)
    os.utime(p, (s, s))
PYEOF
}

# Checksum of the content, modification time and name of every file, sorted; and a count of
# files per content, which shows a lost or doubled file directly.
manifest() {
    python3 - "$1" <<'PYEOF'
import hashlib, os, sys
d = sys.argv[1]
rows = []
for e in os.scandir(d):
    st = e.stat(follow_symlinks=False)
    with open(e.path, "rb") as f:
        digest = hashlib.md5(f.read()).hexdigest()
    rows.append("%s %d %s" % (digest, st.st_mtime_ns // 10**9, e.name))
rows.sort()
print("\n".join(rows))
PYEOF
}

now_ms() { date +%s%3N; }

run_job() {
    local job=$1
    local dir=$work/$job config=$work/config-$job
    mkdir -p "$dir"
    make_files "$dir"
    manifest "$dir" > "$work/before-$job"

    # The duration of one whole run, and its undo, on the same files.
    rm -rf "$config"
    local t0 t1
    t0=$(now_ms)
    wt "$job" "$dir" >/dev/null 2>&1 || true
    t1=$(now_ms)
    local full=$((t1 - t0))
    wt undo >/dev/null 2>"$work/undo-err" || true
    manifest "$dir" > "$work/after"
    if ! cmp -s "$work/before-$job" "$work/after"; then
        echo "$job: the undo of the whole run did not restore the folder" >&2
        return 1
    fi
    echo "$job: $files Dateien, ganzer Lauf ${full} ms"

    local k failed=0 changed_total=0 doubled_total=0 ended=0
    for ((k = 1; k <= kills; k++)); do
        rm -rf "$config"
        local delay=$((RANDOM * 1200 / 32768 * full / 1000))
        # env replaces itself with the program, so $! is the process the kill must hit.
        env "${cli_env[@]}" XDG_CONFIG_HOME="$config" "$cli" "$job" "$dir" >/dev/null 2>&1 &
        local pid=$!
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        kill -9 "$pid" 2>/dev/null || true
        local exit_status=0 state=killed
        wait "$pid" 2>/dev/null || exit_status=$?
        # 128 + 9: the kill ended it; anything else: the run had ended by itself.
        if [[ $exit_status -ne 137 ]]; then
            state=ended
            ended=$((ended + 1))
        fi
        # How far the run came: files that no longer match the list before.
        manifest "$dir" > "$work/killed"
        local changed doubled
        changed=$(comm -13 "$work/before-$job" "$work/killed" | wc -l)
        # Every file has content of its own, so two entries with the same checksum are one
        # file under two names: a rename by link + unlink cut off between its steps.
        doubled=$(cut -d' ' -f1 "$work/killed" | uniq -d | wc -l)
        doubled_total=$((doubled_total + doubled))
        local out status=0
        out=$(wt undo 2>"$work/undo-err") || status=$?
        manifest "$dir" > "$work/after"
        local same=ja differ=0
        if ! cmp -s "$work/before-$job" "$work/after"; then
            same=nein
            differ=$(comm -3 "$work/before-$job" "$work/after" | wc -l)
            failed=$((failed + 1))
        fi
        local restored
        restored=$(printf '%s\n' "$out" | tail -n1)
        changed_total=$((changed_total + changed))
        printf '%s Kill %2d nach %5d ms (%s): %6d Dateien geändert, %d unter zwei Namen; undo (Status %d): %s; alles wie vorher: %s%s\n' \
            "$job" "$k" "$delay" "$state" "$changed" "$doubled" "$status" "$restored" "$same" \
            "$([[ $same == nein ]] && echo " ($differ Zeilen verschieden)")"
        [[ -s $work/undo-err ]] && head -n3 "$work/undo-err" | sed 's/^/    /'
    done
    echo "$job: $kills Kills ($ended Läufe schon vorher fertig), $changed_total Dateien von den abgebrochenen Läufen geändert, $doubled_total unter zwei Namen, $failed Ordner nach undo nicht wie vorher"
    [[ $failed -eq 0 ]]
}

status=0
for job in ${PROOF_JOBS:-rename set-date}; do
    run_job "$job" || status=1
done
exit $status
