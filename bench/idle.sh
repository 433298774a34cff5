#!/usr/bin/env bash
# Idle cost of the real program against a bare Qt window, both shown on one private X server over the same time.
# Usage: bench/idle.sh [-b BUILD_DIR] [SECONDS]   (default 30; a few seconds do for a quick check)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

build_arg=
while getopts "b:h" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        *) sed -n '2,3s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
seconds=${1:-30}
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 1 ]] || { echo "SECONDS must be a positive whole number." >&2; exit 2; }
build=$(bench_build_dir "$build_arg")
bench_require Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool

scratch=$(mktemp -d)
BENCH_XVFB_PID='' quobble_pid='' bare_pid=''
trap 'kill $quobble_pid $bare_pid $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)

# The real program, exactly as a user starts it, and the baseline left open.
"$build/quobble" 2>>"$scratch/stderr.log" &
quobble_pid=$!
"$build/bench/bench_bare_window" >/dev/null 2>>"$scratch/stderr.log" &
bare_pid=$!
for pid in $quobble_pid $bare_pid; do
    if ! timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1; then
        echo "Process $pid showed no window within 20 s." >&2
        cat "$scratch/stderr.log" >&2
        exit 1
    fi
done
sleep 2 # let start-up work (first tick, deferred deletes, font caches) settle before measuring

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

start=$EPOCHREALTIME
quobble_before=$(sample "$quobble_pid") bare_before=$(sample "$bare_pid")
sleep "$seconds"
quobble_after=$(sample "$quobble_pid") bare_after=$(sample "$bare_pid")
end=$EPOCHREALTIME
elapsed_us=$((${end/./} - ${start/./}))
tick=$(getconf CLK_TCK)

# One table row from two samples: CPU % (ticks and ns), main-thread wakeups/s, all threads' wakeups/s.
row() {
    local label=$1 before=$2 after=$3
    awk -v label="$label" -v us="$elapsed_us" -v hz="$tick" -v b="$before" -v a="$after" 'BEGIN {
        split(b, x, " "); split(a, y, " "); s = us / 1e6
        printf "| %s | %.3f | %.3f | %.2f | %.2f | %.2f | %d |\n", label, (y[1] - x[1]) / hz / s * 100,
            (y[2] - x[2]) / 1e9 / s * 100, (y[3] - x[3]) / s, (y[4] - x[4]) / s, (y[5] - x[5]) / s, y[6] }'
}

stamp=$(date +%Y%m%d-%H%M%S)
results=$here/results
mkdir -p "$results"
table=$scratch/table.md
{
    echo "Idle over $(awk -v us="$elapsed_us" 'BEGIN { printf "%.1f", us / 1e6 }') s, both windows shown at once;" \
        "Xvfb -noreset on $DISPLAY; $(nproc) CPUs, load average before: $load; $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo "| program | CPU % (utime+stime) | CPU % (schedstat) | main-thread voluntary switches/s |" \
        "main-thread involuntary/s | all threads voluntary/s | threads |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
    row "quobble" "$quobble_before" "$quobble_after"
    row "bare window" "$bare_before" "$bare_after"
    echo
    awk -v us="$elapsed_us" -v hz="$tick" -v b="$quobble_before" -v a="$quobble_after" 'BEGIN {
        split(b, x, " "); split(a, y, " "); s = us / 1e6
        cpu = (y[1] - x[1]) / hz / s * 100; wake = (y[3] - x[3]) / s
        printf "Targets for quobble: main-thread wakeups %.2f/s <= 2: %s; CPU %.3f %% <= 0.2 %%: %s\n",
            wake, wake <= 2 ? "met" : "missed", cpu, cpu <= 0.2 ? "met" : "missed" }'
} >"$table"

cp "$table" "$results/idle-$stamp.md"
cat "$table"
echo
echo "Saved: $results/idle-$stamp.md"
