#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# What waits cost the window, beside the same window without any in one run: the longest stall of the event loop
# while the 256 processes of 256 waits tied to them (the most the window holds) end at once, and while a program that
# holds 3,200 waits on 50 connections leaves; and the CPU the window spends while the 256 are open, reading whether
# each process is stopped before every tick.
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
# start_processes: $count processes in a process group of their own, to be ended at once. At the lowest priority:
# on two cores the kernel's work of ending 256 processes at once otherwise holds up every window on the display
# alike, which is not the window's own work.
start_processes() {
    setsid nice -n 19 bash -c "for i in \$(seq $count); do sleep 600 & done; wait" &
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

# The other kind: waits tied to connections, 64 on each of 50 connections of one program, ended when it leaves.
held=50
hold_waits() {
    # The last round's "holding" is gone before the program starts: its output file is made by the program's side.
    rm -f "$scratch/holder.out"
    # Started straight from this shell, so that $! is the program itself.
    DBUS_SESSION_BUS_ADDRESS=$(cat "$scratch/$1.bus") "$client" --hold="$held" >"$scratch/holder.out" \
        2>>"$scratch/stderr.log" &
    holder=$!
    pids+=("$holder")
    local tenths=100
    until grep -q holding "$scratch/holder.out" 2>/dev/null; do
        ((tenths-- > 0)) || { echo "the connections' waits were not taken" >&2; cat "$scratch/stderr.log" >&2; exit 1; }
        sleep 0.1
    done
    (($(labels "$1") == held * 64)) || { echo "the window $1 holds $(labels "$1") waits, not $((held * 64))" >&2; exit 1; }
}
end_held() {
    kill -KILL "$holder"
    wait "$holder" 2>/dev/null || true
}

table=$scratch/table.md
{
    echo "Waits that end at once; private session bus per window (dbus-run-session); Xvfb -noreset on $DISPLAY;" \
        "$(nproc) CPUs, load average before: $load; $(date -u '+%Y-%m-%d %H:%M UTC'); build $build"
    echo
    echo "Each round: two windows side by side on the display, each on a bus of its own, measured from 4 s to 10 s" \
        "after their first frame; one of them holds the waits, which end at once about 6 s after it answered on its" \
        "bus: $count tied to $count processes that are killed together, or $((held * 64)) tied to $held connections of" \
        "one program that is killed."
    echo
    echo "| waits | round | longest stall, none (ms) | at (s) | longest stall, ending (ms) | at (s) | the end at (s) |" \
        "/ none | main thread from the end to 1.2 s after, none (ms) | ending (ms) |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|"
} >"$table"

# stall_round KIND ROUND: one round of the stalls, KIND "processes" or "connections"; its figures go to the table and to
# $scratch/KIND.{stalls,ratios,own}.
stall_round() {
    local kind=$1 round=$2 name started opened ended_at end_s tenths
    [[ $kind == processes ]] && start_processes
    # Measured from 4 s after the first frame, past the start and the waits' opening, to 10 s; the end comes at 6 s.
    start_window none --measure-from=4000 --close-after=10000
    start_window ending --measure-from=4000 --close-after=10000
    wait_answer none
    wait_answer ending
    started=$(date +%s.%N)
    if [[ $kind == processes ]]; then open_waits ending; else hold_waits ending; fi
    opened=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    awk -v o="$opened" 'BEGIN { exit !(o < 3) }' || { echo "opening the waits took $opened s: too slow for the run" >&2; exit 1; }
    # Ticks with them open, then they all end at once.
    sleep "$(awk -v o="$opened" 'BEGIN { print 6 - o }')"
    declare -A main_before=() main_after=()
    for name in none ending; do main_before[$name]=$(main_cpu_ns "$(window_pid "$name")"); done
    ended_at=$(date +%s.%N)
    if [[ $kind == processes ]]; then end_waits; else end_held; fi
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
    local what="$count tied to processes"
    [[ $kind == connections ]] && what="$((held * 64)) tied to connections"
    awk -v w="$what" -v r="$round" -v n="${field[none.longest_stall_ms]}" -v na="${field[none.stall_at_s]}" \
        -v e="${field[ending.longest_stall_ms]}" -v ea="${field[ending.stall_at_s]}" -v at="$end_s" \
        -v mn=$((main_after[none] - main_before[none])) -v me=$((main_after[ending] - main_before[ending])) 'BEGIN {
        printf "| %s | %d | %.2f | %.2f | %.2f | %.2f | ~%s | %.2f | %.2f | %.2f |\n", w, r, n, na, e, ea, at,
            (n > 0 ? e / n : 0), mn / 1e6, me / 1e6 }' >>"$table"
    echo $((main_after[ending] - main_before[ending] - main_after[none] + main_before[none])) >>"$scratch/$kind.own"
    echo "${field[ending.longest_stall_ms]}" >>"$scratch/$kind.stalls"
    awk -v n="${field[none.longest_stall_ms]}" -v e="${field[ending.longest_stall_ms]}" \
        'BEGIN { if (n > 0) print e / n }' >>"$scratch/$kind.ratios"
}

# --- 1. The longest stall while the waits end, beside the same window without any ---

for kind in processes connections; do
    : >"$scratch/$kind.stalls"
    : >"$scratch/$kind.ratios"
    : >"$scratch/$kind.own"
done
for round in $(seq "$rounds"); do
    stall_round processes "$round"
    stall_round connections "$round"
done
{
    echo
    for kind in processes connections; do
        echo "Waits tied to $kind, medians: longest stall $(bench_median <"$scratch/$kind.stalls") ms (target for" \
            "$count tied to processes: under 50 ms), its ratio to the window without $(bench_median <"$scratch/$kind.ratios")," \
            "what the end cost the window's main thread beyond the other's" \
            "$(awk '{ print $1 / 1e6 }' "$scratch/$kind.own" | bench_median) ms."
        echo
    done
} >>"$table"

# --- 2. CPU with the waits open, beside the same window without any ---

ratios=$scratch/ratios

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
