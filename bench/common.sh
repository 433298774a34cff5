# SPDX-License-Identifier: Unlicense
# shellcheck shell=bash
# Shared by the benchmark scripts (sourced): the private session bus and X server, the build folder, a clean
# environment, medians and quartiles.

# The programs of the build folder a script runs; wait.sh needs the program alone.
BENCH_PROGRAMS=(quobble bench/bench_quobble_probe bench/bench_floor_window bench/bench_bare_window)

# Prints the build folder that holds BENCH_PROGRAMS: $1, else $QUOBBLE_BUILD_DIR, else <repo>/build.
bench_build_dir() {
    local repo program
    repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    local dir=${1:-${QUOBBLE_BUILD_DIR:-$repo/build}}
    for program in "${BENCH_PROGRAMS[@]}"; do
        if [[ ! -x $dir/$program ]]; then
            echo "No $program in $dir: configure it with -DQUOBBLE_BENCH=ON and build ${BENCH_PROGRAMS[*]##*/}" \
                "there, or pass another folder with -b." >&2
            return 1
        fi
    done
    (cd "$dir" && pwd)
}

# Reads the options startup.sh and mappings.sh share: -b BUILD_DIR and -n COUNT (a positive whole number, default
# $2). Sets BENCH_BUILD (as bench_build_dir finds it) and BENCH_COUNT; -h or an unknown option prints the lines $1
# (a sed range such as 2,3) of the calling script's header comment as its usage.
bench_options() {
    local usage=$1 option build_arg= OPTIND=1
    BENCH_COUNT=$2
    shift 2
    while getopts "b:n:h" option; do
        case $option in
            b) build_arg=$OPTARG ;;
            n) BENCH_COUNT=$OPTARG ;;
            *) sed -n "${usage}s/^# //p" "$0"; exit 2 ;;
        esac
    done
    [[ $BENCH_COUNT =~ ^[0-9]+$ && $BENCH_COUNT -ge 1 ]] || { echo "-n takes a positive whole number." >&2; exit 2; }
    BENCH_BUILD=$(bench_build_dir "$build_arg") || exit 1
}

# Needs the tools the harness calls; says which package brings a missing one.
bench_require() {
    local tool package missing=0
    for pair in "$@"; do
        tool=${pair%%:*} package=${pair#*:}
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "Missing $tool: apt-get install -y $package" >&2
            missing=1
        fi
    done
    return "$missing"
}

# Runs the calling script again inside a session bus of its own, as on a desktop: without any bus every Qt process
# forks dbus-launch and waits 20-40 ms for it, the same for every program, which pulls every ratio towards 1. Call
# it with the script's arguments before anything else; the bus ends with the script.
bench_private_bus() {
    [[ -n ${BENCH_PRIVATE_BUS:-} ]] && return 0
    bench_require dbus-run-session:dbus || exit 1
    BENCH_PRIVATE_BUS=started exec dbus-run-session -- bash "$0" "$@"
}

# Starts Xvfb on the first free display from :151, without server resets between clients, and exports DISPLAY.
# Sets BENCH_XVFB_PID; the caller's EXIT trap must kill it.
bench_start_xvfb() {
    local n display=
    for n in $(seq 151 199); do
        [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] || { display=$n; break; }
    done
    [[ -n $display ]] || { echo "No free X display between :151 and :199." >&2; return 1; }
    Xvfb ":$display" -screen 0 1280x1024x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # read by the caller's EXIT trap
    BENCH_XVFB_PID=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "Xvfb did not start on :$display." >&2
    return 1
}

# Settings, runtime files and the platform are pinned so that no real settings are read or written and every
# program takes the same path through Qt. The program itself turns X shared-memory images off (each repaint of its
# tiny window would otherwise wait for the server); the references get the same, so that they draw the same way.
bench_clean_environment() {
    local scratch=$1
    mkdir -p "$scratch/config" "$scratch/data" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    # The history the windows save goes to the scratch folder too, never into the user's own.
    export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data XDG_RUNTIME_DIR=$scratch/runtime
    export QT_QPA_PLATFORM=xcb QT_XCB_NO_MITSHM=1 LC_ALL=C
    unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
}

# First quartile, median and third quartile of the numbers on standard input, one a line (linear interpolation
# between the closest ranks); "nan nan nan" when there are none.
bench_quartiles() {
    sort -g | awk '{ v[NR] = $1 }
        function q(p,   h, l) { h = (NR - 1) * p + 1; l = int(h); return l >= NR ? v[NR] : v[l] + (h - l) * (v[l + 1] - v[l]) }
        END { if (NR == 0) print "nan nan nan"; else print q(0.25), q(0.5), q(0.75) }'
}

# Median of the numbers on standard input, one a line.
bench_median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2];
                                         else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
