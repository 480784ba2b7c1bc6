#!/bin/sh
# A benchmark program that ends early (--help, a flag it does not know)
# leaves no process and no temporary file behind.
# Usage: check_early_exit.sh PROGRAM...
status=0
for program in "$@"; do
    for flag in --help --no-such-flag; do
        tmp=$(mktemp -d "${TMPDIR:-/tmp}/k9bench-exit-XXXXXX") || exit 1
        TMPDIR=$tmp "$program" "$flag" >/dev/null 2>&1
        sleep 0.3
        left=$(ls -A "$tmp")
        pids=$(pgrep -f -- "$tmp")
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
