#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The notification at the limit, read back from a real notification daemon (dunst) on a private X server and session
# bus: one when the day's record has passed the limit after half an hour counted, none more that day when the
# window starts again, none when the setting is off.
# usage: e2e_notify.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_notify.sh PATH/TO/quobble}
require_tools "dunst xvfb dbus" dunst dunstctl Xvfb dbus-run-session
run_isolated "$@"

source "$here/e2e_common.sh"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
today=$(date +%F)
ini=$XDG_CONFIG_HOME/Quobble/QOB.INI
start_xvfb

# Notifications stay in dunst's history however short their display; its own configuration, not the machine's.
mkdir -p "$XDG_CONFIG_HOME/dunst" "$XDG_CONFIG_HOME/Quobble" "$XDG_DATA_HOME/Quobble"
printf '[global]\n    history_length = 20\n' >"$XDG_CONFIG_HOME/dunst/dunstrc"
dunst -config "$XDG_CONFIG_HOME/dunst/dunstrc" >"$work/dunst.log" 2>&1 &
pids+=($!)
show_on_failure+=("$work/dunst.log")
poll 10 dunstctl is-paused >/dev/null 2>&1 || fail "dunst did not take the notification service"

# Half the day's record wasted: with the seconds the window has counted since, a little under half.
summary='"Quobble: (49|50) % of today went into waiting \(limit 40 %\)"'
notices() { dunstctl history | grep -cE "$summary" || true; }
status_line() { "$quobble" status 2>/dev/null; }
seconds_of() { awk -F'[hms ]+' '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
total_at_least() { (($(seconds_of "$(status_line | sed -n 's/.*, total \([^,]*\),.*/\1/p')") >= $1)); }
launch() {
    "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    poll 15 status_line >/dev/null || fail "no window answers quobble status"
}
close_window() {
    kill -TERM "$quobble_pid"
    wait "$quobble_pid" || fail "the window did not end cleanly"
    quobble_pid=""
}

# Half an hour and more counted today, half of it wasted; the limit 40 %.
printf '[Settings]\nLimit=40\n' >"$ini"
printf 'date,wasted_seconds,total_seconds,clicks\n%s,1000,2000,3\n' "$today" >"$XDG_DATA_HOME/Quobble/history.csv"
printf 'date,cause,wasted_seconds\n%s,apt,300\n%s,make,700\n' "$today" "$today" >"$XDG_DATA_HOME/Quobble/causes.csv"
launch
poll 20 eval '(($(notices) == 1))' || fail "no notification; dunst's history: $(dunstctl history)"
dunstctl history | grep -q '"Most of it: make ' || fail "the top cause is not in the notification: $(dunstctl history)"
grep -qx "LimitNoticeDate=$today" "$ini" || fail "the date of the notification is not kept: $(cat "$ini")"
echo "one notification: $(dunstctl history | grep -oE "$summary" | head -1)"
close_window

# expect_no_new_notice WHAT: a window started now, past its first check, has added no notification to the one.
expect_no_new_notice() {
    launch
    poll 15 total_at_least 8 || fail "the window counts no time"
    (($(dunstctl history | grep -c '"Quobble: ' || true) == 1)) || fail "a notification $1: $(dunstctl history)"
    close_window
    echo "$1: none"
}

# Started again the same day: no second one, though the day is still past the limit.
expect_no_new_notice "started again the same day"

# Turned off: none, on a day that has had none yet.
sed -i -e "s/^LimitNoticeDate=.*/LimitNoticeDate=2000-01-01/" "$ini"
printf 'NotifyAtLimit=0\n' >>"$ini"
expect_no_new_notice "with the setting off"

# Under half an hour counted: none, whatever the share.
sed -i -e "s/^NotifyAtLimit=.*/NotifyAtLimit=1/" "$ini"
printf 'date,wasted_seconds,total_seconds,clicks\n%s,1700,1790,3\n' "$today" >"$XDG_DATA_HOME/Quobble/history.csv"
expect_no_new_notice "before half an hour counted"
