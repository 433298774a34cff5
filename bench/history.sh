#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# What the history costs the window, beside its baselines in one run: the longest stall of the event loop over a
# minute that holds a save, and Exit, with 3 million days against an empty history (and two sizes between); then
# the CPU of the window with History open over 20 years of days and their causes against the window alone, and
# History's opening.
# Usage: bench/history.sh [-b BUILD_DIR] [-r ROUNDS] [-c] [SECONDS]
#   SECONDS: each side-by-side CPU sample (default 45); ROUNDS of it (default 3, the median ratio counts); -c: the
#   CPU part alone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

build_arg=
rounds=3
cpu_only=
while getopts "b:r:ch" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        r) rounds=$OPTARG ;;
        c) cpu_only=1 ;;
        *) sed -n '2,9s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
[[ $rounds =~ ^[0-9]+$ && $rounds -ge 1 ]] || { echo "ROUNDS: a positive whole number." >&2; exit 2; }
shift $((OPTIND - 1))
seconds=${1:-45}
[[ $seconds =~ ^[0-9]+$ && $seconds -ge 5 && $seconds -le 50 ]] || { echo "SECONDS: 5 to 50." >&2; exit 2; }
# The minute's save comes at 60 s; the sample ends before it.
build=$(bench_build_dir "$build_arg")
probe=$build/bench/bench_history_probe
[[ -x $probe ]] || { echo "No $probe: build the target bench_history_probe." >&2; exit 1; }
bench_require Xvfb:xvfb xdpyinfo:x11-utils python3:python3

scratch=$(mktemp -d)
BENCH_XVFB_PID=''
declare -a pids=()
trap 'kill ${pids[*]} $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)

# make_history FILE DAYS: DAYS consecutive days ending yesterday, or from 0001-01-01 when they reach further back,
# with plausible figures (a working day's seconds, a share of them waited, some clicks); up to 20 years of them also
# with their causes, ten a day that add up to the day's wasted seconds, in FILE.causes.
make_history() {
    python3 - "$1" "$2" <<'PY'
import datetime, random, sys
path, days = sys.argv[1], int(sys.argv[2])
random.seed(days)
last = datetime.date.today() - datetime.timedelta(days=1)
first = max(datetime.date(1, 1, 1).toordinal(), last.toordinal() - days + 1)
names = ["make", "cargo test", "apt", "npm install", "ctest", "ninja", "button", "switch", "docker build", "sleep"]
names += ["tool-%d" % i for i in range(40)]
causes = open(path + ".causes", "w") if days <= 7305 else None
if causes:
    causes.write("date,cause,wasted_seconds\n")
with open(path, "w") as out:
    out.write("date,wasted_seconds,total_seconds,clicks\n")
    for ordinal in range(first, first + days):
        total = random.randint(1800, 36000)
        wasted = total * random.randint(1, 60) // 100
        date = datetime.date.fromordinal(ordinal).isoformat()
        out.write(f"{date},{wasted},{total},{random.randint(0, 60)}\n")
        if causes:
            shares = {name: random.randint(1, 100) for name in random.sample(names, 10)}
            given = 0
            for index, name in enumerate(sorted(shares)):
                count = wasted - given if index == 9 else wasted * shares[name] // sum(shares.values())
                given += count
                causes.write(f"{date},{name},{count}\n")
PY
}

declare -A days=([empty]=0 [20-years]=7305 [largest-accepted]=109937 [3-million]=3000000)
for name in "${!days[@]}"; do
    [[ -n $cpu_only && $name != 20-years ]] && continue
    ((days[$name] > 0)) && make_history "$scratch/$name.csv" "${days[$name]}"
done

# One program's CPU time in nanoseconds, all threads, from the scheduler's own accounting.
cpu_ns() {
    local total=0 task run
    for task in /proc/"$1"/task/*; do
        read -r run _ <"$task/schedstat" || continue
        total=$((total + run))
    done
    echo "$total"
}

# fresh_home NAME DATA: settings and data folders of their own, the history copied in (none for "empty").
fresh_home() {
    local home=$scratch/home-$1
    rm -rf "$home"
    mkdir -p "$home/config" "$home/data/Quobble"
    [[ $2 == empty ]] || cp "$scratch/$2.csv" "$home/data/Quobble/history.csv"
    [[ ! -f $scratch/$2.csv.causes ]] || cp "$scratch/$2.csv.causes" "$home/data/Quobble/causes.csv"
    echo "$home"
}

# --- 1. A minute with a save in it, then Exit: each history alone on the display, one after the other ---

table=$scratch/table.md
{
    echo "History benchmark; private session bus (dbus-run-session); Xvfb -noreset on $DISPLAY; $(nproc) CPUs," \
        "load average before: $load; $(date -u '+%Y-%m-%d %H:%M UTC'); build $build"
    echo
    echo "| history | file | longest event-loop stall over 64 s, the save at 60 s included (ms) | at (s) | Exit (ms) | file after the run |"
    echo "|---|---:|---:|---:|---:|---|"
} >"$table"
parts=(empty 20-years largest-accepted 3-million)
[[ -n $cpu_only ]] && parts=()
for name in "${parts[@]}"; do
    home=$(fresh_home "$name" "$name")
    file=$home/data/Quobble/history.csv
    before_sum=$( [[ -f $file ]] && md5sum <"$file" || echo none)
    size=$( [[ -f $file ]] && stat -c %s "$file" || echo 0)
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data "$probe" --close-after=64000 \
        >"$scratch/out" 2>>"$scratch/stderr.log" &
    pid=$!
    pids+=("$pid")
    wait "$pid" || true
    reaped=$EPOCHREALTIME
    report=$(tr '\n' ' ' <"$scratch/out")
    declare -A field=()
    for value in $report; do field[${value%%=*}]=${value#*=}; done
    exit_ms=$(awk -v a="${field[close_at_us]:-0}" -v b="${reaped/./}" 'BEGIN { printf "%.1f", (b - a) / 1000 }')
    after_sum=$( [[ -f $file ]] && md5sum <"$file" || echo none)
    if [[ $after_sum == "$before_sum" ]]; then state="left as it was"; else state="saved, $(stat -c %s "$file") bytes"; fi
    printf '| %s (%s days) | %s bytes | %s | %s | %s | %s |\n' "$name" "${days[$name]}" "$size" \
        "${field[longest_stall_ms]:-?}" "${field[stall_at_s]:-?}" "$exit_ms" "$state" >>"$table"
done
grep -h "Unable to write" "$scratch/stderr.log" 2>/dev/null | sort -u | sed 's/^/said: /' >>"$table" || true

# --- 2. The window alone and the window with History open over 20 years of days, side by side, ROUNDS times ---

{
    echo
    echo "Side by side, $rounds rounds of $seconds s each from 7 s after the start (before the minute's save), each with" \
        "the same 20 years of days (${days[20-years]}) in its history; CPU % from schedstat:"
    echo
    echo "| round | window alone | History open | / window alone | History opened in (ms, trigger to first frame) |"
    echo "|---|---:|---:|---:|---:|"
} >>"$table"
ratios=$scratch/ratios
: >"$ratios"
for round in $(seq "$rounds"); do
    # Each on a session bus of its own (one window per session), the same display.
    for name in alone history; do
        home=$(fresh_home "cpu-$name" 20-years)
        how=()
        [[ $name == history ]] && how=(--open-history-after=1000)
        XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data dbus-run-session -- "$probe" "${how[@]}" \
            >"$scratch/cpu-$name.out" 2>>"$scratch/stderr.log" &
        pids+=($!)
    done
    sleep 3
    # The probes' own pids (the kernel keeps 15 characters of the name), started in that order.
    mapfile -t probes < <(pgrep -x bench_history_p | sort -n)
    ((${#probes[@]} == 2)) || { echo "expected 2 probes, found ${#probes[@]}" >&2; cat "$scratch/stderr.log" >&2; exit 1; }
    declare -A cpid=([alone]=${probes[0]} [history]=${probes[1]})
    sleep 4 # History opened at 1 s; its first frames and the deferred work settle
    declare -A b=() a=()
    start=$EPOCHREALTIME
    for name in alone history; do b[$name]=$(cpu_ns "${cpid[$name]}"); done
    sleep "$seconds"
    for name in alone history; do a[$name]=$(cpu_ns "${cpid[$name]}"); done
    end=$EPOCHREALTIME
    elapsed_us=$((${end/./} - ${start/./}))
    kill "${cpid[alone]}" "${cpid[history]}" 2>/dev/null || true
    while pgrep -x bench_history_p >/dev/null; do sleep 0.1; done
    opened=$(sed -n 's/^history_open_ms=//p' "$scratch/cpu-history.out")
    awk -v r="$round" -v al=$((a[alone] - b[alone])) -v hi=$((a[history] - b[history])) -v us="$elapsed_us" \
        -v o="${opened:--}" 'BEGIN {
        printf "| %d | %.4f | %.4f | %.2f | %s |\n", r, al / (us * 1000) * 100, hi / (us * 1000) * 100,
            (al > 0 ? hi / al : 0), o }' >>"$table"
    awk -v al=$((a[alone] - b[alone])) -v hi=$((a[history] - b[history])) 'BEGIN { if (al > 0) print hi / al }' >>"$ratios"
done
{
    echo
    echo "Median of the rounds' ratios: $(bench_median <"$ratios"); target <= 2 x the window alone."
    echo
    echo "Load average after: $(cut -d" " -f1-3 /proc/loadavg)"
} >>"$table"

stamp=$(date +%Y%m%d-%H%M%S)
mkdir -p "$here/results"
cp "$table" "$here/results/history-$stamp.md"
cat "$table"
echo
echo "Saved: $here/results/history-$stamp.md"
