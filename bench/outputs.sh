#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Idle cost of the window with its outputs for the desktop on (the metrics textfile once a minute, the check for the
# notification at the limit) against the same window with both off, side by side on one private X server, each
# window on a session bus and in folders of its own (one window per session), over the same time.
# Usage: bench/outputs.sh [-b BUILD_DIR] [SECONDS]   (BUILD_DIR holds the program; default 120 s: two minutes' writes)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

build=${QUOBBLE_BUILD_DIR:-$here/../build}
while getopts "b:h" option; do
    case $option in
        b) build=$OPTARG ;;
        *) sed -n '2,6s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
seconds=${1:-120}
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 1 ]] || { echo "SECONDS must be a positive whole number." >&2; exit 2; }
[[ -x $build/quobble ]] || { echo "No quobble in $build; pass its folder with -b." >&2; exit 2; }
bench_require Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool dbus-run-session:dbus || exit 1

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
declare -A pid=()
trap 'kill ${pid[*]} 2>/dev/null; wait 2>/dev/null; kill $BENCH_XVFB_PID 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)

# start NAME SETTINGS: a window in folders of its own under a session bus of its own; its pid in pid[NAME].
start() {
    local name=$1 settings=$2 folder=$scratch/$1
    mkdir -p "$folder/config/Quobble" "$folder/data" "$folder/textfile" "$folder/runtime"
    chmod 700 "$folder/runtime"
    printf '[Settings]\n%b' "${settings//@/$folder}" >"$folder/config/Quobble/QOB.INI"
    XDG_CONFIG_HOME=$folder/config XDG_DATA_HOME=$folder/data XDG_RUNTIME_DIR=$folder/runtime \
        dbus-run-session -- bash -c 'exec "$1"' _ "$build/quobble" 2>>"$scratch/stderr.log" &
    pid[$name]=$!
}
start off 'NotifyAtLimit=0\n'
start on 'NotifyAtLimit=1\nMetricsTextfileDir=@/textfile\n'
# The windows are found by the folders they were given.
for name in off on; do
    p=$(pgrep -f "^$build/quobble$" | while read -r q; do
        grep -qz "XDG_CONFIG_HOME=$scratch/$name/config" "/proc/$q/environ" && echo "$q"; done | head -1)
    [[ -n $p ]] || { echo "the $name window did not start" >&2; cat "$scratch/stderr.log" >&2; exit 1; }
    pid[$name-window]=$p
done
for name in off on; do
    timeout 20 xdotool search --sync --onlyvisible --pid "${pid[$name-window]}" >/dev/null ||
        { echo "the $name window showed nothing" >&2; exit 1; }
done
sleep 2

cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*; do
        read -r run _ <"$task/schedstat" || continue
        total=$((total + run))
    done
    echo "$total"
}
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
declare -A ns=() wake=()
for name in off on; do
    ns[$name]=$(cpu_ns "${pid[$name-window]}")
    wake[$name]=$(wakeups "${pid[$name-window]}")
done
start_time=$EPOCHREALTIME
sleep "$seconds"
end_time=$EPOCHREALTIME
for name in off on; do
    ns[$name]=$(($(cpu_ns "${pid[$name-window]}") - ns[$name]))
    wake[$name]=$(($(wakeups "${pid[$name-window]}") - wake[$name]))
done
[[ -s $scratch/on/textfile/quobble.prom ]] || { echo "the window with the outputs on wrote no textfile" >&2; exit 1; }
elapsed=$(awk -v a="$start_time" -v b="$end_time" 'BEGIN { printf "%.1f", b - a }')
echo "Idle over $elapsed s, both windows shown at once on $DISPLAY; $(nproc) CPUs, load average before: $load," \
    "after: $(cut -d" " -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "| window | CPU % (schedstat) | wakeups/s (all threads) |"
echo "|---|---:|---:|"
for name in off on; do
    awk -v n="$name" -v ns="${ns[$name]}" -v w="${wake[$name]}" -v s="$elapsed" \
        'BEGIN { printf "| %s | %.4f | %.2f |\n", n == "on" ? "textfile and notification on" : "both off", ns / 1e9 / s * 100, w / s }'
done
awk -v on="${ns[on]}" -v off="${ns[off]}" 'BEGIN { printf "\nCPU on / off: %.3f\n", on / off }'
