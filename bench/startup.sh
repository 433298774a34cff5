#!/usr/bin/env bash
# Start-up time and peak memory of the real main window against a bare Qt window of the same size.
# Usage: bench/startup.sh [-b BUILD_DIR] [-n RUNS]   (RUNS per program, default 20, interleaved A B A B ...)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"

runs=20 build_arg=
while getopts "b:n:h" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        n) runs=$OPTARG ;;
        *) sed -n '2,3s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
[[ $runs =~ ^[0-9]+$ && $runs -ge 1 ]] || { echo "RUNS must be a positive number." >&2; exit 2; }
build=$(bench_build_dir "$build_arg")
bench_require Xvfb:xvfb xdpyinfo:x11-utils /usr/bin/time:time

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
trap 'kill $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb

programs=(quobble bare)
declare -A binary=([quobble]=$build/bench/bench_quobble_probe [bare]=$build/bench/bench_bare_window)
load=$(cut -d" " -f1-3 /proc/loadavg)
csv=$scratch/runs.csv
echo "run,program,frame_us,exit_us,maxrss_kb,main_us,app_us,form_us,show_us,expose_us,maxrss_at_frame_kb" >"$csv"

# One run: the program reports its own steps against the launch time passed in --t0 and closes its window on
# the first frame; /usr/bin/time reports the peak resident memory of the whole process. A sleeping watchdog
# ends a run that never shows a frame.
run_one() {
    local run=$1 program=$2 dog pid t0 t1 report
    sleep 30 &
    dog=$!
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$scratch/rss" "${binary[$program]}" --t0="$t0" --quit-on-first-frame \
        >"$scratch/out" 2>>"$scratch/stderr.log" &
    pid=$!
    wait -n "$pid" "$dog" || true
    t1=$EPOCHREALTIME
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        echo "$program did not show a frame and quit within 30 s (see its output below)." >&2
        cat "$scratch/stderr.log" >&2
        exit 1
    fi
    kill "$dog" 2>/dev/null || true
    wait "$dog" 2>/dev/null || true
    report=$(<"$scratch/out")
    [[ $report == *frame_us=* ]] || { echo "$program printed no frame report." >&2; cat "$scratch/stderr.log" >&2; exit 1; }
    ((run > 0)) || return 0
    local value exit_us=$((${t1/./} - ${t0/./}))
    declare -A field=()
    for value in $report; do field[${value%%=*}]=${value#*=}; done
    echo "$run,$program,${field[frame_us]},$exit_us,$(tail -n1 "$scratch/rss"),${field[main_us]},${field[app_us]}," \
        "${field[form_us]},${field[show_us]},${field[expose_us]},${field[maxrss_at_frame_kb]}" | tr -d ' ' >>"$csv"
}

# Two unrecorded runs each fill the page cache and the font caches, then the measured runs alternate.
for run in 0 0 $(seq "$runs"); do
    for program in "${programs[@]}"; do run_one "$run" "$program"; done
done

# column of the CSV by name, for one program
column_of() {
    awk -F, -v name="$1" -v program="$2" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next }
                                          $2 == program { print $c }' "$csv"
}
median_of() { column_of "$1" "$2" | bench_median; }
# median over the runs of (quobble / bare) within each pair
pair_ratio_of() {
    paste -d' ' <(column_of "$1" quobble) <(column_of "$1" bare) | awk '{ print $1 / $2 }' | bench_median
}

stamp=$(date +%Y%m%d-%H%M%S)
results=$here/results
mkdir -p "$results"
table=$scratch/table.md
{
    echo "Start-up, $runs runs each, interleaved; Xvfb -noreset on $DISPLAY; $(nproc) CPUs, load average before: $load;" \
        "$(date -u "+%Y-%m-%d %H:%M UTC")"
    echo
    echo "| measure | quobble (median) | bare window (median) | ratio of medians | median pair ratio | target | met |"
    echo "|---|---:|---:|---:|---:|---:|---|"
    for row in "frame_us:start to first frame (ms):1000:1.15" "exit_us:start to exit on that frame (ms):1000:1.15" \
        "maxrss_kb:peak memory, max RSS (MiB):1024:1.10"; do
        IFS=: read -r name label scale target <<<"$row"
        a=$(median_of "$name" quobble) b=$(median_of "$name" bare) pair=$(pair_ratio_of "$name")
        awk -v label="$label" -v a="$a" -v b="$b" -v s="$scale" -v p="$pair" -v t="$target" 'BEGIN {
            r = a / b; met = (r <= t) ? "yes" : sprintf("no, %+.1f %% over", (r / t - 1) * 100)
            printf "| %s | %.1f | %.1f | %.3f | %.3f | <= %.2f x | %s |\n", label, a / s, b / s, r, p, t, met }'
    done
    echo
    echo "Where the time goes (medians, ms since launch):"
    echo
    echo "| step | quobble | bare window | difference |"
    echo "|---|---:|---:|---:|"
    for row in "main:main() entered (libraries loaded)" "app:application object built" "form:window built" \
        "show:show() returned" "expose:first expose event" "frame:first frame painted and flushed"; do
        IFS=: read -r name label <<<"$row"
        a=$(median_of "${name}_us" quobble) b=$(median_of "${name}_us" bare)
        awk -v label="$label" -v a="$a" -v b="$b" 'BEGIN { printf "| %s | %.1f | %.1f | %+.1f |\n", label, a / 1000, b / 1000, (a - b) / 1000 }'
    done
} >"$table"

cp "$csv" "$results/startup-$stamp.csv"
cp "$table" "$results/startup-$stamp.md"
cat "$table"
echo
echo "Raw runs: $results/startup-$stamp.csv"
