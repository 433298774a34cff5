#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Start-up time and memory of the real main window against the floor (a Qt window showing the same text) and a bare
# Qt window, in interleaved rounds. Usage: bench/startup.sh [-b BUILD_DIR] [-n ROUNDS]   (default 30)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

bench_options 2,3 30 "$@"
rounds=$BENCH_COUNT build=$BENCH_BUILD
bench_require Xvfb:xvfb xdpyinfo:x11-utils /usr/bin/time:time

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
trap 'kill $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb

declare -A binary=([quobble]=$build/bench/bench_quobble_probe [floor]=$build/bench/bench_floor_window
    [bare]=$build/bench/bench_bare_window)
load=$(cut -d" " -f1-3 /proc/loadavg)
csv=$scratch/runs.csv
columns=(frame_us exit_us maxrss_kb main_us app_us form_us show_us expose_us Rss_kb Pss_kb Pss_Anon_kb Pss_File_kb)
echo "round,pass,program,$(
    IFS=,
    echo "${columns[*]}"
)" >"$csv"

# One run. The program reports its own steps against the launch time passed in --t0; /usr/bin/time reports the peak
# resident memory of the whole process. The "time" pass closes the window on the first frame; the "memory" pass
# leaves it 2 s (past the first tick) and then reads the process's own smaps_rollup. A sleeping watchdog ends a run
# that never finishes.
run_one() {
    local round=$1 pass=$2 program=$3 dog pid t0 t1 report value
    local -a how=(--quit-on-first-frame)
    [[ $pass == memory ]] && how=(--memory-after=2000)
    sleep 30 &
    dog=$!
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$scratch/rss" "${binary[$program]}" --t0="$t0" "${how[@]}" \
        >"$scratch/out" 2>>"$scratch/stderr.log" &
    pid=$!
    wait -n "$pid" "$dog" || true
    t1=$EPOCHREALTIME
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        echo "$program did not finish its $pass run within 30 s (see its output below)." >&2
        cat "$scratch/stderr.log" >&2
        exit 1
    fi
    kill "$dog" 2>/dev/null || true
    wait "$dog" 2>/dev/null || true
    report=$(<"$scratch/out")
    [[ $report == *frame_us=* ]] || { echo "$program printed no frame report." >&2; cat "$scratch/stderr.log" >&2; exit 1; }
    ((round > 0)) || return 0
    declare -A field=([exit_us]=$((${t1/./} - ${t0/./})) [maxrss_kb]=$(tail -n1 "$scratch/rss"))
    for value in $report; do field[${value%%=*}]=${value#*=}; done
    local line="$round,$pass,$program" name
    for name in "${columns[@]}"; do line+=",${field[$name]:-}"; done
    echo "$line" >>"$csv"
}

# Two unrecorded rounds fill the page cache and the font caches. Each round runs the three programs back to back,
# in the opposite order every other round, so that a drift of the machine's speed weighs on all of them alike.
for pass in time memory; do
    for round in 0 0 $(seq "$rounds"); do
        order=(quobble floor bare)
        ((round % 2)) && order=(bare floor quobble)
        for program in "${order[@]}"; do run_one "$round" "$pass" "$program"; done
    done
done

# column of one pass of the CSV by name, for one program, in round order
column_of() {
    awk -F, -v name="$1" -v pass="$2" -v program="$3" '
        NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) c = i; next }
        $2 == pass && $3 == program { print $c }' "$csv"
}
median_of() { column_of "$1" "$2" "$3" | bench_median; }
# quartiles over the rounds of (A / B) within each round: "q1 median q3"
ratio_quartiles() {
    paste -d' ' <(column_of "$1" "$2" "$3") <(column_of "$1" "$2" "$4") | awk '$2 > 0 { print $1 / $2 }' |
        bench_quartiles
}

stamp=$(date +%Y%m%d-%H%M%S)
results=$here/results
mkdir -p "$results"
table=$scratch/table.md
{
    echo "Start-up, $rounds interleaved rounds of the three programs per pass; private session bus (dbus-run-session);" \
        "Xvfb -noreset on $DISPLAY; $(nproc) CPUs, load average before: $load, after: $(cut -d" " -f1-3 /proc/loadavg);" \
        "$(date -u "+%Y-%m-%d %H:%M UTC")"
    echo
    echo "Medians of the per-round ratios, [first quartile - third quartile] beside them:"
    echo
    echo "| measure | quobble | floor | bare | quobble / floor | target | met | quobble / bare | floor / bare |"
    echo "|---|---:|---:|---:|---:|---:|---|---:|---:|"
    for row in "frame_us:time:start to first frame (ms):1000:1.03" "exit_us:time:start to exit on that frame (ms):1000:1.05" \
        "maxrss_kb:time:peak RSS (MiB):1024:1.02" "Pss_kb:memory:PSS 2 s after the first frame (MiB):1024:1.03" \
        "Rss_kb:memory:RSS 2 s after the first frame (MiB):1024:-"; do
        IFS=: read -r name pass label scale target <<<"$row"
        a=$(median_of "$name" "$pass" quobble) b=$(median_of "$name" "$pass" floor) c=$(median_of "$name" "$pass" bare)
        awk -v label="$label" -v a="$a" -v b="$b" -v c="$c" -v s="$scale" -v t="$target" \
            -v qf="$(ratio_quartiles "$name" "$pass" quobble floor)" -v qb="$(ratio_quartiles "$name" "$pass" quobble bare)" \
            -v fb="$(ratio_quartiles "$name" "$pass" floor bare)" 'BEGIN {
            split(qf, f, " "); split(qb, q, " "); split(fb, g, " ")
            met = t == "-" ? "" : (f[2] <= t ? "yes" : sprintf("no, %+.1f %%", (f[2] / t - 1) * 100))
            printf "| %s | %.2f | %.2f | %.2f | %.3f [%.3f - %.3f] | %s | %s | %.3f [%.3f - %.3f] | %.3f [%.3f - %.3f] |\n",
                label, a / s, b / s, c / s, f[2], f[1], f[3], t == "-" ? "" : "<= " t " x", met,
                q[2], q[1], q[3], g[2], g[1], g[3] }'
    done
    echo
    echo "Where the time goes (medians of the time pass, ms since launch):"
    echo
    echo "| step | quobble | floor | bare | quobble - floor |"
    echo "|---|---:|---:|---:|---:|"
    for row in "main:main() entered (libraries loaded)" "app:application object built" "form:window built" \
        "show:show() returned" "expose:first expose event" "frame:first frame painted and flushed"; do
        IFS=: read -r name label <<<"$row"
        a=$(median_of "${name}_us" time quobble) b=$(median_of "${name}_us" time floor)
        c=$(median_of "${name}_us" time bare)
        awk -v label="$label" -v a="$a" -v b="$b" -v c="$c" \
            'BEGIN { printf "| %s | %.1f | %.1f | %.1f | %+.2f |\n", label, a / 1000, b / 1000, c / 1000, (a - b) / 1000 }'
    done
    echo
    echo "Memory 2 s after the first frame (medians of the memory pass, KiB):"
    echo
    echo "| | quobble | floor | bare | quobble - floor |"
    echo "|---|---:|---:|---:|---:|"
    for name in Rss Pss Pss_Anon Pss_File; do
        a=$(median_of "${name}_kb" memory quobble) b=$(median_of "${name}_kb" memory floor)
        c=$(median_of "${name}_kb" memory bare)
        echo "| $name | $a | $b | $c | $(awk -v a="$a" -v b="$b" 'BEGIN { printf "%+d", a - b }') |"
    done
} >"$table"

cp "$csv" "$results/startup-$stamp.csv"
cp "$table" "$results/startup-$stamp.md"
cat "$table"
echo
echo "Raw runs: $results/startup-$stamp.csv"
