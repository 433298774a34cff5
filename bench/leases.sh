#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# What waits tied to processes cost the window, beside the same window without any in one run: the longest stall of
# the event loop while the 256 processes of 256 such waits (the most the window holds) end at once, and the CPU the
# window spends while they are open, reading whether each process is stopped before every tick.
# Usage: bench/leases.sh [-b BUILD_DIR] [-r ROUNDS] [SECONDS]
#   ROUNDS of each part (default 5; the medians count); SECONDS: each side-by-side CPU sample (default 20).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

build_arg=
rounds=5
while getopts "b:r:h" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        r) rounds=$OPTARG ;;
        *) sed -n '2,7s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
[[ $rounds =~ ^[0-9]+$ && $rounds -ge 1 ]] || { echo "ROUNDS: a positive whole number." >&2; exit 2; }
shift $((OPTIND - 1))
seconds=${1:-20}
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 5 && $seconds -le 50 ]] || { echo "SECONDS: 5 to 50." >&2; exit 2; }
build=$(bench_build_dir "$build_arg")
probe=$build/bench/bench_history_probe
client=$build/bench/bench_lease_client
[[ -x $probe && -x $client ]] ||
    { echo "No $probe or $client: build the targets bench_history_probe and bench_lease_client." >&2; exit 1; }
bench_require Xvfb:xvfb xdpyinfo:x11-utils busctl:systemd setsid:util-linux

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
declare -a pids=()
sleepers=''
trap 'kill ${pids[*]} $BENCH_XVFB_PID 2>/dev/null || true; [[ -n $sleepers ]] && kill -KILL -- -$sleepers 2>/dev/null;
      wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)
count=256

# The CPU time of a program's main thread, the one that runs the window's event loop, in nanoseconds.
main_cpu_ns() {
    local run
    read -r run _ <"/proc/$1/task/$1/schedstat"
    echo "$run"
}

cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*; do
        read -r run _ <"$task/schedstat" || continue
        total=$((total + run))
    done
    echo "$total"
}

# start_window NAME ARGS...: the probe on a session bus of its own (one window per session), the same display; its
# bus's address goes to $scratch/NAME.bus, its pid to $scratch/NAME.pid, its report to $scratch/NAME.out.
start_window() {
    local name=$1 home=$scratch/home-$1
    shift
    rm -rf "$home" "$scratch/$name".{bus,pid,out}
    mkdir -p "$home/config" "$home/data"
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data dbus-run-session -- sh -c \
        'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0.bus"; echo $$ >"$0.pid"; exec "$@"' "$scratch/$name" "$probe" "$@" \
        >"$scratch/$name.out" 2>>"$scratch/stderr.log" &
    pids+=($!)
    job[$name]=$!
}
declare -A job=()
# The windows' own process ids, once they have written them.
window_pid() { cat "$scratch/$1.pid"; }
on_bus() { DBUS_SESSION_BUS_ADDRESS=$(cat "$scratch/$1.bus") "${@:2}"; }
labels() {
    on_bus "$1" busctl --user get-property org.example.Quobble /org/example/Quobble org.example.Quobble.Waiting1 \
        Labels 2>/dev/null | awk '{ print $2 }'
}
answers() { [[ -s $scratch/$1.bus ]] && [[ -n $(labels "$1") ]]; }
wait_answer() {
    local tenths=150
    until answers "$1"; do
        ((tenths-- > 0)) || { echo "the window $1 does not answer" >&2; cat "$scratch/stderr.log" >&2; exit 1; }
        sleep 0.1
    done
}
# start_processes: $count processes in a process group of their own, to be ended at once.
start_processes() {
    setsid bash -c "for i in \$(seq $count); do sleep 600 & done; wait" &
    sleepers=$!
    local tenths=100
    until (($(pgrep -g "$sleepers" -x sleep | wc -l) == count)); do
        ((tenths-- > 0)) || { echo "the processes did not start" >&2; exit 1; }
        sleep 0.1
    done
}
# open_waits NAME: each of the processes holds a wait in window NAME.
open_waits() {
    # shellcheck disable=SC2046 # one argument per process
    on_bus "$1" "$client" $(pgrep -g "$sleepers" -x sleep) || { echo "the waits were not all taken" >&2; exit 1; }
    (($(labels "$1") == count)) || { echo "the window $1 holds $(labels "$1") waits, not $count" >&2; exit 1; }
}
end_waits() {
    kill -KILL -- "-$sleepers"
    wait "$sleepers" 2>/dev/null || true
    sleepers=''
}

table=$scratch/table.md
{
    echo "Waits tied to processes; private session bus per window (dbus-run-session); Xvfb -noreset on $DISPLAY;" \
        "$(nproc) CPUs, load average before: $load; $(date -u '+%Y-%m-%d %H:%M UTC'); build $build"
    echo
    echo "Each round: two windows side by side on the display, each on a bus of its own, measured from 4 s to 10 s" \
        "after their first frame; one of them holds $count waits tied to $count processes, which end at once about 6 s" \
        "after it answered on its bus."
    echo
    echo "| round | longest stall, none (ms) | at (s) | longest stall, $count ending (ms) | at (s) | the end at (s) |" \
        "/ none | main thread from the end to 1.2 s after, none (ms) | $count ending (ms) |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
} >"$table"
stalls=$scratch/stalls
ratios=$scratch/ratios
own=$scratch/own
: >"$stalls"
: >"$ratios"
: >"$own"

# --- 1. The longest stall while the waits end, beside the same window without any ---

for round in $(seq "$rounds"); do
    start_processes
    # Measured from 4 s after the first frame, past the start and the waits' opening, to 10 s; the end comes at 6 s.
    start_window none --measure-from=4000 --close-after=10000
    start_window ending --measure-from=4000 --close-after=10000
    wait_answer none
    wait_answer ending
    started=$(date +%s.%N)
    open_waits ending
    opened=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    awk -v o="$opened" 'BEGIN { exit !(o < 3) }' || { echo "opening the waits took $opened s: too slow for the run" >&2; exit 1; }
    # Ticks with them open, then every process ends at once.
    sleep "$(awk -v o="$opened" 'BEGIN { print 6 - o }')"
    declare -A main_before=() main_after=()
    for name in none ending; do main_before[$name]=$(main_cpu_ns "$(window_pid "$name")"); done
    ended_at=$(date +%s.%N)
    end_waits
    tenths=50
    until [[ $(labels ending) == 0 ]]; do
        ((tenths-- > 0)) || { echo "the waits did not end" >&2; exit 1; }
        sleep 0.1
    done
    # Up to the tick after the end and a little: what the window's own thread spent on it.
    sleep 1.2
    for name in none ending; do main_after[$name]=$(main_cpu_ns "$(window_pid "$name")"); done
    wait "${job[none]}" "${job[ending]}" || true
    declare -A field=()
    for name in none ending; do
        for value in $(tr '\n' ' ' <"$scratch/$name.out"); do field[$name.${value%%=*}]=${value#*=}; done
    done
    [[ -n ${field[ending.longest_stall_ms]:-} && -n ${field[none.longest_stall_ms]:-} ]] ||
        { echo "a probe did not report" >&2; cat "$scratch/stderr.log" >&2; exit 1; }
    # When the end came, in the probe's seconds, about: its first frame came shortly before its bus answered.
    end_s=$(awk -v a="$started" -v b="$ended_at" 'BEGIN { printf "%.1f", b - a }')
    awk -v r="$round" -v n="${field[none.longest_stall_ms]}" -v na="${field[none.stall_at_s]}" \
        -v e="${field[ending.longest_stall_ms]}" -v ea="${field[ending.stall_at_s]}" -v at="$end_s" \
        -v mn=$((main_after[none] - main_before[none])) -v me=$((main_after[ending] - main_before[ending])) 'BEGIN {
        printf "| %d | %.2f | %.2f | %.2f | %.2f | ~%s | %.2f | %.2f | %.2f |\n", r, n, na, e, ea, at,
            (n > 0 ? e / n : 0), mn / 1e6, me / 1e6 }' >>"$table"
    echo $((main_after[ending] - main_before[ending] - main_after[none] + main_before[none])) >>"$own"
    echo "${field[ending.longest_stall_ms]}" >>"$stalls"
    awk -v n="${field[none.longest_stall_ms]}" -v e="${field[ending.longest_stall_ms]}" \
        'BEGIN { if (n > 0) print e / n }' >>"$ratios"
done
{
    echo
    echo "Median longest stall with $count waits ending: $(bench_median <"$stalls") ms (target: under 50 ms);" \
        "median ratio to the window without: $(bench_median <"$ratios"); median of what the end cost the window's" \
        "main thread beyond the other's: $(awk '{ print $1 / 1e6 }' "$own" | bench_median) ms."
} >>"$table"

# --- 2. CPU with the waits open, beside the same window without any ---

{
    echo
    echo "Side by side, $rounds rounds of $seconds s each, CPU % from schedstat; no event-loop beats in these runs:"
    echo
    echo "| round | none | $count open | / none |"
    echo "|---|---:|---:|---:|"
} >>"$table"
: >"$ratios"
for round in $(seq "$rounds"); do
    start_processes
    start_window none
    start_window open
    wait_answer none
    wait_answer open
    open_waits open
    sleep 2
    declare -A b=() a=() window=([none]=$(window_pid none) [open]=$(window_pid open))
    start=$EPOCHREALTIME
    for name in none open; do b[$name]=$(cpu_ns "${window[$name]}"); done
    sleep "$seconds"
    for name in none open; do a[$name]=$(cpu_ns "${window[$name]}"); done
    end=$EPOCHREALTIME
    (($(labels open) == count)) || { echo "the waits did not stay open" >&2; exit 1; }
    elapsed_us=$((${end/./} - ${start/./}))
    end_waits
    kill "${window[none]}" "${window[open]}" 2>/dev/null || true
    wait "${job[none]}" "${job[open]}" || true
    awk -v r="$round" -v n=$((a[none] - b[none])) -v o=$((a[open] - b[open])) -v us="$elapsed_us" 'BEGIN {
        printf "| %d | %.4f | %.4f | %.2f |\n", r, n / (us * 1000) * 100, o / (us * 1000) * 100, (n > 0 ? o / n : 0) }' \
        >>"$table"
    awk -v n=$((a[none] - b[none])) -v o=$((a[open] - b[open])) 'BEGIN { if (n > 0) print o / n }' >>"$ratios"
done
{
    echo
    echo "Median ratio: $(bench_median <"$ratios")."
    echo
    echo "Load average after: $(cut -d" " -f1-3 /proc/loadavg)"
} >>"$table"

stamp=$(date +%Y%m%d-%H%M%S)
mkdir -p "$here/results"
cp "$table" "$here/results/leases-$stamp.md"
cat "$table"
echo
echo "Saved: $here/results/leases-$stamp.md"
