#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The real program on a real X server, driven with the mouse and keyboard as a person would, bare or under a real
# window manager: placement and its round trip through QOB.INI, window kind and stacking, the yellow alarm, clicks
# in the caption, the Ctrl reset, holds that lose the mouse (Menu key, minimise), Space held, the menu's Exit, and
# SIGTERM in every state, the close's own failure message included.
# usage: e2e_x11.sh PATH/TO/quobble [none|openbox|icewm]   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

quobble=${1:?usage: e2e_x11.sh PATH/TO/quobble [none|openbox|icewm]}
wm=${2:-none}
for tool in Xvfb xdotool xwd xprop xwininfo od xclock ${wm/none/}; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (apt-get install xvfb xdotool x11-apps x11-utils openbox icewm)"
        exit 77
    fi
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
run_isolated "$@"
source "$here/e2e_common.sh"
fail_context=$wm
start_xvfb
export HOME=$work/home
mkdir -p "$HOME"

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if [[ $wm != none ]]; then
    "$wm" >"$work/wm.log" 2>&1 &
    pids+=($!)
    poll 10 wm_ready || fail "$wm did not start: $(cat "$work/wm.log")"
fi

export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
ini="$XDG_CONFIG_HOME/Quobble/QOB.INI"

# --- Starting and ending the program ---

find_window() {
    window=$(xdotool search --onlyvisible --pid "$quobble_pid" --name '^Quobble' 2>/dev/null | head -n1)
    [[ -n $window ]]
}
# launch: starts quobble as a user would (no arguments) and waits for its window.
launch() {
    "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    poll 15 find_window || fail "no visible window titled Quobble"
    settle frame_corner
}
exited() { ! kill -0 "$quobble_pid" 2>/dev/null; }
# finish HOW: ends the program by SIGTERM ("term") or waits for it to end by itself; it must exit with status 0.
finish() {
    [[ $1 == term ]] && kill -TERM "$quobble_pid"
    poll 10 exited || fail "the program did not end ($1)"
    local status=0
    wait "$quobble_pid" || status=$?
    quobble_pid=""
    ((status == 0)) || fail "the program exited with status $status ($1)"
}

# frame_corner: "x y" of the window's outer corner, its frame's where a window manager framed it.
frame_corner() {
    local info left=0 top=0 extents
    info=$(xwininfo -id "$window")
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
    if [[ -n $extents ]]; then
        IFS=', ' read -r left _ top _ <<<"$extents"
    fi
    echo "$(($(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info") - left))" \
        "$(($(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info") - top))"
}
stored_corner() { echo "$(sed -n 's/^Left=//p' "$ini") $(sed -n 's/^Top=//p' "$ini")"; }

# --- Reading the screen: xwd dumps the window; its pixels are read straight from the dump. ---

grab() { xwd -id "$window" -silent -out "$work/shot.xwd"; }

# region X Y W H: "r g b" of each pixel of that client rectangle in the last grab, row by row.
region() {
    local x=$1 y=$2 w=$3 h=$4
    local -a header
    read -r -a header < <(od -An -v -tu1 -N100 "$work/shot.xwd" | tr -s ' \n' ' ')
    field() { echo $(((header[$1 * 4] << 24) | (header[$1 * 4 + 1] << 16) | (header[$1 * 4 + 2] << 8) | header[$1 * 4 + 3])); }
    local header_size byte_order bits_per_pixel bytes_per_line colours red_mask
    header_size=$(field 0) byte_order=$(field 7) bits_per_pixel=$(field 11) bytes_per_line=$(field 12)
    red_mask=$(field 14) colours=$(field 19)
    ((bits_per_pixel == 32 && red_mask == 0xff0000)) || fail "unexpected screen format: $bits_per_pixel bpp"
    od -An -v -tu1 -j $((header_size + colours * 12 + y * bytes_per_line)) -N $((h * bytes_per_line)) "$work/shot.xwd" |
        awk -v x="$x" -v w="$w" -v line="$bytes_per_line" -v msb="$byte_order" '
            { for (i = 1; i <= NF; ++i) byte[n++] = $i }
            END {
                for (row = 0; row * line < n; ++row)
                    for (col = x; col < x + w; ++col) {
                        p = row * line + col * 4
                        if (msb) print byte[p + 1], byte[p + 2], byte[p + 3]
                        else print byte[p + 2], byte[p + 1], byte[p]
                    }
            }'
}

# The progress bar sits at client (104, 33), 57 x 9.
bar_pixels() { grab && region 104 33 57 9; }
yellow_in_bar() { bar_pixels | grep -c '^255 255 128$' || true; }
bar_is_yellow() { (($(yellow_in_bar) >= 40)); }
bar_not_yellow() { (($(yellow_in_bar) == 0)); }
# The bar with nothing in it: the background, its frame and no chunk (a chunk is bluish: blue above red).
bar_is_empty() { bar_not_yellow && ! bar_pixels | awk '$3 > $1 + 40 { found = 1 } END { exit !found }'; }
# A fingerprint of what a label shows: the two time labels are 88 x 16 at (72, 4) and (72, 16).
wasted_label() { grab && region 72 4 88 12 | md5sum; }
total_label() { grab && region 72 16 88 12 | md5sum; }
total_label_changed() { [[ $(total_label) != "$1" ]]; }
# wait_tick: returns once the total time shown has moved on by a second.
wait_tick() {
    local before
    before=$(total_label)
    poll 3 total_label_changed "$before" || fail "no tick within 3 s"
}

title() { xdotool getwindowname "$window"; }
title_is() { [[ $(title) == "$1" ]]; }
# Away from the window, so no hint pops up over what the test reads.
park_pointer() { xdotool mousemove 5 5; }
point_at_button() { xdotool mousemove --window "$window" 83 70; }
focus_window() { xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"; }

other_window() { xdotool search --onlyvisible --pid "$quobble_pid" 2>/dev/null | grep -vx "$window" | head -n1; }
menu_open() {
    menu=$(other_window)
    [[ -n $menu ]] && xwininfo -id "$menu" | grep -q 'Override Redirect State: yes'
}
menu_closed() { ! menu_open; }
dialog_open() {
    local other
    other=$(other_window)
    [[ -n $other ]] && xwininfo -id "$other" | grep -q 'Override Redirect State: no'
}

# --- The window as it appears, and its place kept exactly over several runs ---

launch
echo "window $window on $DISPLAY under $wm"
[[ $(frame_corner) == "432 343" ]] || fail "window at $(frame_corner), not 432 343"
[[ "$(xwininfo -id "$window" | sed -n 's/^ *Width: *//p') x $(xwininfo -id "$window" | sed -n 's/^ *Height: *//p')" == "167 x 97" ]] ||
    fail "client area is not 167 x 97"
properties=$(xprop -id "$window" _NET_WM_STATE _NET_WM_WINDOW_TYPE)
grep -q '_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_ABOVE' <<<"$properties" || fail "not always on top: $properties"
grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY' <<<"$properties" ||
    fail "not a tool window: $properties"
# Its size is fixed, so it offers no maximise: the Motif hints ask for neither the function (16) nor the button (64),
# and a window manager allows none.
motif=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/.*= *//p')
IFS=', ' read -r motif_flags motif_functions motif_decorations _ <<<"$motif"
((motif_flags & 3 && !(motif_functions & 1) && !(motif_functions & 16) && !(motif_decorations & 1) &&
    !(motif_decorations & 64))) || fail "maximise is offered: _MOTIF_WM_HINTS = $motif"
if [[ $wm != none ]]; then
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    ! grep -q MAXIMIZE <<<"$actions" || fail "$wm allows maximising: $actions"
fi
finish term
for run in 1 2 3; do
    [[ $(stored_corner) == "432 343" ]] || fail "after run $run the stored place is $(stored_corner), not 432 343"
    launch
    [[ $(frame_corner) == "432 343" ]] || fail "run $((run + 1)) opened at $(frame_corner), not 432 343"
    finish term
done
echo "placed at 432, 343, 167 x 97, always on top, tool window without maximise; the place held over four runs"

# A window moved by hand is stored where it went, and opens there again.
launch
xdotool windowmove --sync "$window" 600 500 2>/dev/null || true
poll 3 test "$(frame_corner)" != "432 343" || fail "the window did not move"
moved=$(frame_corner)
finish term
[[ $(stored_corner) == "$moved" ]] || fail "moved to $moved but stored $(stored_corner)"
launch
[[ $(frame_corner) == "$moved" ]] || fail "stored $moved but opened at $(frame_corner)"
finish term
echo "moved to $moved: stored and reopened there"
rm -f "$ini"

# --- Above an ordinary window that is activated after it ---

if [[ $wm != none ]]; then
    launch
    xclock -geometry 300x300+400+300 -update 1 >/dev/null 2>&1 &
    other_pid=$!
    pids+=("$other_pid")
    poll 10 eval 'clock=$(xdotool search --onlyvisible --pid "$other_pid" 2>/dev/null | head -n1); [[ -n $clock ]]' ||
        fail "xclock did not show"
    xdotool windowactivate --sync "$clock" 2>/dev/null || true
    above() {
        local stacking
        stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')
        local mine clocks
        mine=$(grep -nix "$(printf '0x%x' "$window")" <<<"$stacking" | cut -d: -f1)
        clocks=$(grep -nix "$(printf '0x%x' "$clock")" <<<"$stacking" | cut -d: -f1)
        [[ -n $mine && -n $clocks ]] && ((mine > clocks))
    }
    poll 3 above || fail "not stacked above the clock: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    kill "$other_pid"
    wait "$other_pid" 2>/dev/null || true
    finish term
    echo "stacked above an ordinary window activated after it"
fi
rm -f "$ini"
launch

# --- Holding the button across ticks: the wasted share reaches the 50 % limit and the bar turns light yellow ---

park_pointer
# Wait out the first second so that the total is ahead of the wasted time and the bar keeps an empty part.
wait_tick
wasted_zero=$(wasted_label)
poll 1 bar_is_empty || fail "the bar is not empty at the start"
point_at_button
xdotool mousedown 1
wait_tick
wait_tick
poll 3 bar_is_yellow || fail "the bar did not turn light yellow while the button was held"
[[ $(wasted_label) != "$wasted_zero" ]] || fail "the wasted time did not grow while the button was held"
xdotool mouseup 1
poll 3 title_is "Quobble - 1 qob" || fail "after one click the title is '$(title)'"
park_pointer
echo "held across ticks: light yellow bar; released: $(title)"

# --- Ctrl + click: counted, and the wasted time starts again from zero ---

point_at_button
xdotool keydown ctrl mousedown 1 mouseup 1 keyup ctrl
park_pointer
poll 3 title_is "Quobble - 2 qobs" || fail "after the Ctrl click the title is '$(title)'"
wasted_back_to_zero() { [[ $(wasted_label) == "$wasted_zero" ]]; }
poll 3 wasted_back_to_zero || fail "the wasted time did not go back to 00h 00m 00s"
poll 3 bar_is_empty || fail "the bar still shows a wasted share after the reset"
echo "Ctrl click: $(title), wasted time back to zero, bar empty"

# --- A hold that loses the mouse ends: no wasted seconds after the user let go, no click ---

# wasted_stands: the wasted time shown does not move over two ticks.
wasted_stands() {
    local before
    before=$(wasted_label)
    wait_tick
    wait_tick
    [[ $(wasted_label) == "$before" ]] || fail "$1: the wasted time still grows after the release"
    title_is "Quobble - 2 qobs" || fail "$1: the title is '$(title)'"
}
focus_window
point_at_button
xdotool mousedown 1
wait_tick
xdotool key Menu
poll 3 menu_open || fail "the Menu key opened no menu during the hold"
xdotool mouseup 1
xdotool key Escape
poll 3 menu_closed || fail "Escape did not close the menu"
park_pointer
wasted_stands "Menu key during the hold"
echo "Menu key during the hold: the count stopped, no click"

if [[ $wm != none ]]; then
    point_at_button
    xdotool mousedown 1
    wait_tick
    xdotool windowminimize --sync "$window" 2>/dev/null || xdotool windowunmap --sync "$window"
    xdotool mouseup 1
    xdotool windowmap --sync "$window" 2>/dev/null || true
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    poll 5 find_window || fail "the window did not come back"
    park_pointer
    wasted_stands "minimised during the hold"
    echo "minimised during the hold: the count stopped, no click"
fi

# --- Space held on the focused button: a hold across ticks, one click however often the key repeats ---

focus_window
wasted_before=$(wasted_label)
xdotool keydown space
sleep 2.6
xdotool keyup space
poll 3 title_is "Quobble - 3 qobs" || fail "after holding Space the title is '$(title)'"
[[ $(wasted_label) != "$wasted_before" ]] || fail "holding Space wasted no time"
# A second later, a repeat of the key taken for a release would have clicked again.
wait_tick
title_is "Quobble - 3 qobs" || fail "late clicks from the held key: '$(title)'"
echo "Space held 2.6 s: $(title)"

# --- The menu on a right click, and Exit ---

xdotool mousemove --window "$window" 100 45 click 3
poll 3 menu_open || fail "no menu appeared on the right click"
xdotool key x
finish exit
expected=$'[Settings]\nLeft=432\nTop=343\nLimit=50\nShowHint=1\nYes that is a great software=Developped by Orvalin\n'
cmp -s "$ini" <(printf '%s' "$expected") || fail "QOB.INI holds:"$'\n'"$(cat -A "$ini")"
echo "Exit: status 0; QOB.INI holds exactly the five keys"

# --- SIGTERM (a logout) in every state: the program ends with status 0 and saves ---

for state in menu about help held minimised; do
    [[ $state == minimised && $wm == none ]] && continue
    rm -f "$ini"
    launch
    case $state in
        menu)
            xdotool mousemove --window "$window" 100 45 click 3
            poll 3 menu_open || fail "no menu" ;;
        about | help)
            xdotool mousemove --window "$window" 100 45 click 3
            poll 3 menu_open || fail "no menu"
            if [[ $state == about ]]; then xdotool key a; else xdotool key Down Down Return; fi
            poll 5 dialog_open || fail "the $state dialog did not open" ;;
        held)
            point_at_button
            xdotool mousedown 1 ;;
        minimised)
            xdotool windowminimize --sync "$window" 2>/dev/null || xdotool windowunmap --sync "$window" ;;
    esac
    finish term
    xdotool mouseup 1
    [[ -f $ini ]] || fail "SIGTERM with the $state open saved nothing"
    [[ $(stored_corner) == "432 343" ]] || fail "SIGTERM with the $state open stored $(stored_corner)"
    echo "SIGTERM with the $state: status 0, settings saved"
done

# --- A logout while the close's own message is open: a folder stands where the settings file belongs (no write
#     succeeds, as root neither), Exit says so and keeps the window; the signal makes one last try and ends ---

for signal in TERM HUP; do
    rm -rf "$ini"
    mkdir -p "$ini"
    launch
    xdotool mousemove --window "$window" 100 45 click 3
    poll 3 menu_open || fail "no menu"
    xdotool key x
    poll 5 dialog_open || fail "Exit with unwritable settings showed no message"
    kill "-$signal" "$quobble_pid"
    poll 5 exited || fail "SIG$signal with the close's message open did not end the program"
    status=0
    wait "$quobble_pid" || status=$?
    quobble_pid=""
    ((status == 1)) || fail "SIG$signal with the close's message open: status $status, not 1"
    said=$(grep -c "^Unable to write to $ini: not a regular file\$" "$work/quobble.log" || true)
    ((said == 1)) || fail "SIG$signal: the reason was not said once on standard error"
    [[ -s $XDG_DATA_HOME/Quobble/history.csv ]] || fail "SIG$signal: the history was not saved"
    echo "SIG$signal with the close's message open: status 1 at once, the reason on standard error"
done
rm -rf "$ini"
echo PASS
