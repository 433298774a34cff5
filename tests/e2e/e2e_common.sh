# SPDX-License-Identifier: Unlicense
# shellcheck shell=bash
# What the end-to-end scripts share (sourced): a scratch folder cleaned up on exit with every process started, a
# failure that shows the program's output, polling, and a private X server.
#
# The sourcing script keeps the program it runs in `quobble_pid`, adds other processes to `pids`, and may add files
# to show when it fails to `show_on_failure`; `fail_context` names the run in a failure.

# Only in a world of its own (tests/support/isolated.sh): the program it starts must never meet the user's own
# Quobble, session bus or files.
if [[ -z ${QUOBBLE_ISOLATED:-} ]]; then
    echo "FAIL: $(basename "$0") runs only through tests/support/isolated.sh (run_isolated)" >&2
    exit 1
fi

work=$(mktemp -d)
pids=()
quobble_pid=""
show_on_failure=("$work/quobble.log")
cleanup() {
    kill $quobble_pid "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL${fail_context:+ ($fail_context)}: $*" >&2
    local file
    for file in "${show_on_failure[@]}"; do
        [[ -s $file ]] && { echo "--- $(basename "$file"):" >&2; cat "$file" >&2; }
    done
    exit 1
}

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
poll() {
    local tenths=$(($1 * 10))
    shift
    while ((tenths-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# settle COMMAND...: returns once what COMMAND prints stays the same for a tenth of a second, or after two seconds: a
# window manager frames and places a new window in steps.
settle() {
    local before="" now
    for _ in $(seq 20); do
        now=$("$@")
        [[ $now == "$before" ]] && return 0
        before=$now
        sleep 0.1
    done
}

# start_xvfb [WIDTHxHEIGHT]: a private X server (1280x1024 unless told) on a display it picks itself, announced once
# it accepts connections; exports DISPLAY, and keeps the server's process in xvfb_pid.
start_xvfb() {
    local display_fd
    exec {display_fd}>"$work/display"
    Xvfb -displayfd "$display_fd" -screen 0 "${1:-1280x1024}x24" -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    pids+=($!)
    exec {display_fd}>&-
    poll 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
}

# start_accessibility_bus: the accessibility bus of this script's session bus, ready before the program starts. The
# bus's launcher is started by the session bus with the environment the bus was started with: without this script's
# HOME and XDG_RUNTIME_DIR it puts its socket in the real home's cache, where a run beside this one replaces it.
start_accessibility_bus() {
    local name names=()
    for name in HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME; do
        [[ -n ${!name:-} ]] && names+=("$name")
    done
    dbus-update-activation-environment "${names[@]}" || return 1
    dbus-send --session --dest=org.a11y.Bus --print-reply /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}
