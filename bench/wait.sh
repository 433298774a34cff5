#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# What "quobble wait" and the bash hooks cost, each against its baselines in one run, with the real window running:
# quobble wait -- true against true and against one dbus-send call to the window, in interleaved rounds; and a prompt
# after a short command with the bash hooks loaded against one without.
# Usage: bench/wait.sh [-b BUILD_DIR] [-n ROUNDS]   (default 200)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

BENCH_PROGRAMS=(quobble)
bench_options 3,7 200 "$@"
rounds=$BENCH_COUNT build=$BENCH_BUILD
bench_require Xvfb:xvfb xdpyinfo:x11-utils dbus-send:dbus-bin bash:bash

scratch=$(mktemp -d)
BENCH_XVFB_PID='' window=''
trap 'kill $window $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
export XDG_DATA_HOME=$scratch/data
unset QUOBBLE_IGNORE QUOBBLE_THRESHOLD
bench_start_xvfb
load=$(cut -d" " -f1-3 /proc/loadavg)

# The real window, as a user starts it; every wait below is counted by it.
"$build/quobble" 2>>"$scratch/stderr.log" &
window=$!
for _ in $(seq 100); do
    "$build/quobble" status >/dev/null 2>&1 && break
    sleep 0.1
done
"$build/quobble" status >/dev/null || { echo "The window did not start:" >&2; cat "$scratch/stderr.log" >&2; exit 1; }

# --- 1. quobble wait -- true, true, one dbus-send call ---

true_program=$(type -P true)
declare -A run=(
    [wait]="$build/quobble wait -- true"
    [true]="$true_program"
    [dbus_send]="dbus-send --session --print-reply --dest=org.example.Quobble /org/example/Quobble
        org.freedesktop.DBus.Properties.Get string:org.example.Quobble.Waiting1 string:Waiting"
)
programs=(wait true dbus_send)
# With the benchmark programs built, the floor of a Qt command too: QtCore and QtDBus loaded, nothing done.
if [[ -x $build/bench/bench_core_floor ]]; then
    run[floor]=$build/bench/bench_core_floor
    programs+=(floor)
fi
csv=$scratch/runs.csv
echo "round,program,us" >"$csv"
# Each run is a process started by this shell and waited for, stamped by bash's EPOCHREALTIME on either side; all
# three pay the same fork and exec of the harness. Ten unrecorded rounds fill the caches; the order alternates.
for round in $(seq -10 "$rounds"); do
    order=("${programs[@]}")
    ((round % 2)) && order=($(printf '%s\n' "${programs[@]}" | tac))
    for program in "${order[@]}"; do
        # shellcheck disable=SC2086 # the command lines above are split into words on purpose
        t0=$EPOCHREALTIME
        ${run[$program]} >/dev/null 2>>"$scratch/stderr.log" || { echo "$program failed" >&2; exit 1; }
        t1=$EPOCHREALTIME
        ((round > 0)) && echo "$round,$program,$((${t1/./} - ${t0/./}))" >>"$csv"
    done
done

column_of() { awk -F, -v p="$1" '$2 == p { print $3 }' "$csv"; }
median_of() { column_of "$1" | bench_median; }
# quartiles over the rounds of an awk expression of the round's w(ait), t(rue), d(bus-send) and f(loor) times
round_quartiles() {
    paste -d' ' <(column_of wait) <(column_of true) <(column_of dbus_send) <(column_of floor) |
        awk "{ w = \$1; t = \$2; d = \$3; f = \$4; print $1 }" | bench_quartiles
}

# --- 2. A prompt after a short command, with the bash hooks and without ---

# Interactive bash reading its lines from a pipe runs PS0 and PROMPT_COMMAND for each as at a terminal. The cost of
# one prompt is the slope between a short and a long input, so the shell's own start and the hooks' loading fall out.
"$build/quobble" shell-init bash >"$scratch/hooks.bash"
: >"$scratch/none.bash"
short_lines=200 long_lines=2200 prompt_rounds=$(((rounds + 9) / 10))
printf ':\n%.0s' $(seq "$short_lines") >"$scratch/short.txt"
printf ':\n%.0s' $(seq "$long_lines") >"$scratch/long.txt"
prompts=$scratch/prompts.csv
echo "round,hooks,lines,us" >"$prompts"
for round in $(seq -1 "$prompt_rounds"); do
    order=(hooks none)
    ((round % 2)) && order=(none hooks)
    for hooks in "${order[@]}"; do
        for lines in short long; do
            t0=$EPOCHREALTIME
            bash --rcfile "$scratch/$hooks.bash" --noprofile -i <"$scratch/$lines.txt" >/dev/null 2>&1
            t1=$EPOCHREALTIME
            ((round > 0)) && echo "$round,$hooks,$lines,$((${t1/./} - ${t0/./}))" >>"$prompts"
        done
    done
done
# per-prompt microseconds of one variant, one value a round; and what the hooks add, a round's difference
per_prompt() {
    awk -F, -v h="$1" -v n=$((long_lines - short_lines)) '$2 == h { t[$1, $3] = $4; r[$1] = 1 }
        END { for (i in r) print (t[i, "long"] - t[i, "short"]) / n }' "$prompts"
}
added_quartiles() {
    awk -F, -v n=$((long_lines - short_lines)) '{ t[$1, $2, $3] = $4; r[$1] = 1 } END { for (i in r)
        print (t[i, "hooks", "long"] - t[i, "hooks", "short"] - t[i, "none", "long"] + t[i, "none", "short"]) / n }' \
        "$prompts" | bench_quartiles
}
status=$("$build/quobble" status)

stamp=$(date +%Y%m%d-%H%M%S)
results=$here/results
mkdir -p "$results"
table=$scratch/table.md
{
    echo "quobble wait and the bash hooks, $rounds interleaved rounds of the three programs, $prompt_rounds of the" \
        "prompts ($short_lines and $long_lines lines each); private session bus (dbus-run-session) with the real" \
        "window on Xvfb $DISPLAY; $(nproc) CPUs, load average before: $load, after: $(cut -d" " -f1-3 /proc/loadavg);" \
        "$(date -u "+%Y-%m-%d %H:%M UTC")"
    echo
    echo "| program | median (ms) |"
    echo "|---|---:|"
    for program in "${programs[@]}"; do
        awk -v p="${run[$program]}" -v m="$(median_of "$program")" 'BEGIN { gsub(/[ \n]+/, " ", p);
            sub(/^.*\/quobble /, "quobble ", p); sub(/^.*\/bench\//, "bench/", p); printf "| `%s` | %.3f |\n", p, m / 1000 }'
    done
    echo
    echo "Medians of the per-round ratios, [first quartile - third quartile] beside them:"
    echo
    echo "| measure | ratio | target | met |"
    echo "|---|---:|---:|---|"
    awk -v q="$(round_quartiles 'w / t')" 'BEGIN { split(q, v, " ");
        printf "| quobble wait -- true / true | %.2f [%.2f - %.2f] | | |\n", v[2], v[1], v[3] }'
    awk -v q="$(round_quartiles 'w / d')" 'BEGIN { split(q, v, " ");
        printf "| quobble wait -- true / one dbus-send call | %.2f [%.2f - %.2f] | | |\n", v[2], v[1], v[3] }'
    awk -v q="$(round_quartiles '(w - t) / d')" 'BEGIN { split(q, v, " ");
        printf "| the wrapper'"'"'s cost (quobble wait -- true minus true) / one dbus-send call | %.2f [%.2f - %.2f] | <= 2 x | %s |\n",
            v[2], v[1], v[3], v[2] <= 2 ? "yes" : sprintf("no, %+.0f %%", (v[2] / 2 - 1) * 100) }'
    if [[ -n ${run[floor]:-} ]]; then
        awk -v q="$(round_quartiles '(f - t) / d')" 'BEGIN { split(q, v, " ");
            printf "| loading QtCore and QtDBus alone (floor minus true) / one dbus-send call | %.2f [%.2f - %.2f] | | |\n",
                v[2], v[1], v[3] }'
        awk -v q="$(round_quartiles '(w - f) / d')" 'BEGIN { split(q, v, " ");
            printf "| the wrapper beyond that (quobble wait -- true minus the floor) / one dbus-send call | %.2f [%.2f - %.2f] | | |\n",
                v[2], v[1], v[3] }'
    fi
    echo
    echo "A prompt after a short command (\`:\`), microseconds per prompt, median of $prompt_rounds rounds:"
    echo
    echo "| bash | per prompt (us) |"
    echo "|---|---:|"
    echo "| without hooks | $(per_prompt none | bench_median) |"
    echo "| with \`eval \"\$(quobble shell-init bash)\"\` | $(per_prompt hooks | bench_median) |"
    awk -v q="$(added_quartiles)" 'BEGIN { split(q, v, " ");
        printf "| added by the hooks | %.1f [%.1f - %.1f], target <= 1000: %s |\n", v[2], v[1], v[3],
            v[2] <= 1000 ? "met" : "not met" }'
    echo
    echo "The window after the runs: $status"
} >"$table"

cp "$csv" "$results/wait-$stamp.csv"
cp "$prompts" "$results/wait-prompts-$stamp.csv"
cp "$table" "$results/wait-$stamp.md"
cat "$table"
echo
echo "Raw runs: $results/wait-$stamp.csv, $results/wait-prompts-$stamp.csv"
