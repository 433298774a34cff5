#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# A second start of the window while one runs, which only brings the running one to the front: its time from start to
# exit, against another build's (the baseline), in interleaved rounds on one display and one session bus, with the
# window of this build running. Usage: bench/second_start.sh -B BASELINE_BUILD_DIR [-b BUILD_DIR] [-n ROUNDS]
# (default 30). Both build folders hold a program "quobble" (built with -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

baseline=''
args=()
while (($#)); do
    case $1 in
        -B) baseline=$2; shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
[[ -n $baseline && -x $baseline/quobble ]] || { echo "Usage: $0 -B BASELINE_BUILD_DIR [-b BUILD_DIR] [-n ROUNDS]" >&2; exit 2; }
bench_options 2,3 30 "${args[@]}"
rounds=$BENCH_COUNT build=$BENCH_BUILD
bench_require Xvfb:xvfb xdpyinfo:x11-utils busctl:systemd || exit 1

scratch=$(mktemp -d)
BENCH_XVFB_PID='' window=''
# The window goes before the display it is on.
trap '[[ -n $window ]] && { kill $window; wait $window; } 2>/dev/null; kill $BENCH_XVFB_PID 2>/dev/null || true
      wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
export XDG_DATA_HOME=$scratch/data
bench_start_xvfb

"$build/quobble" &
window=$!
for _ in $(seq 200); do
    busctl --user status org.example.Quobble >/dev/null 2>&1 && break
    sleep 0.05
done
busctl --user status org.example.Quobble >/dev/null 2>&1 || { echo "The window did not take its bus name." >&2; exit 1; }

# Microseconds from start to exit of one second start; it must end with status 0, leaving the window running.
time_one() {
    local program=$1 t0 t1
    t0=$EPOCHREALTIME
    "$program" || { echo "$program ended with status $?" >&2; exit 1; }
    t1=$EPOCHREALTIME
    kill -0 "$window" || { echo "The running window ended." >&2; exit 1; }
    echo $(((${t1/./} - ${t0/./})))
}

: >"$scratch/this" >"$scratch/baseline"
for round in $(seq "$rounds"); do
    # The order alternates, so neither build always runs on a cache the other warmed.
    if ((round % 2)); then
        time_one "$build/quobble" >>"$scratch/this"
        time_one "$baseline/quobble" >>"$scratch/baseline"
    else
        time_one "$baseline/quobble" >>"$scratch/baseline"
        time_one "$build/quobble" >>"$scratch/this"
    fi
done

read -r b1 b2 b3 < <(bench_quartiles <"$scratch/baseline")
read -r t1 t2 t3 < <(bench_quartiles <"$scratch/this")
echo "second start, microseconds from start to exit, $rounds rounds (quartiles)"
printf '  baseline %-40s %8.0f %8.0f %8.0f\n' "$baseline" "$b1" "$b2" "$b3"
printf '  this     %-40s %8.0f %8.0f %8.0f\n' "$build" "$t1" "$t2" "$t3"
awk -v b="$b2" -v t="$t2" 'BEGIN { printf "  baseline / this (medians): %.2f\n", b / t }'
