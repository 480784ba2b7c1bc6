#!/bin/sh
# A benchmark program that ends early (--help, a flag it does not know)
# leaves no process and no temporary file behind. The processes of a run are
# found by a mark in their environment, which every child inherits.
# Usage: check_early_exit.sh PROGRAM...
# One grep reads every environment: two processes for each of the machine's
# processes took minutes on a busy machine.
marked() {
    grep -lzxF "K9_BENCH_EXIT_MARK=$1" /proc/[0-9]*/environ 2>/dev/null | while read -r env; do
        pid=${env#/proc/}
        echo "${pid%/environ}"
    done
}
status=0
for program in "$@"; do
    for flag in --help --no-such-flag; do
        tmp=$(mktemp -d "${TMPDIR:-/tmp}/k9bench-exit-XXXXXX") || exit 1
        TMPDIR=$tmp K9_BENCH_EXIT_MARK=$tmp "$program" "$flag" >/dev/null 2>&1
        sleep 0.3
        left=$(ls -A "$tmp")
        pids=$(marked "$tmp" | tr '\n' ' ')
        if [ -n "$left" ] || [ -n "$pids" ]; then
            echo "$(basename "$program") $flag left behind: files [$left] processes [$pids]"
            status=1
        fi
        for pid in $pids; do
            kill "$pid" 2>/dev/null
        done
        sleep 0.2
        rm -rf "$tmp"
    done
done
exit $status
