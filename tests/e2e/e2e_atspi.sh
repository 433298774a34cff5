#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The real program as a screen reader sees it: on a private session bus with the accessibility bus running, its
# window is read through AT-SPI (what Orca reads): the three values with what each one is, the button's caption,
# the bar's value; then again while the button is held. The day's waiting is then in history.csv and, after a
# restart, in the History dialog, with what kept the user waiting.
# usage: e2e_atspi.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

quobble=${1:?usage: e2e_atspi.sh PATH/TO/quobble}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
require_tools "xvfb xdotool dbus at-spi2-core" Xvfb xdotool dbus-run-session dbus-send /usr/libexec/at-spi-bus-launcher
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is missing"; exit 77; }
run_isolated "$@"

source "$here/e2e_common.sh"
show_on_failure+=("$work/tree")
start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
unset XDG_DATA_HOME
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME

# The accessibility bus runs before the program starts, as it does on a desktop with a screen reader on.
start_accessibility_bus || fail "the accessibility bus did not start"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
find_window() { window=$(xdotool search --onlyvisible --pid "$quobble_pid" 2>/dev/null | head -n1); [[ -n $window ]]; }
poll 15 find_window || fail "no window"

read_tree() { /usr/bin/python3 "$here/atspi_read.py" >"$work/tree" 2>"$work/tree.err"; }
# part ROLE LABELLED-BY: the name of that part, as a screen reader says it.
part() { awk -F'|' -v role="$1" -v by="$2" '$1 == role && $5 == by { print $2 }' "$work/tree"; }
seconds_of() { sed -n 's/^\([0-9][0-9]\)h \([0-9][0-9]\)m \([0-9][0-9]\)s$/\1 \2 \3/p' <<<"$1" | awk '{ print $1 * 3600 + $2 * 60 + $3 }'; }
total_at_least() { read_tree && local total; total=$(seconds_of "$(part label Total)"); [[ -n $total ]] && ((total >= $1)); }

poll 10 total_at_least 3 || fail "the total does not read 3 s or more after 3 s: $(cat "$work/tree.err")"
[[ $(part label Wasted) == "00h 00m 00s" ]] || fail "the wasted time reads '$(part label Wasted)'"
[[ $(part label Percentage) == "00%" ]] || fail "the percentage reads '$(part label Percentage)'"
grep -q '^push button|Click Me|.\+|' "$work/tree" || fail "no button named Click Me with a description"
grep -q '^progress bar|[^|]*|[^|]*|0|' "$work/tree" || fail "the bar does not read 0"
echo "read: total $(part label Total), wasted $(part label Wasted), $(part label Percentage), button 'Click Me', bar 0"

xdotool mousemove --window "$window" 83 70 mousedown 1
wasted_at_least() { read_tree && local wasted; wasted=$(seconds_of "$(part label Wasted)"); [[ -n $wasted ]] && ((wasted >= $1)); }
poll 5 wasted_at_least 2 || fail "the wasted time does not read 2 s after holding the button 2 s"
grep -q '^push button|I am wasting my time|' "$work/tree" || fail "the held button is not named 'I am wasting my time'"
awk -F'|' '$1 == "progress bar" && $4 > 0 { found = 1 } END { exit !found }' "$work/tree" || fail "the bar reads 0"
echo "held: wasted $(part label Wasted), $(part label Percentage), button 'I am wasting my time'"
xdotool mouseup 1
read_tree
grep -q '^push button|Click Me|' "$work/tree" || fail "after the release the button is not named 'Click Me'"

# --- The day's waiting outlives the window: in the CSV, and in the History dialog of the next run ---

held=$(seconds_of "$(part label Wasted)")
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the program did not end cleanly"
quobble_pid=""
history=$HOME/.local/share/Quobble/history.csv
[[ -f $history ]] || fail "no history at $history"
today=$(date +%F)
IFS=, read -r date wasted total clicks < <(sed -n 2p "$history")
[[ $(head -n1 "$history") == date,wasted_seconds,total_seconds,clicks && $date == "$today" ]] ||
    fail "history.csv holds: $(cat "$history")"
((wasted >= held && total > wasted && clicks == 1)) || fail "history.csv holds: $(cat "$history")"
echo "history.csv: $date, $wasted s wasted of $total s, $clicks click"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
poll 15 find_window || fail "no window on the second run"
xdotool windowfocus --sync "$window" key Menu
sleep 0.5
xdotool key h
# described: the text of the value labelled DESCRIPTION ("Today, Wasted") in the dialog.
described() { awk -F'|' -v what="$1" '$1 == "label" && $3 == what { print $2 }' "$work/tree"; }
history_shown() { read_tree && [[ -n $(described "All time, Wasted") ]]; }
poll 10 history_shown || fail "no History dialog to read"
grep -q '^dialog|Quobble History|' "$work/tree" || fail "the dialog is not named Quobble History"
shown=$(seconds_of "$(described "Today, Wasted")")
((shown >= wasted)) || fail "the History dialog shows $(described "Today, Wasted") wasted today, the file $wasted s"
grep -q "^table cell|$today|" "$work/tree" || fail "the table has no row for $today"
echo "History dialog: today $(described "Today, Wasted") wasted of $(described "Today, Total"), a row for $today"
# The button held before was today's only cause: "What kept you waiting" reads it as a whole row.
grep -q "^table cell|button|button, [0-9][0-9]h [0-9][0-9]m [0-9][0-9]s, 100% of the wasted time|" "$work/tree" ||
    fail "no row for the button under What kept you waiting: $(grep '^table cell' "$work/tree" | head -5)"
echo "What kept you waiting: $(grep -m1 '^table cell|button|' "$work/tree" | cut -d'|' -f3)"
echo PASS
