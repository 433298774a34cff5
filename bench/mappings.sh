#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Which mappings cost the real main window memory that the floor does not pay: both programs run one after the
# other on a private X server, /proc/PID/smaps is read 2 s after each window shows, and the resident and
# proportional sizes are summed per mapped file (anonymous memory and the heap under their own names).
# Usage: bench/mappings.sh [-b BUILD_DIR] [-n ROWS]   (default 25 rows, largest RSS difference first)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/common.sh"
bench_private_bus "$@"

bench_options 2,5 25 "$@"
rows=$BENCH_COUNT build=$BENCH_BUILD
bench_require Xvfb:xvfb xdpyinfo:x11-utils xdotool:xdotool

scratch=$(mktemp -d)
BENCH_XVFB_PID='' running=''
trap 'kill $running $BENCH_XVFB_PID 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$scratch"' EXIT
bench_clean_environment "$scratch"
bench_start_xvfb

# "name rss_kb pss_kb" per mapped file of one process, summed over its mappings.
per_file() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anonymous]" }
         /^Rss:/ { rss[name] += $2 } /^Pss:/ { pss[name] += $2 }
         END { for (n in rss) print n, rss[n], pss[n] }' "$1"
}

declare -A binary=([quobble]=$build/bench/bench_quobble_probe [floor]=$build/bench/bench_floor_window)
for program in quobble floor; do
    # The probe's memory report closes the window after 4 s, well after the copy below.
    "${binary[$program]}" --memory-after=4000 >/dev/null 2>>"$scratch/stderr.log" &
    running=$!
    if ! timeout 20 xdotool search --sync --onlyvisible --pid "$running" >/dev/null 2>&1; then
        echo "$program showed no window within 20 s." >&2
        cat "$scratch/stderr.log" >&2
        exit 1
    fi
    sleep 2
    cp "/proc/$running/smaps" "$scratch/$program.smaps"
    wait "$running" || true
    running=''
    per_file "$scratch/$program.smaps" | sort >"$scratch/$program.files"
done

echo "Mappings 2 s after the window showed; KiB; private session bus, Xvfb on $DISPLAY; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo
echo "RSS is what each process has resident; PSS also depends on which other processes of the machine map the same"
echo "pages at that moment, so on a shared machine only the RSS column compares the two programs exactly."
echo
echo "| mapped file | quobble RSS | floor RSS | RSS difference | quobble PSS | floor PSS |"
echo "|---|---:|---:|---:|---:|---:|"
join -a1 -a2 -e0 -o 0,1.2,2.2,1.3,2.3 "$scratch/quobble.files" "$scratch/floor.files" |
    awk '{ d = $2 - $3; if (d != 0) print (d < 0 ? -d : d), d, $0 }' | sort -k1,1gr -k3 |
    awk -v rows="$rows" 'NR <= rows { printf "| %s | %d | %d | %+d | %d | %d |\n", $3, $4, $5, $2, $6, $7 }'
join -a1 -a2 -e0 -o 0,1.2,2.2,1.3,2.3 "$scratch/quobble.files" "$scratch/floor.files" |
    awk '{ r += $2 - $3; p += $4 - $5 } END { printf "| all mappings | | | %+d | %+d (difference) | |\n", r, p }'
