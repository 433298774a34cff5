#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# What "quobble report" costs over 20 years of days and their causes, beside cat of the same two files in one run:
# the median wall time of each, interleaved, and their ratio; once with 8 causes a day, once with the 50 a day keeps.
# Usage: bench/report.sh [-b BUILD_DIR] [-n RUNS]
#   RUNS of each (default 30); BUILD_DIR holds quobble (default $QUOBBLE_BUILD_DIR, else <repo>/build).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

runs=30
build_arg=
while getopts "b:n:h" option; do
    case $option in
        b) build_arg=$OPTARG ;;
        n) runs=$OPTARG ;;
        *) sed -n '3,5s/^# //p' "${BASH_SOURCE[0]}"; exit 2 ;;
    esac
done
[[ $runs =~ ^[0-9]+$ && $runs -ge 1 ]] || { echo "RUNS: a positive whole number." >&2; exit 2; }
repo=$(cd "$here/.." && pwd)
build=$(cd "${build_arg:-${QUOBBLE_BUILD_DIR:-$repo/build}}" && pwd)
quobble=$build/quobble
[[ -x $quobble ]] || { echo "No $quobble: build the target quobble." >&2; exit 1; }
bench_require python3:python3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
export XDG_DATA_HOME=$scratch/data
mkdir -p "$XDG_DATA_HOME/Quobble"
load=$(cut -d" " -f1-3 /proc/loadavg)

# make_record CAUSES: 20 years of days ending today, each with CAUSES causes whose seconds add up to its wasted time.
make_record() {
    python3 - "$XDG_DATA_HOME/Quobble" "$1" <<'PY'
import datetime, random, sys
folder, per_day = sys.argv[1], int(sys.argv[2])
random.seed(per_day)
names = ["make", "cargo test", "apt", "npm install", "ctest", "ninja", "button", "switch", "docker build", "sleep"]
names += ["tool-%d" % i for i in range(200)]
today = datetime.date.today()
with open(folder + "/history.csv", "w") as days, open(folder + "/causes.csv", "w") as causes:
    days.write("date,wasted_seconds,total_seconds,clicks\n")
    causes.write("date,cause,wasted_seconds\n")
    for back in range(20 * 365 - 1, -1, -1):
        date = (today - datetime.timedelta(days=back)).isoformat()
        counts = {name: random.randint(1, 900) for name in random.sample(names, per_day)}
        days.write("%s,%d,%d,%d\n" % (date, sum(counts.values()), 28800, random.randint(0, 40)))
        for name in sorted(counts):
            causes.write('%s,%s,%d\n' % (date, name, counts[name]))
PY
}

# time_ms COMMAND...: the wall time of one run in milliseconds, its output discarded.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) / 1000" | bc -l
}

echo "quobble report over 20 years of days, $runs runs each beside cat of the same files (load before: $load)"
printf "%-16s %10s %12s %10s %8s\n" "causes a day" "file MB" "report ms" "cat ms" "ratio"
for per_day in 8 50; do
    make_record "$per_day"
    files=("$XDG_DATA_HOME/Quobble/history.csv" "$XDG_DATA_HOME/Quobble/causes.csv")
    size=$(du -cb "${files[@]}" | tail -1 | cut -f1)
    "$quobble" report --days 7300 >/dev/null # the files in the page cache for both
    report_times=() cat_times=()
    for ((run = 0; run < runs; ++run)); do
        report_times+=("$(time_ms "$quobble" report --days 7300)")
        cat_times+=("$(time_ms cat "${files[@]}")")
    done
    report=$(printf "%s\n" "${report_times[@]}" | bench_median)
    baseline=$(printf "%s\n" "${cat_times[@]}" | bench_median)
    printf "%-16s %10.1f %12.1f %10.1f %8.1f\n" "$per_day" "$(echo "$size / 1000000" | bc -l)" "$report" "$baseline" \
        "$(echo "$report / $baseline" | bc -l)"
done
