#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Idle cost of the real program against the floor (the same text, its total label changing once a second), a bare Qt
# window and `xclock -update 1`, all shown on one private X server over the same time, from a minute after they start
# (the window's first minute tells its total on the bus each second). With -t a second copy of the
# program runs beside them on a session bus and settings of its own, with its tray icon (docked in icewm's tray, icewm
# managing every window) and its metrics textfile on: "outputs", measured against the plain program and the floor.
# Usage: bench/idle.sh [-b BUILD_DIR] [-t] [-r ROUNDS] [SECONDS]   (default 60; a few seconds do for a quick check)
# With -r each round starts everything afresh (where each program's tick falls against the others' is chance, and
# stays so for a run) and the medians of the rounds' ratios close the output.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

build_arg=
outputs=
rounds=1
while getopts "b:tr:h" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        t) outputs=1 ;;
        r) rounds=$OPTARG ;;
        *) sed -n '2,7s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 1 ]] || { echo "SECONDS must be a positive whole number." >&2; exit 2; }
[[ $rounds =~ ^[0-9]+$ && $rounds -ge 1 ]] || { echo "ROUNDS must be a positive whole number." >&2; exit 2; }

if ((rounds > 1)); then
    declare -a ratios=() outputs_ratios=()
    for round in $(seq "$rounds"); do
        echo "Round $round of $rounds"
        # Each round on a session bus of its own, as the first.
        table=$(BENCH_PRIVATE_BUS='' bash "${BASH_SOURCE[0]}" ${build_arg:+-b "$build_arg"} ${outputs:+-t} "$seconds") ||
            { echo "Round $round failed." >&2; exit 1; }
        echo "$table"
        echo
        ratios+=("$(sed -n 's/^Targets for quobble: CPU \([0-9.]*\) x the floor.*/\1/p' <<<"$table")")
        [[ -z $outputs ]] ||
            outputs_ratios+=("$(sed -n 's/^Target with the tray icon .*: CPU \([0-9.]*\) x quobble.*/\1/p' <<<"$table")")
    done
    echo "quobble / floor in the $rounds rounds: ${ratios[*]}; median $(printf '%s\n' "${ratios[@]}" | bench_median)"
    [[ -z $outputs ]] || echo "outputs / quobble in the $rounds rounds: ${outputs_ratios[*]};" \
        "median $(printf '%s\n' "${outputs_ratios[@]}" | bench_median)"
    exit 0
fi
build=$(bench_build_dir "$build_arg")
bench_require Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool xclock:x11-apps
[[ -z $outputs ]] || bench_require icewm:icewm xwininfo:x11-utils

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
declare -A pid=()
trap 'kill ${pid[*]} $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)
if [[ -n $outputs ]]; then
    # The tray is icewm's: it runs first, and every program is managed by it alike.
    icewm >/dev/null 2>>"$scratch/stderr.log" &
    pid[icewm]=$!
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"' && break
        sleep 0.1
    done
    mkdir -p "$scratch/outputs/Quobble" "$scratch/textfile"
    printf '[Settings]\nTrayIcon=1\nMetricsTextfileDir=%s\n' "$scratch/textfile" >"$scratch/outputs/Quobble/QOB.INI"
fi

# The real program exactly as a user starts it, the floor ticking, the bare window and the clock, all left open.
programs=(quobble floor bare xclock)
"$build/quobble" 2>>"$scratch/stderr.log" &
pid[quobble]=$!
if [[ -n $outputs ]]; then
    # A session bus of its own, or it would find the first window and hand over to it.
    # Only the program is ended at the exit: its bus's runner then ends by itself and takes its bus down with it.
    XDG_CONFIG_HOME=$scratch/outputs dbus-run-session -- "$build/quobble" 2>>"$scratch/stderr.log" &
    outputs_bus=$!
    for _ in $(seq 100); do
        pid[outputs]=$(pgrep -P "$outputs_bus" -x quobble) && break
        sleep 0.1
    done
    [[ -n ${pid[outputs]} ]] || { echo "the second quobble did not start." >&2; exit 1; }
    programs=(quobble outputs floor bare xclock)
fi
"$build/bench/bench_floor_window" --tick >/dev/null 2>>"$scratch/stderr.log" &
pid[floor]=$!
"$build/bench/bench_bare_window" >/dev/null 2>>"$scratch/stderr.log" &
pid[bare]=$!
xclock -update 1 2>>"$scratch/stderr.log" &
pid[xclock]=$!
for program in "${programs[@]}"; do
    if ! timeout 20 xdotool search --sync --onlyvisible --pid "${pid[$program]}" >/dev/null 2>&1; then
        echo "$program showed no window within 20 s." >&2
        cat "$scratch/stderr.log" >&2
        exit 1
    fi
done
if [[ -n $outputs ]]; then
    for _ in $(seq 100); do
        [[ -s $scratch/textfile/quobble.prom ]] &&
            xwininfo -root -tree | grep -A2 '"YXTrayEmbedder"' | grep -q '("quobble" "Quobble")' && break
        sleep 0.1
    done
    [[ -s $scratch/textfile/quobble.prom ]] || { echo "quobble wrote no metrics textfile." >&2; exit 1; }
    xwininfo -root -tree | grep -A2 '"YXTrayEmbedder"' | grep -q '("quobble" "Quobble")' ||
        { echo "quobble's icon is not in the tray." >&2; exit 1; }
fi
# Start-up work (first tick, deferred deletes, font caches) settles, and the window's first minute passes, in which its
# total is signalled on the bus each second: what is measured is the rest of an idle day.
sleep 62

# One sample of a process: "cpu_ticks cpu_ns main_voluntary main_involuntary all_voluntary threads".
# utime + stime count the whole process in clock ticks; schedstat gives the same in nanoseconds.
sample() {
    local pid=$1 stat rest
    stat=$(<"/proc/$pid/stat")
    rest=${stat##*) }
    read -r -a field <<<"$rest"
    local ticks=$((field[11] + field[12]))
    local ns=0 all_voluntary=0 threads=0 task
    for task in /proc/"$pid"/task/*; do
        read -r run_ns _ <"$task/schedstat" || continue
        ns=$((ns + run_ns))
        all_voluntary=$((all_voluntary + $(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")))
        threads=$((threads + 1))
    done
    local main_voluntary main_involuntary
    main_voluntary=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/task/$pid/status")
    main_involuntary=$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "/proc/$pid/task/$pid/status")
    echo "$ticks $ns $main_voluntary $main_involuntary $all_voluntary $threads"
}

# The proportional and resident set sizes of a process, in KiB: "pss rss".
memory() {
    awk '/^Pss:/ { p = $2 } /^Rss:/ { r = $2 } END { print p, r }' "/proc/$1/smaps_rollup"
}

declare -A before=() after=() mem=()
start=$EPOCHREALTIME
for program in "${programs[@]}"; do before[$program]=$(sample "${pid[$program]}"); done
sleep "$seconds"
for program in "${programs[@]}"; do after[$program]=$(sample "${pid[$program]}"); done
end=$EPOCHREALTIME
for program in "${programs[@]}"; do mem[$program]=$(memory "${pid[$program]}"); done
elapsed_us=$((${end/./} - ${start/./}))
tick=$(getconf CLK_TCK)

# One program's figures from its two samples: CPU % (ticks), CPU % (ns), main-thread voluntary and involuntary
# switches/s, all threads' voluntary switches/s, threads.
figures() {
    awk -v us="$elapsed_us" -v hz="$tick" -v b="${before[$1]}" -v a="${after[$1]}" 'BEGIN {
        split(b, x, " "); split(a, y, " "); s = us / 1e6
        printf "%.4f %.4f %.3f %.3f %.3f %d\n", (y[1] - x[1]) / hz / s * 100, (y[2] - x[2]) / 1e9 / s * 100,
            (y[3] - x[3]) / s, (y[4] - x[4]) / s, (y[5] - x[5]) / s, y[6] }'
}

stamp=$(date +%Y%m%d-%H%M%S)
results=$here/results
mkdir -p "$results"
table=$scratch/table.md
read -r _ floor_ns _ <<<"$(figures floor)"
read -r floor_pss _ <<<"${mem[floor]}"
{
    [[ -n $outputs ]] && echo "outputs: quobble with its tray icon (in icewm's tray) and its metrics textfile on, on a" \
        "session bus of its own; icewm manages every window."
    echo "Idle over $(awk -v us="$elapsed_us" 'BEGIN { printf "%.1f", us / 1e6 }') s, all ${#programs[@]} windows shown at once;" \
        "private session bus (dbus-run-session); Xvfb -noreset on $DISPLAY; $(nproc) CPUs, load average before: $load," \
        "after: $(cut -d" " -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo "| program | CPU % (schedstat) | / floor | CPU % (utime+stime) | main-thread wakeups/s |" \
        "main-thread involuntary/s | all threads voluntary/s | threads | PSS at the end (KiB) | / floor | RSS (KiB) |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for program in "${programs[@]}"; do
        read -r ticks ns main_voluntary main_involuntary all_voluntary threads <<<"$(figures "$program")"
        read -r pss rss <<<"${mem[$program]}"
        awk -v p="$program" -v t="$ticks" -v n="$ns" -v fn="$floor_ns" -v mv="$main_voluntary" -v mi="$main_involuntary" \
            -v av="$all_voluntary" -v th="$threads" -v pss="$pss" -v fp="$floor_pss" -v rss="$rss" 'BEGIN {
            printf "| %s | %.4f | %.3f | %.4f | %.2f | %.2f | %.2f | %d | %d | %.3f | %d |\n",
                p, n, (fn > 0 ? n / fn : 0), t, mv, mi, av, th, pss, (fp > 0 ? pss / fp : 0), rss }'
    done
    echo
    read -r _ ns main_voluntary _ <<<"$(figures quobble)"
    awk -v n="$ns" -v fn="$floor_ns" -v w="$main_voluntary" 'BEGIN {
        r = fn > 0 ? n / fn : 0
        printf "Targets for quobble: CPU %.3f x the floor <= 1.05: %s; main-thread wakeups %.2f/s, 1 a second: %s\n",
            r, r <= 1.05 ? "met" : "missed", w, w <= 1.05 ? "met" : "missed" }'
    if [[ -n $outputs ]]; then
        read -r _ outputs_ns outputs_voluntary _ <<<"$(figures outputs)"
        awk -v n="$outputs_ns" -v q="$ns" -v w="$outputs_voluntary" 'BEGIN {
            r = q > 0 ? n / q : 0
            printf "Target with the tray icon and the textfile on: CPU %.3f x quobble with them off <= 1.1: %s; " \
                "main-thread wakeups %.2f/s\n", r, r <= 1.1 ? "met" : "missed", w }'
    fi
} >"$table"

cp "$table" "$results/idle-$stamp.md"
cat "$table"
echo
echo "Saved: $results/idle-$stamp.md"
