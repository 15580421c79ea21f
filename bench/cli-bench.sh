#!/usr/bin/env bash
# Times wandeltag-cli on 10,000 and 100,000 files against a plain loop of the system calls
# each job needs, measured in the same run on the same directory, and reports the ratios and
# the peak memory.
#
#   bench/cli-bench.sh [path/to/wandeltag-cli] [repetitions]
#
# BENCH_SIZES (default "10000 100000") and BENCH_JOBS (default "rename-preview set-date-preview
# set-date rename") choose the file counts and jobs, e.g. BENCH_SIZES=1000000
# BENCH_JOBS=rename-preview for the peak memory over a million files. The jobs set-date-stat
# and rename-stat time the runs once more against floors that also read each file's status
# before acting on it (stat + utimensat, stat + renameat2): both runs need each file's time,
# set-date for its journal, rename for the new name. BENCH_COMPARE names a second
# wandeltag-cli to time in the same rounds, for figures before and after a change;
# BENCH_WITHOUT_FLUSH=1 times the program once more with the journal's flushes made empty,
# for what they cost. The files are created out of the order of their names (see "create");
# BENCH_ORDER=names creates them in name order, as one camera does.
#
# Floors, the loops a careful C programmer would write, the directory opened once and every
# call on a name relative to it: rename --dry-run = readdir + stat + lstat of the target;
# set-date --dry-run = readdir + stat; set-date run = readdir + utimensat; rename run =
# readdir + renameat2. Each timing includes starting the process, for the floor as for the
# program, and each starts with the file system synced (untimed), so that neither pays for
# what the other left to write back. The floor runs on the fastest processor (see
# BENCH_FLOOR_CPU below). One untimed pair warms up, then floor and program take turns
# (default 5 times); the ratio is that of the medians, with the lowest and highest ratio of
# one pair beside it.
# Targets: set-date and rename within 1.5 x the floor, the rename preview within 0.6 x, peak
# memory under 50 MB.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-}
if [[ -z $cli ]]; then
    for candidate in "$root"/build/cli/wandeltag-cli "$root"/build-*/cli/wandeltag-cli; do
        if [[ -x $candidate ]]; then cli=$candidate; break; fi
    done
fi
[[ -n $cli && -x $cli ]] || { echo "wandeltag-cli nicht gefunden; Pfad als erstes Argument angeben" >&2; exit 2; }
reps=${2:-5}
# A second program to time in the same rounds (an older build, say); its lines end in "[B]".
compare=${BENCH_COMPARE:-}
[[ -z $compare || -x $compare ]] || { echo "BENCH_COMPARE ist kein ausführbares Programm: $compare" >&2; exit 2; }
compiler=$(command -v cc || command -v gcc || command -v g++) || { echo "kein C-Compiler" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wandeltag-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
# One zone for all runs, so that names and file times agree and no zone file is consulted.
export TZ=UTC0

cat > "$work/floor.c" <<'CEOF'
/* The floor loops, the file creation and a runner that reports wall time and peak memory. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int is_dot(const char *n) { return n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2])); }

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char **argv)
{
    if (argc < 3) return 2;
    const char *mode = argv[1];
    if (!strcmp(mode, "cpu-speed")) {
        /* cpu-speed CPU DIR: on that processor alone, the milliseconds of a fixed loop of
           arithmetic and of stat calls on DIR. */
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(atoi(argv[2]), &set);
        if (argc < 4 || sched_setaffinity(0, sizeof set, &set) != 0) return 1;
        double t0 = now();
        volatile unsigned long x = 0;
        for (unsigned long i = 0; i < 20000000; ++i) x += i * i;
        struct stat st;
        for (int i = 0; i < 50000; ++i) fstatat(AT_FDCWD, argv[3], &st, 0);
        printf("%.2f\n", (now() - t0) * 1000);
        return 0;
    }
    int pinned = -1;
    if (!strcmp(mode, "measure-on")) {
        /* measure-on CPU CMD ARGS...: as measure, the command kept to that processor. */
        pinned = atoi(argv[2]);
        argv += 1;
        argc -= 1;
        mode = "measure";
    }
    if (!strcmp(mode, "measure")) {
        /* measure CMD ARGS...: output to /dev/null; prints wall seconds, CPU seconds (user +
           system), max RSS in KiB and the exit status. Every timed run starts with nothing
           left to write back (sync, untimed): otherwise the program's first flush would
           commit the inodes the floor changed just before, a debt the floor never pays. */
        sync();
        double t0 = now();
        pid_t pid = fork();
        if (pid == 0) {
            if (pinned >= 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(pinned, &set);
                if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
            }
            int fd = open("/dev/null", O_WRONLY);
            dup2(fd, 1);
            dup2(fd, 2);
            execv(argv[2], argv + 2);
            _exit(127);
        }
        int status;
        struct rusage ru;
        wait4(pid, &status, 0, &ru);
        double cpu = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec +
                     ru.ru_stime.tv_usec / 1e6;
        printf("%.4f %.4f %ld %d\n", now() - t0, cpu, ru.ru_maxrss,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 0;
    }
    const char *dir = argv[2];
    if (!strcmp(mode, "create")) {
        /* create DIR N: N files named after their modification time, one second apart,
           created in an order that has nothing to do with their names' (as in a folder put
           together from several cameras or copies): created in name order, their inodes lay
           in name order too, and a job going through the folder in name order wrote them one
           after the other while the floor, in the listing's order, jumped about (a set-date
           run over 100,000 files 1.0 times its floor that way, 1.3 times on a folder made in
           this order, as the Google Benchmark programs make theirs). 7919 is prime, so the
           steps reach every i once. With a fourth argument "names" they are created in name
           order, as one camera writes them. */
        long n = atol(argv[3]);
        int in_order = argc > 4 && !strcmp(argv[4], "names");
        if (mkdir(dir, 0755) != 0) return 1;
        int dfd = open(dir, O_RDONLY | O_DIRECTORY);
        for (long k = 0; k < n; ++k) {
            long i = in_order || n % 7919 == 0 ? k : (long)((k * 7919LL) % n);
            time_t t = 1299283200 + i; /* 05.03.2011 00:00:00 UTC */
            struct tm tm;
            char name[64];
            gmtime_r(&t, &tm);
            strftime(name, sizeof name, "%Y.%m.%d_%H.%M.%S.jpg", &tm);
            int fd = openat(dfd, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) return 1;
            close(fd);
            struct timespec ts[2] = {{t, 0}, {t, 0}};
            utimensat(dfd, name, ts, 0);
        }
        return 0;
    }
    DIR *d = opendir(dir);
    if (!d) return 1;
    int dfd = dirfd(d);
    size_t count = 0, cap = 0;
    char **names = NULL;
    struct dirent *e;
    time_t stamp = 1299283200;
    while ((e = readdir(d))) {
        if (is_dot(e->d_name) || e->d_type == DT_DIR) continue;
        if (!strcmp(mode, "utime") || !strcmp(mode, "stat-utime")) {
            struct timespec ts[2] = {{0, UTIME_OMIT}, {stamp++, 0}};
            struct stat st;
            if (mode[0] == 's' && fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 1;
            if (utimensat(dfd, e->d_name, ts, 0) != 0) return 1;
            continue;
        }
        if (!strcmp(mode, "rename") || !strcmp(mode, "stat-rename")) {
            if (count == cap) {
                cap = cap ? cap * 2 : 1024;
                names = realloc(names, cap * sizeof *names);
            }
            names[count++] = strdup(e->d_name);
            continue;
        }
        struct stat st;
        if (fstatat(dfd, e->d_name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
        if (!strcmp(mode, "scan-lstat")) {
            /* The target a date pattern makes of the time, looked up on disk. */
            struct tm tm;
            char target[64];
            gmtime_r(&st.st_mtim.tv_sec, &tm);
            strftime(target, sizeof target, "%Y%m%d%H%M%S.x", &tm);
            struct stat tst;
            fstatat(dfd, target, &tst, AT_SYMLINK_NOFOLLOW);
        }
    }
    /* rename: every file gets "x" put before its name or taken away, never replacing. */
    for (size_t i = 0; i < count; ++i) {
        char to[512];
        struct stat st;
        if (mode[0] == 's' && fstatat(dfd, names[i], &st, 0) != 0) return 1;
        if (names[i][0] == 'x') snprintf(to, sizeof to, "%s", names[i] + 1);
        else snprintf(to, sizeof to, "x%s", names[i]);
        if (renameat2(dfd, names[i], dfd, to, RENAME_NOREPLACE) != 0) return 1;
    }
    closedir(d);
    return 0;
}
CEOF
"$compiler" -O2 -x c -o "$work/floor" "$work/floor.c"
floor=$work/floor

# BENCH_WITHOUT_FLUSH=1: what the journal's flushes cost. The program runs twice per round,
# through a small starter each time, once as it is and once [B] with fsync, fdatasync and msync
# made to return at once (a preloaded stub), so both sides pay the same extra start.
if [[ ${BENCH_WITHOUT_FLUSH:-} == 1 ]]; then
    [[ -z $compare ]] || { echo "BENCH_WITHOUT_FLUSH und BENCH_COMPARE schließen sich aus" >&2; exit 2; }
    cat > "$work/noflush.c" <<'CEOF'
#include <stddef.h>
int fsync(int fd) { (void)fd; return 0; }
int fdatasync(int fd) { (void)fd; return 0; }
int msync(void *p, size_t n, int flags) { (void)p; (void)n; (void)flags; return 0; }
CEOF
    cat > "$work/starter.c" <<'CEOF'
#include <stdlib.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    (void)argc;
    if (PRELOAD[0]) setenv("LD_PRELOAD", PRELOAD, 1);
    argv[0] = PROGRAM;
    execv(argv[0], argv);
    return 127;
}
CEOF
    "$compiler" -O2 -shared -fPIC -x c -o "$work/noflush.so" "$work/noflush.c"
    "$compiler" -O2 -x c -DPROGRAM="\"$cli\"" -DPRELOAD='""' -o "$work/with-flush" "$work/starter.c"
    "$compiler" -O2 -x c -DPROGRAM="\"$cli\"" -DPRELOAD="\"$work/noflush.so\"" \
        -o "$work/without-flush" "$work/starter.c"
    cli=$work/with-flush
    compare=$work/without-flush
fi

# The processors of a virtual machine may differ in speed: on one of ours the same loop took
# for a while 25-40 % longer on one of its two than on the other, for arithmetic and system
# calls alike, and a floor that ran there by chance flattered the program. The floor is the
# fastest loop, so before each job's rounds the fastest processor is found and the floor runs
# there; the program runs wherever the system puts its threads, as it does for a user.
# BENCH_FLOOR_CPU=any leaves the floor unpinned too, a number pins it to that processor.
floor_choice=${BENCH_FLOOR_CPU:-fastest}
floor_cpu=
[[ $floor_choice == fastest || $floor_choice == any ]] || floor_cpu=$floor_choice

# choose_floor_cpu: with BENCH_FLOOR_CPU unset, sets floor_cpu to the processor that runs the
# same loop of arithmetic and stat calls fastest (the best of three runs on each), and
# cpu_speeds to the times.
choose_floor_cpu() {
    [[ $floor_choice == fastest ]] || return 0
    local c t s best=
    floor_cpu=
    cpu_speeds=
    for ((c = 0; c < $(getconf _NPROCESSORS_ONLN); ++c)); do
        t=
        for _ in 1 2 3; do
            s=$("$floor" cpu-speed "$c" "$work" 2>/dev/null) || continue 2
            t=$(awk -v a="$s" -v b="$t" 'BEGIN { print (b == "" || a < b) ? a : b }')
        done
        cpu_speeds+=" cpu$c $t ms"
        if [[ -z $best ]] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$t
            floor_cpu=$c
        fi
    done
}

# measure CMD...: runs the command once; sets m_time, m_cpu, m_rss. Every run must succeed.
# The floor's runs go to floor_cpu when one is chosen.
measure() {
    local out
    if [[ -n $floor_cpu && $1 == "$floor" ]]; then
        out=$("$floor" measure-on "$floor_cpu" "$@")
    else
        out=$("$floor" measure "$@")
    fi
    read -r m_time m_cpu m_rss m_status <<<"$out"
    if [[ $m_status != 0 ]]; then
        echo "Rückgabewert $m_status: $*" >&2
        exit 1
    fi
}

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a > b) ? a : b }'; }

# The machine may be shared, so besides the wall time the CPU time (user + system) of the
# same runs is compared: it does not count time spent waiting for a processor.
# stats VALUES...: "median low high" of the numbers.
stats() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m, v[1], v[NR] }'; }

# run_pair LABEL N "FLOOR ARGS" CLI_ARGS...: one untimed pair per program, then floor and
# program in turn reps times. With BENCH_COMPARE, each round times the floor and the first
# program, then the floor and the second, so both meet the same state of the directory (a
# rename run finds every file to rename) and the same spells of a shared machine.
run_pair() {
    local label=$1 n=$2 floor_args=$3
    shift 3
    local progs=("$cli")
    [[ -n $compare ]] && progs+=("$compare")
    local k r
    local -a fws=() cws=() fcs=() ccs=() rw=() rc=() peak=()
    choose_floor_cpu
    for k in "${!progs[@]}"; do
        # shellcheck disable=SC2086
        measure "$floor" $floor_args
        measure "${progs[k]}" "$@"
    done
    for ((r = 0; r < reps; ++r)); do
        for k in "${!progs[@]}"; do
            # shellcheck disable=SC2086
            measure "$floor" $floor_args
            local fw=$m_time fc=$m_cpu
            measure "${progs[k]}" "$@"
            fws[k]+=" $fw"; fcs[k]+=" $fc"; cws[k]+=" $m_time"; ccs[k]+=" $m_cpu"
            rw[k]+=" $(awk -v a="$m_time" -v b="$fw" 'BEGIN { print a / b }')"
            rc[k]+=" $(awk -v a="$m_cpu" -v b="$fc" 'BEGIN { print (b > 0 ? a / b : 0) }')"
            peak[k]=$(max "$m_rss" "${peak[k]:-}")
        done
    done
    for k in "${!progs[@]}"; do
        local fw cw fc cc srw src name=$label
        (( k > 0 )) && name="$label [B]"
        # shellcheck disable=SC2086
        {
            read -r fw _ _ <<<"$(stats ${fws[k]})"
            read -r cw _ _ <<<"$(stats ${cws[k]})"
            read -r fc _ _ <<<"$(stats ${fcs[k]})"
            read -r cc _ _ <<<"$(stats ${ccs[k]})"
            srw=$(stats ${rw[k]})
            src=$(stats ${rc[k]})
        }
        awk -v l="$name" -v n="$n" -v fw="$fw" -v cw="$cw" -v fc="$fc" -v cc="$cc" \
            -v r="${peak[k]}" -v srw="$srw" -v src="$src" 'BEGIN {
            split(srw, w, " "); split(src, c, " ")
            printf "%-22s %7d  wall %7.3f / %7.3f s = %5.2f (%4.2f-%4.2f)   cpu %7.3f / %7.3f s = %5.2f (%4.2f-%4.2f)   peak %5.1f MB\n",
                   l, n, cw, fw, cw / fw, w[2], w[3], cc, fc, cc / fc, c[2], c[3], r / 1024 }'
    done
    if [[ -n $floor_cpu ]]; then
        echo "    Boden auf cpu$floor_cpu${cpu_speeds:+ (dieselbe Schleife:$cpu_speeds)}"
    fi
}

echo "wandeltag-cli: $cli, Median aus $reps Paaren (Spanne: niedrigstes-höchstes Verhältnis eines Paars)"
[[ -n $compare ]] && echo "[B]: $compare, in denselben Runden abwechselnd gemessen"
echo "Verhältnis = wandeltag-cli / Boden (floor), gleiche Läufe, gleiches Verzeichnis"
echo "Verzeichnis:   $work ($(df -T "$work" | awk 'NR==2 { print $2 }'))"
jobs=" ${BENCH_JOBS:-rename-preview set-date-preview set-date rename} "
for n in ${BENCH_SIZES:-10000 100000}; do
    dir=$work/files-$n
    "$floor" create "$dir" "$n" "${BENCH_ORDER:-mixed}"

    # Warm the directory cache once, so every measured run sees the same state.
    "$floor" scan "$dir"

    if [[ $jobs == *" rename-preview "* ]]; then
        run_pair "rename --dry-run" "$n" "scan-lstat $dir" rename "$dir" --pattern 4 --dry-run
    fi
    if [[ $jobs == *" set-date-preview "* ]]; then
        run_pair "set-date --dry-run" "$n" "scan $dir" set-date "$dir" --dry-run
    fi
    # Every run writes every file: the floor gives the files times one second apart in the
    # listing's order, the program gives each the time its name holds again (and journals it).
    if [[ $jobs == *" set-date "* ]]; then
        run_pair "set-date" "$n" "utime $dir" set-date "$dir"
    fi
    # Every run renames every file: the floor puts an "x" before each name, the program then
    # gives each file its compact name from its time again.
    if [[ $jobs == *" rename "* ]]; then
        run_pair "rename" "$n" "rename $dir" rename "$dir" --pattern 4
    fi
    if [[ $jobs == *" set-date-stat "* ]]; then
        run_pair "set-date/stat" "$n" "stat-utime $dir" set-date "$dir"
    fi
    if [[ $jobs == *" rename-stat "* ]]; then
        run_pair "rename/stat" "$n" "stat-rename $dir" rename "$dir" --pattern 4
    fi

    rm -rf "$dir"
done
