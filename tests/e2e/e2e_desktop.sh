#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The real program under a real window manager on screens of several sizes, at normal and at double scale
# (Xft.dpi 192, as desktops set it): the stored place round trip over several unmoved runs and after a move, a
# stored place out of reach, the History window's place and size beside the main window, the History window kept
# below the always-on-top main window, and a quick second press that holds the button.
# usage: e2e_desktop.sh PATH/TO/quobble openbox|icewm   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

quobble=${1:?usage: e2e_desktop.sh PATH/TO/quobble openbox|icewm}
wm=${2:?usage: e2e_desktop.sh PATH/TO/quobble openbox|icewm}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
require_tools "xvfb xdotool x11-utils x11-xserver-utils dbus-daemon $wm" Xvfb xdotool xprop xwininfo xrdb dbus-run-session "$wm"
# The window's figures are read through the session bus, as "quobble status" does.
run_isolated "$@"

source "$here/e2e_common.sh"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
ini=$XDG_CONFIG_HOME/Quobble/QOB.INI

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# desktop SIZE DPI: a fresh X server of that size and dots per inch, with the window manager on it.
desktop() {
    if [[ -n ${xvfb_pid:-} ]]; then
        kill "$xvfb_pid" "$wm_pid" 2>/dev/null || true
        wait "$xvfb_pid" "$wm_pid" 2>/dev/null || true
    fi
    start_xvfb "$1"
    screen_width=${1%x*} screen_height=${1#*x}
    printf 'Xft.dpi: %s\n' "$2" | xrdb -nocpp -merge
    "$wm" >"$work/wm.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    poll 10 wm_ready || fail "$wm did not start: $(cat "$work/wm.log")"
    fail_context="$wm, $1 at $2 dpi"
}

find_window() {
    window=$(xdotool search --all --onlyvisible --pid "$quobble_pid" --name '^Quobble$' 2>/dev/null | head -n1)
    [[ -n $window ]]
}
# frame ID: "x y width height" of a window's frame in the X server's pixels.
frame() {
    local info left=0 right=0 top=0 bottom=0 extents
    info=$(xwininfo -id "$1")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
    [[ -n $extents ]] && IFS=', ' read -r left right top bottom <<<"$extents"
    echo "$(($(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") - left))" \
        "$(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") - top))" \
        "$(($(sed -n 's/^ *Width: *//p' <<<"$info") + left + right))" \
        "$(($(sed -n 's/^ *Height: *//p' <<<"$info") + top + bottom))"
}
launch() {
    "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    poll 15 find_window || fail "no visible window titled Quobble"
    settle frame "$window"
}
exited() { ! kill -0 "$quobble_pid" 2>/dev/null; }
finish() {
    kill -TERM "$quobble_pid"
    poll 10 exited || fail "the program did not end"
    wait "$quobble_pid" || fail "the program exited with status $?"
    quobble_pid=""
}
stored() { echo "$(sed -n 's/^Left=//p' "$ini") $(sed -n 's/^Top=//p' "$ini")"; }

# round_trip RUNS: the window opens where the last run left it, the same place in the X server's pixels, and the
# stored place does not move either.
round_trip() {
    local first_frame first_stored run
    launch
    first_frame=$(frame "$window")
    finish
    first_stored=$(stored)
    for run in $(seq "$1"); do
        launch
        [[ $(frame "$window") == "$first_frame" ]] || fail "run $((run + 1)) opened at $(frame "$window"), the first at $first_frame"
        finish
        [[ $(stored) == "$first_stored" ]] || fail "after run $((run + 1)) the stored place is $(stored), not $first_stored"
    done
    echo "the place held over $(($1 + 1)) runs: frame $first_frame, stored $first_stored"
}

# on_screen X Y W H: the whole rectangle lies on the screen.
on_screen() { (($1 >= 0 && $2 >= 0 && $1 + $3 <= screen_width && $2 + $4 <= screen_height)); }
# overlap A B: two "x y w h" rectangles share a pixel.
overlap() {
    local -a a b
    read -r -a a <<<"$1"
    read -r -a b <<<"$2"
    ((a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3]))
}
history_window() {
    history=$(xdotool search --all --onlyvisible --pid "$quobble_pid" --name '^Quobble History$' 2>/dev/null | head -n1)
    [[ -n $history ]]
}
open_history() {
    # Right near the top of the window (x 100, y 12 of 167 x 97), where a panel along the bottom cannot be.
    xdotool mousemove --window "$window" $(($(xwininfo -id "$window" | sed -n 's/^ *Width: *//p') * 100 / 167)) \
        $(($(xwininfo -id "$window" | sed -n 's/^ *Height: *//p') * 12 / 97)) click 3
    sleep 0.3
    xdotool key h
    poll 5 history_window || fail "History did not open"
    sleep 0.5
}
# history_beside: the History window lies wholly on the screen, its caption bar too, and covers no part of the main
# window.
history_beside() {
    local main shown
    main=$(frame "$window")
    shown=$(frame "$history")
    on_screen $shown || fail "the History window at $shown is not wholly on the ${screen_width}x$screen_height screen"
    ! overlap "$main" "$shown" || fail "the History window at $shown covers the main window at $main"
    echo "History beside the window: $shown, the window at $main"
}

# stacked_above A B: window A is above window B in the window manager's stacking order.
stacked_above() {
    local stacking a b
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')
    a=$(grep -nix "$(printf '0x%x' "$1")" <<<"$stacking" | cut -d: -f1)
    b=$(grep -nix "$(printf '0x%x' "$2")" <<<"$stacking" | cut -d: -f1)
    [[ -n $a && -n $b ]] && ((a > b))
}

# --- A large screen at double scale: the place round trip, a move, History beside the window ---

desktop 2560x1600 192
round_trip 3
launch
xdotool windowmove --sync "$window" 1501 901 2>/dev/null || true
sleep 0.3
moved=$(frame "$window")
finish
stored_moved=$(stored)
round_trip 2
[[ $(stored) == "$stored_moved" ]] || fail "moved to $moved and stored $stored_moved, then $(stored)"
rm -f "$ini"
launch
open_history
history_beside

# --- History moved over the main window stays below it, whichever of the two is activated ---

xdotool windowmove --sync "$history" "${moved%% *}" 600 2>/dev/null || true
read -r -a main_frame <<<"$(frame "$window")"
xdotool windowmove --sync "$history" "${main_frame[0]}" "${main_frame[1]}" 2>/dev/null || true
xdotool windowactivate --sync "$history" 2>/dev/null || true
poll 3 stacked_above "$window" "$history" || fail "the History window activated over the main window hides it"
xdotool windowactivate --sync "$window" 2>/dev/null || true
poll 3 stacked_above "$window" "$history" || fail "the main window activated is below the History window"
echo "History over the main window: the main window stays above it, either activated"
finish

# --- A quick second press holds the button: a click, then within the double-click time a press held 3.5 s ---

launch
status() { "$quobble" status; }
wasted_seconds() { status | sed -n 's/^wasted \([0-9]*\)h \([0-9]*\)m \([0-9]*\)s.*/\1 \2 \3/p' | awk '{ print $1 * 3600 + $2 * 60 + $3 }'; }
# The button's middle, at (83, 70) of the 167 x 97 design, in the window's own pixels at whatever scale.
client_width=$(xwininfo -id "$window" | sed -n 's/^ *Width: *//p')
client_height=$(xwininfo -id "$window" | sed -n 's/^ *Height: *//p')
xdotool mousemove --window "$window" $((client_width * 83 / 167)) $((client_height * 70 / 97)) click 1
sleep 0.15
xdotool mousedown 1
sleep 3.5
xdotool mouseup 1
sleep 1.2
wasted=$(wasted_seconds)
((wasted >= 3)) || fail "a press held 3.5 s right after a click wasted $wasted s ($(status))"
[[ $(xdotool getwindowname "$window") == "Quobble - 2 qobs" ]] || fail "the title is '$(xdotool getwindowname "$window")'"
echo "a quick second press held 3.5 s: $wasted s wasted, both clicks counted"
finish

# --- A small screen at double scale (400 x 300 of Qt's pixels): the designed place is off it; the window opens
# wholly on it instead, and stays there ---

rm -f "$ini"
desktop 800x600 192
round_trip 2
launch
on_screen $(frame "$window") || fail "the window at $(frame "$window") is not wholly on the 800x600 screen"
finish

# --- A small screen at normal scale: History beside the window at its designed place, not over it ---

rm -f "$ini"
desktop 800x600 96
launch
open_history
history_beside
finish

# --- 1280 x 800 at double scale, with a place stored at normal scale that is now out of reach ---

desktop 1280x800 192
mkdir -p "$(dirname "$ini")"
printf '[Settings]\nLeft=900\nTop=700\n' >"$ini"
launch
read -r -a opened <<<"$(frame "$window")"
((opened[1] >= 0 && opened[1] + 40 <= screen_height && opened[0] + 48 <= screen_width)) ||
    fail "a place out of reach opened the window at ${opened[*]}"
open_history
history_beside
finish
round_trip 2

# --- The same screen, with a place stored at normal scale that is within reach but would leave the button below the
#     edge: the window opens wholly on the screen, moved up and no further ---

mkdir -p "$(dirname "$ini")"
printf '[Settings]\nLeft=432\nTop=343\n' >"$ini"
launch
read -r -a opened <<<"$(frame "$window")"
on_screen "${opened[@]}" || fail "a place stored at normal scale opened the window at ${opened[*]}, partly off the screen"
((opened[0] == 2 * 432)) || fail "a place stored at normal scale moved the window sideways, to ${opened[*]}"
# Up to the bottom of the screen less a panel, with a frame guessed before the window manager made it.
((opened[1] < 2 * 343 && opened[1] + opened[3] + 100 >= screen_height)) ||
    fail "a place stored at normal scale moved the window further than it needed to, to ${opened[*]}"
echo "a place stored at normal scale, 432 343: opened wholly on the screen at ${opened[*]}"
finish
echo PASS
