#!/usr/bin/env bash
# The real program on a real X server, driven with the mouse and keyboard as a person would: placement, window
# kind, the yellow alarm, the click count in the caption, the Ctrl reset, the menu's Exit and the settings it saves.
# usage: e2e_x11.sh PATH/TO/quobble     (exits 77, "skipped", when Xvfb, xdotool, xwd or xprop is missing)
set -euo pipefail

quobble=${1:?usage: e2e_x11.sh PATH/TO/quobble}
for tool in Xvfb xdotool xwd xprop xwininfo od; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is missing (apt-get install xvfb xdotool x11-apps x11-utils)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=""
quobble_pid=""
cleanup() {
    [[ -n $quobble_pid ]] && kill "$quobble_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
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

# The server picks a free display itself and writes its number once it accepts connections.
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
poll 10 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORMTHEME QT_SCALE_FACTOR
"$quobble" -platform xcb >"$work/quobble.log" 2>&1 &
quobble_pid=$!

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
press_button_at() { xdotool mousemove --window "$window" 83 70; }

# --- The window as it appears ---

find_window() {
    window=$(xdotool search --onlyvisible --pid "$quobble_pid" --name '^Quobble$' 2>/dev/null | head -n1)
    [[ -n $window ]]
}
poll 15 find_window || fail "no visible window titled Quobble: $(cat "$work/quobble.log")"
echo "window $window on $DISPLAY"

geometry=$(xwininfo -id "$window")
absolute() { sed -n "s/^ *$1: *//p" <<<"$geometry"; }
[[ "$(absolute 'Absolute upper-left X') $(absolute 'Absolute upper-left Y')" == "432 343" ]] ||
    fail "window at $(absolute 'Absolute upper-left X'), $(absolute 'Absolute upper-left Y'), not 432, 343"
[[ "$(absolute Width) x $(absolute Height)" == "167 x 97" ]] ||
    fail "client area $(absolute Width) x $(absolute Height), not 167 x 97"

properties=$(xprop -id "$window" _NET_WM_STATE _NET_WM_WINDOW_TYPE)
grep -q '_NET_WM_STATE(ATOM) = .*_NET_WM_STATE_ABOVE' <<<"$properties" || fail "not always on top: $properties"
grep -q '_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_UTILITY' <<<"$properties" ||
    fail "not a tool window: $properties"
echo "placed at 432, 343, 167 x 97, always on top, tool window"

# --- Holding the button across ticks: the wasted share reaches the 50 % limit and the bar turns light yellow ---

park_pointer
# Wait out the first second so that the total is ahead of the wasted time and the bar keeps an empty part.
wait_tick
wasted_zero=$(wasted_label)
poll 1 bar_is_empty || fail "the bar is not empty at the start"
press_button_at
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

press_button_at
xdotool keydown ctrl
xdotool mousedown 1
xdotool mouseup 1
xdotool keyup ctrl
park_pointer
poll 3 title_is "Quobble - 2 qobs" || fail "after the Ctrl click the title is '$(title)'"
wasted_back_to_zero() { [[ $(wasted_label) == "$wasted_zero" ]]; }
poll 3 wasted_back_to_zero || fail "the wasted time did not go back to 00h 00m 00s"
# Without the reset the wasted seconds would still fill part of the bar; with it the share is 0 %.
poll 3 bar_is_empty || fail "the bar still shows a wasted share after the reset"
echo "Ctrl click: $(title), wasted time back to zero, bar empty"

# --- The menu on a right click, and Exit ---

other_window() { xdotool search --onlyvisible --pid "$quobble_pid" 2>/dev/null | grep -vx "$window" | head -n1; }
menu_open() {
    menu=$(other_window)
    [[ -n $menu ]] && xwininfo -id "$menu" | grep -q 'Override Redirect State: yes'
}
xdotool mousemove --window "$window" 100 45 click 3
poll 3 menu_open || fail "no menu appeared on the right click"
echo "menu window $menu"
xdotool key x
exited() { ! kill -0 "$quobble_pid" 2>/dev/null; }
poll 5 exited || fail "Exit did not end the program"
status=0
wait "$quobble_pid" || status=$?
quobble_pid=""
((status == 0)) || fail "the program exited with status $status: $(cat "$work/quobble.log")"

expected=$'[Settings]\nLeft=432\nTop=343\nLimit=50\nShowHint=1\nYes that is a great software=Developped by Orvalin\n'
saved="$XDG_CONFIG_HOME/Quobble/QOB.INI"
[[ -f $saved ]] || fail "no settings file at $saved"
cmp -s "$saved" <(printf '%s' "$expected") || fail "QOB.INI holds:"$'\n'"$(cat -A "$saved")"
echo "Exit: status 0; QOB.INI holds exactly the five keys"
echo PASS
