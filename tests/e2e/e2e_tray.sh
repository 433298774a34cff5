#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The tray icon in a real tray (icewm's, XEmbed) on a private X server and session bus: turned on in QOB.INI, the
# hourglass is docked in the tray, a left click on it switches Waiting on and another off, the window manager's close
# hides the window and leaves the program running, a second start brings the window back, and SIGTERM still ends it
# and saves. Without the setting no icon is docked.
# usage: e2e_tray.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_tray.sh PATH/TO/quobble}
require_tools "icewm xvfb xdotool x11-utils dbus" icewm Xvfb xdotool xwininfo xprop dbus-run-session
run_isolated "$@"

source "$here/e2e_common.sh"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
ini=$XDG_CONFIG_HOME/Quobble/QOB.INI
mkdir -p "$XDG_CONFIG_HOME/Quobble" "$XDG_DATA_HOME"
start_xvfb

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
tree() { xwininfo -root -tree 2>/dev/null; }
tray_ready() { tree | grep -q '"SystemTray"'; }
icewm >"$work/wm.log" 2>&1 &
pids+=($!)
show_on_failure+=("$work/wm.log")
poll 10 wm_ready || fail "icewm did not start"
poll 10 tray_ready || fail "icewm shows no system tray: $(tree)"

# The icon's window: the one of Quobble's class that the tray's embedder holds, as "X Y" of its centre.
icon_centre() {
    tree | awk '/"YXTrayEmbedder"/ { inside = 1; next }
        inside && /\("quobble" "Quobble"\)/ {
            split($0, f, "  "); for (i in f) if (f[i] ~ /^[0-9]+x[0-9]+\+/) { geometry = f[i] }
            n = split($NF, at, "+"); split(geometry, size, "[x+]")
            print at[2] + int(size[1] / 2), at[3] + int(size[2] / 2); found = 1; exit }
        END { exit !found }'
}
status_line() { "$quobble" status 2>/dev/null; }
waiting_is() { [[ $(status_line) == *", $1" ]]; }
# The main window, shown: the one of Quobble's windows on the screen wider than a tray icon.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Quobble' 2>/dev/null); do
        (($(xwininfo -id "$id" | sed -n 's/.*Width: //p') > 100)) && { echo "$id"; return 0; }
    done
    return 1
}
main_window_shown() { main_window >/dev/null; }
launch() {
    "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    poll 15 status_line >/dev/null || fail "no window answers quobble status"
}

# --- Off (no setting): no icon docked ---
launch
poll 10 main_window_shown || fail "the window did not show"
settle tree >/dev/null
icon_centre >/dev/null && fail "an icon is docked with the setting off: $(tree)"
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the window did not end cleanly"
quobble_pid=""
echo "off: no icon in the tray"

# --- On: docked, clicked, hidden, brought back, ended ---
printf '[Settings]\nTrayIcon=1\n' >"$ini"
launch
poll 10 icon_centre >/dev/null || fail "no icon docked in the tray: $(tree)"
read -r x y < <(icon_centre)
echo "the icon is docked in icewm's tray at $x,$y"
waiting_is "not waiting" || fail "waiting before any click: $(status_line)"
xdotool mousemove "$((x + 5))" "$((y + 5))" click 1
poll 5 waiting_is "waiting: switch" || fail "a click on the icon did not switch Waiting on: $(status_line)"
# The second click lands a few pixels from the first, or it would be the second half of a double-click.
xdotool mousemove "$((x - 6))" "$((y - 6))" click 1
poll 5 waiting_is "not waiting" || fail "a second click did not switch it off: $(status_line)"
echo "a left click toggles the switch: on, then off"

window=$(main_window) || fail "no main window shown"
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
poll 5 eval '! main_window_shown' || fail "the close did not hide the window"
kill -0 "$quobble_pid" 2>/dev/null || fail "the close ended the program: $(cat "$work/quobble.log")"
status_line >/dev/null || fail "the hidden window does not answer quobble status"
grep -q '^Left=' "$ini" && fail "the hide saved the settings as an end would: $(cat "$ini")"
echo "the close hides the window; the program runs on"

"$quobble" >/dev/null 2>&1 || fail "a second start ended with $?"
poll 10 main_window_shown || fail "a second start did not bring the hidden window back"
echo "a second start brings it back"

kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "SIGTERM with the tray on did not end the program cleanly"
quobble_pid=""
grep -q '^Left=' "$ini" || fail "the end saved no settings: $(cat "$ini")"
grep -qx 'TrayIcon=1' "$ini" || fail "the setting was lost: $(cat "$ini")"
echo "SIGTERM ends it and saves"
