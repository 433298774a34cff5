#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The real program under a real Wayland compositor (weston, headless): pure Wayland keeps the stored place, since
# no program can learn its window's place there; with XWayland the program uses X11, asks to stay on top, and
# stores where its window really is.
# usage: e2e_wayland.sh PATH/TO/quobble   (exits 77, "skipped", when weston, Xwayland or Qt's Wayland plugin is missing)
set -euo pipefail

quobble=${1:?usage: e2e_wayland.sh PATH/TO/quobble}
for tool in weston Xwayland xdotool xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (apt-get install weston xwayland xdotool x11-utils)"; exit 77; }
done
plugins=$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
compgen -G "$plugins/platforms/libqwayland*.so" >/dev/null ||
    { echo "SKIP: Qt's Wayland platform plugin is missing (apt-get install qt6-wayland)"; exit 77; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
run_isolated "$@"
source "$here/e2e_common.sh"
weston_pid=""

export XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Quobble"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
ini=$XDG_CONFIG_HOME/Quobble/QOB.INI

# start_weston [--xwayland]: a headless compositor on its own socket; sets WAYLAND_DISPLAY (and DISPLAY for X).
start_weston() {
    weston --backend=headless-backend.so --socket=quobble-test --idle-time=0 "$@" >"$work/weston.log" 2>&1 &
    weston_pid=$!
    pids+=("$weston_pid")
    poll 10 test -S "$XDG_RUNTIME_DIR/quobble-test" || fail "weston did not start: $(cat "$work/weston.log")"
    export WAYLAND_DISPLAY=quobble-test
    if [[ ${1:-} == --xwayland ]]; then
        poll 10 grep -q 'xserver listening on display' "$work/weston.log" || fail "no XWayland: $(cat "$work/weston.log")"
        DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
        export DISPLAY
    fi
}
stop_weston() {
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=""
    unset WAYLAND_DISPLAY DISPLAY
}
# run_until_term [ENV...]: starts quobble, lets it show and tick, ends it with SIGTERM; it must exit with status 0.
run_until_term() {
    env "$@" "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    sleep 1.5
    kill -0 "$quobble_pid" 2>/dev/null || fail "the program ended by itself"
    kill -TERM "$quobble_pid"
    local status=0
    wait "$quobble_pid" || status=$?
    quobble_pid=""
    ((status == 0)) || fail "the program exited with status $status"
}
store() { printf '[Settings]\nLeft=%s\nTop=%s\n' "$1" "$2" >"$ini"; }
stored() { echo "$(sed -n 's/^Left=//p' "$ini") $(sed -n 's/^Top=//p' "$ini")"; }

# --- Pure Wayland: the place read is the place written back, not 0, 0 ---

start_weston
for chosen in "" wayland; do
    store 300 200
    run_until_term ${chosen:+QT_QPA_PLATFORM=$chosen}
    [[ $(stored) == "300 200" ]] || fail "pure Wayland${chosen:+ (chosen)} stored $(stored), not the 300 200 it read"
    grep -q '^ShowHint=1$' "$ini" || fail "the other settings were not written: $(cat "$ini")"
done
stop_weston
echo "pure Wayland: the stored place 300, 200 was kept, the other settings written"

# --- XWayland: X11 is preferred; the window stays on top and the place stored is where it is ---

start_weston --xwayland
store 300 200
"$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
find_window() { window=$(xdotool search --onlyvisible --pid "$quobble_pid" --name '^Quobble' 2>/dev/null | head -n1); [[ -n $window ]]; }
poll 15 find_window || fail "no X11 window under XWayland"
# The window asks to stay on top wherever the compositor's X11 side offers it (weston's does not).
if xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_ABOVE; then
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "not always on top under XWayland"
    on_top="always on top"
else
    on_top="on top not offered by this compositor"
fi
sleep 0.5
# Where the window is: its own corner, and the corner of the frame the compositor put around it (its top ancestor
# below the root; weston frames X windows with a wide shadow and does not tell the frame's extents).
corner_of() {
    local info
    info=$(xwininfo -id "$1")
    echo "$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
}
frame=$window
root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
while parent=$(xwininfo -id "$frame" -children | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p') &&
    [[ -n $parent && $((parent)) != $((root)) ]]; do
    frame=$parent
done
read -r client_x client_y <<<"$(corner_of "$window")"
read -r frame_x frame_y <<<"$(corner_of "$frame")"
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the program failed under XWayland"
quobble_pid=""
read -r left top <<<"$(stored)"
[[ "$left $top" == "$frame_x $frame_y" ]] ||
    fail "under XWayland the window was at $client_x $client_y in a frame at $frame_x $frame_y, but $left $top was stored"
stop_weston
echo "XWayland: X11 used, $on_top, stored where the compositor put it ($left, $top)"
echo PASS
