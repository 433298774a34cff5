#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# "quobble wait", "toggle" and "status" against the real window, on a private X server and session bus, read as the
# user reads it (quobble status) and at the end as a screen reader does: a wait adds its seconds, overlapping waits
# count once, the command's status passes through, Ctrl+C and Ctrl+Z in a real terminal (tmux), the switch, a killed
# wait, no window and a window that starts or starts again during a command, and history.csv and causes.csv after the
# close.
# usage: e2e_wait.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_wait.sh PATH/TO/quobble}
require_tools "xvfb dbus tmux" Xvfb dbus-run-session tmux
run_isolated "$@"

source "$here/e2e_common.sh"
start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$work/bin"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QUOBBLE_IGNORE QUOBBLE_THRESHOLD
ln -s "$quobble" "$work/bin/quobble"
export PATH=$work/bin:$PATH

# A screen reader reads the window at the end where the accessibility bus and pyatspi are there.
screen_reader=0
if [[ -x /usr/libexec/at-spi-bus-launcher ]] && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null &&
    start_accessibility_bus; then
    screen_reader=1
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

status_line() { quobble status 2>/dev/null; }
seconds_of() { awk -F'[hms ]+' '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
# The wasted seconds as "quobble status" reads them.
wasted() { seconds_of "$(status_line | sed -n 's/^wasted \([^,]*\),.*/\1/p')"; }
waiting_for() { [[ $(status_line) == *", waiting"*"$1"* ]]; }
not_waiting() { [[ $(status_line) == *", not waiting" ]]; }
wasted_is() { [[ $(wasted) == "$1" ]]; }
total() { seconds_of "$(status_line | sed -n 's/.*, total \([^,]*\),.*/\1/p')"; }
total_is_not() { [[ $(total) != "$1" ]]; }
# next_tick: returns once the window has counted another second, and with it the part of one that ended before.
next_tick() { poll 3 total_is_not "$(total)" || fail "no tick within 3 s: $(status_line)"; }
# expect_wasted SECONDS WHAT: the window reaches SECONDS wasted within two ticks and stays there a tick longer.
expect_wasted() {
    poll 3 wasted_is "$1" || fail "$2: wasted reads $(wasted) s, not $1 s ($(status_line))"
    sleep 1.1
    wasted_is "$1" || fail "$2: wasted went on to $(wasted) s after it read $1 s"
    echo "$2: wasted $1 s"
}

launch() {
    quobble >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
    poll 15 status_line >/dev/null || fail "no window answers quobble status"
}
close_window() {
    kill -TERM "$quobble_pid"
    wait "$quobble_pid" || fail "the window did not end cleanly"
    quobble_pid=""
}
# check_causes: causes.csv beside the history gives each wasted second of the day one cause, the arguments of none,
# and quobble report reads the same.
check_causes() {
    local causes=$XDG_DATA_HOME/Quobble/causes.csv history=$XDG_DATA_HOME/Quobble/history.csv today sum wasted_s
    today=$(date +%F)
    wasted_s=$(awk -F, -v d="$today" '$1 == d { print $2 }' "$history")
    sum=$(awk -F, -v d="$today" '$1 == d { s += $NF } END { print s + 0 }' "$causes")
    ((sum == wasted_s)) || fail "the causes add up to $sum s of $wasted_s s wasted: $(cat "$causes")"
    # sleep 3, the first sleep 4 (it began before "second", so the seconds both covered are its own), and the
    # recorded line; "second" has what it alone covered, 2 s give or take the second where they met. A loaded
    # machine may move a wait's start by up to a second (see the two waits above): one of the 11 s may go to "second".
    awk -F, -v d="$today" '$1 == d && $2 == "sleep" && $3 >= 10 { found = 1 } END { exit !found }' "$causes" ||
        fail "sleep has not its 11 s: $(cat "$causes")"
    awk -F, -v d="$today" '$1 == d && $2 == "second" && $3 >= 1 && $3 <= 3 { found = 1 } END { exit !found }' \
        "$causes" || fail "second has not the 2 s it alone waited: $(cat "$causes")"
    # The button, held for two seconds and then through "held-over", gives that wait its 3 s (2 when the wait began
    # and ended within the same seconds' boundaries), and keeps at least one of the seconds it held alone.
    awk -F, -v d="$today" '$1 == d && $2 == "held-over" && $3 >= 2 { found = 1 } END { exit !found }' "$causes" ||
        fail "held-over has not its 3 s under the held button: $(cat "$causes")"
    awk -F, -v d="$today" '$1 == d && $2 == "button" && $3 >= 1 { found = 1 } END { exit !found }' "$causes" ||
        fail "the button has not the seconds it held alone: $(cat "$causes")"
    ! grep -q -e hunter2 -e "sleep [0-9]" "$causes" || fail "causes.csv holds arguments: $(cat "$causes")"
    quobble report --format json >"$work/report.json" || fail "quobble report ended with $?"
    /usr/bin/python3 - "$work/report.json" "$wasted_s" <<'PY' || fail "quobble report: $(cat "$work/report.json")"
import json, sys
report = json.load(open(sys.argv[1]))
causes = {cause["cause"]: cause["wasted_seconds"] for cause in report["causes"]}
assert report["wasted_seconds"] == int(sys.argv[2]), report
assert sum(causes.values()) == report["wasted_seconds"] and causes["sleep"] >= 10, causes
PY
    echo "causes.csv: $(grep -c "^$today," "$causes") causes add up to $wasted_s s; quobble report agrees"
}
# check_history: the day's record keeps wasted <= total, with at least $1 s wasted.
check_history() {
    local history=$XDG_DATA_HOME/Quobble/history.csv date wasted_s total_s clicks
    IFS=, read -r date wasted_s total_s clicks < <(sed -n 2p "$history")
    [[ $date == "$(date +%F)" ]] && ((wasted_s >= $1 && wasted_s <= total_s)) ||
        fail "history.csv holds: $(cat "$history")"
    echo "history.csv: $wasted_s s wasted of $total_s s"
}

launch
[[ $(status_line) == "wasted 00h 00m 00s, total "*", 0%, not waiting" ]] || fail "a new window reads: $(status_line)"

# --- A wait adds its seconds; two that overlap count once ---

quobble wait -- sleep 3 || fail "quobble wait -- sleep 3 ended with $?"
expect_wasted 3 "wait -- sleep 3"

started=$EPOCHREALTIME
quobble wait -- sleep 4 &
first=$!
sleep 2
quobble wait --label second -- sleep 4
wait "$first"
span_ms=$(((${EPOCHREALTIME/./} - ${started/./}) / 1000))
# The window counts each wait from the moment its call arrives, so on a loaded machine either end may move by up to
# a second; but the two count once: never more than the time the shell saw pass (the 8 s of both, counted apart,
# would be more), never less than the second's 4 s after the first's 2 s, less that second.
next_tick
next_tick
both=$(($(wasted) - 3))
((both >= 5 && both <= (span_ms + 999) / 1000)) ||
    fail "two 4 s waits 2 s apart, over ${span_ms} ms: wasted $both s ($(status_line))"
wasted_is $((both + 3)) || fail "two 4 s waits 2 s apart: wasted went on to $(wasted) s after it read $((both + 3)) s"
echo "two 4 s waits 2 s apart, over ${span_ms} ms: wasted $both s"

# A long shell line as the hooks report it, once the waits before have ended: its command's name is its cause.
sleep 4.5
printf '%s\n' 'sleep 4 --password=hunter2' | quobble wait --record=4000 --label=- || fail "a recorded wait failed"
expect_wasted $((both + 3 + 4)) "a recorded 4 s line"

# --- The command's exit status is quobble wait's, its own errors are 126 and 127 ---

for expected in 0 7 127 143; do
    case $expected in
        127) command=(no-such-command-here) ;;
        143) command=(sh -c 'kill -TERM $$') ;;
        *) command=(sh -c "exit $expected") ;;
    esac
    # In a subshell, so that the shell does not report the signal.
    got=$( (quobble wait -- "${command[@]}" 2>"$work/stderr.$expected") && echo 0 || echo $?) 2>/dev/null
    ((got == expected)) || fail "quobble wait -- ${command[*]} ended with $got, not $expected"
done
grep -qx 'quobble wait: no-such-command-here: command not found' "$work/stderr.127" ||
    fail "a command that is not found: $(cat "$work/stderr.127")"
echo "statuses 0, 7, 127 and 143 pass through"

# --- The switch ---

# The wasted and the total seconds of one status line; on a busy machine a command may take a while to start, so the
# switch's time is measured by the window's own clock.
figures() {
    local line
    line=$(status_line)
    echo "$(seconds_of "$(sed -n 's/^wasted \([^,]*\),.*/\1/p' <<<"$line")")" \
        "$(seconds_of "$(sed -n 's/.*, total \([^,]*\),.*/\1/p' <<<"$line")")"
}
total_at_least() { (($(total) >= $1)); }
wasted_at_least() { (($(wasted) >= $1)); }
said=$(quobble toggle)
[[ $said == "waiting: on" ]] || fail "toggle said '$said', not 'waiting: on'"
poll 2 waiting_for switch || fail "toggle did not switch waiting on: $(status_line)"
read -r before on_total < <(figures)
# Three ticks on: at least two whole seconds between them.
poll 6 total_at_least $((on_total + 3)) || fail "the window counts no time: $(status_line)"
said=$(quobble toggle)
[[ $said == "waiting: off" ]] || fail "the second toggle said '$said', not 'waiting: off'"
poll 2 not_waiting || fail "a second toggle did not switch waiting off: $(status_line)"
read -r _ off_total < <(figures)
# What the switch covered since the last tick is counted at the next one.
next_tick
after=$(wasted)
((after - before >= 2)) || fail "three ticks switched on added $((after - before)) s"
# On from no earlier than the window's second on_total to no later than off_total, counted to the second.
((after - before <= off_total - on_total + 1)) ||
    fail "the switch, on for $((off_total - on_total)) s of the window's, added $((after - before)) s"
next_tick
wasted_is "$after" || fail "the switch switched off still adds: $after s, then $(wasted) s"
echo "toggle on and off: $((after - before)) s in $((off_total - on_total)) s"

# --- A wait killed with SIGKILL ends within a second; its command runs on ---

quobble wait -- sleep 30 &
killed=$!
poll 3 waiting_for "sleep" || fail "no wait for sleep 30: $(status_line)"
# Only the command word is told to the window: an argument may be a password.
[[ $(status_line) != *"sleep 30"* ]] || fail "the window shows the command's arguments: $(status_line)"
command_pid=$(cat "/proc/$killed/task/$killed/children")
kill -KILL "$killed"
{ wait "$killed"; } 2>/dev/null || true
poll 1 not_waiting || fail "the killed wait did not end within a second: $(status_line)"
kill -0 "$command_pid" 2>/dev/null || fail "killing quobble wait killed its command"
kill "$command_pid"
echo "a killed quobble wait ends its wait within a second, its command runs on"

# --- Ctrl+C and Ctrl+Z in a real terminal ---

tmux_socket=$work/tmux.socket
terminal() { tmux -S "$tmux_socket" "$@"; }
pane() { terminal capture-pane -p -t e2e; }
pane_shows() { pane | grep -q -- "$1"; }
type_line() { terminal send-keys -t e2e -l "$1" && terminal send-keys -t e2e Enter; }
terminal new-session -d -s e2e -x 160 -y 40 "env PS1='$ ' bash --norc --noprofile -i"
pids+=("$(terminal display-message -p -t e2e '#{pane_pid}')")
show_on_failure+=("$work/pane")
fail_with_pane() {
    pane 2>/dev/null | sed '/^$/d' >"$work/pane" || true
    fail "$@"
}
trap 'terminal kill-server 2>/dev/null || true; cleanup' EXIT

# An interactive shell drops the rest of a line whose command Ctrl+C ended: the status is asked on a line of its own.
type_line 'quobble wait -- sleep 30'
poll 3 waiting_for "sleep" || fail "no wait for sleep 30 in the terminal: $(status_line)"
terminal send-keys -t e2e C-c
poll 2 not_waiting || fail "Ctrl+C did not end the wait: $(status_line)"
type_line 'echo "after Ctrl+C: $?"'
poll 2 pane_shows 'after Ctrl+C: 130' || fail_with_pane "Ctrl+C did not end quobble wait with 130"
type_line 'for i in 1 2 3; do quobble wait -- sleep 30; done; echo "loop went on"'
poll 3 waiting_for "sleep" || fail "no wait in the loop: $(status_line)"
terminal send-keys -t e2e C-c
poll 2 not_waiting || fail "Ctrl+C in the loop did not end the wait: $(status_line)"
sleep 0.5
not_waiting || fail "the loop went on after Ctrl+C: $(status_line)"
! pane | grep -qx 'loop went on' || fail_with_pane "the loop went on after Ctrl+C"
echo "Ctrl+C ends the command, quobble wait and the shell's loop"

type_line 'quobble wait -- sleep 30'
poll 3 waiting_for "sleep" || fail "no wait for sleep 30 in the terminal: $(status_line)"
terminal send-keys -t e2e C-z
poll 2 not_waiting || fail "Ctrl+Z did not stop the wait: $(status_line)"
poll 2 pane_shows 'Stopped' || fail_with_pane "the shell does not show the job stopped"
next_tick
stopped_at=$(wasted)
sleep 2.2
wasted_is "$stopped_at" || fail "the stopped job was counted: $stopped_at s, then $(wasted) s"
type_line 'fg'
poll 2 waiting_for "sleep" || fail "fg did not count the job again: $(status_line)"
# Counted again: two more seconds within three ticks and a little (a tick counts the seconds up to it).
poll 4 wasted_at_least $((stopped_at + 2)) || fail "the job after fg is not counted: $stopped_at s, then $(wasted) s"
terminal send-keys -t e2e C-c
poll 2 not_waiting || fail "the wait did not end: $(status_line)"
type_line 'echo "after fg: $?"'
poll 2 pane_shows 'after fg: 130' || fail_with_pane "Ctrl+C after fg did not end quobble wait with 130"
echo "Ctrl+Z stops the count, fg starts it again"

# --- The button held through a wait: the seconds both cover are the wait's, though the button came first ---

window=$(xdotool search --sync --onlyvisible --name '^Quobble' | head -1)
held_from=$(wasted)
xdotool mousemove --window "$window" 83 70 mousedown 1
poll 4 wasted_at_least $((held_from + 2)) || fail "holding the button adds nothing: $(status_line)"
quobble wait --label held-over -- sleep 3 || fail "the wait under the held button ended with $?"
xdotool mouseup 1
echo "the button held through a 3 s wait: $(($(wasted) - held_from)) s wasted"

# --- Read as a screen reader reads it: the window shows what quobble status says ---

if ((screen_reader)); then
    read_tree() { /usr/bin/python3 "$here/atspi_read.py" >"$work/tree" 2>"$work/tree.err"; }
    shown_wasted() { read_tree && awk -F'|' '$1 == "label" && $5 == "Wasted" { print $2 }' "$work/tree"; }
    agree() { [[ $(seconds_of "$(shown_wasted)") == "$(wasted)" ]]; }
    show_on_failure+=("$work/tree" "$work/tree.err")
    poll 10 agree || fail "the window reads '$(shown_wasted)' wasted, quobble status $(wasted) s"
    echo "the screen reader reads $(shown_wasted) wasted, as quobble status does"
else
    echo "note: no screen reader's check (at-spi2-core or python3-pyatspi is missing)"
fi

total_wasted=$(wasted)
close_window
check_history "$total_wasted"
check_causes

# --- Without a window the command runs all the same; one that starts, or starts again, takes the wait ---

quobble wait -- sh -c 'echo ran; exit 3' >"$work/stdout" 2>"$work/stderr" && got=0 || got=$?
((got == 3)) && [[ $(cat "$work/stdout") == ran ]] || fail "without a window: status $got, output $(cat "$work/stdout")"
[[ $(wc -l <"$work/stderr") == 1 && $(cat "$work/stderr") == "quobble wait: no Quobble window"* ]] ||
    fail "without a window quobble wait says: $(cat "$work/stderr")"
quobble wait --quiet -- true 2>"$work/stderr" || fail "quobble wait --quiet -- true failed"
[[ ! -s $work/stderr ]] || fail "quobble wait --quiet says: $(cat "$work/stderr")"
echo "without a window: the command runs, one line on standard error, none with --quiet"

quobble wait --quiet -- sleep 30 &
late=$!
launch
poll 3 waiting_for "sleep" || fail "a window that started during the command does not count it: $(status_line)"
close_window
launch
poll 3 waiting_for "sleep" || fail "a window that started again does not count the command: $(status_line)"
kill "$(cat "/proc/$late/task/$late/children")"
wait "$late" || true
poll 2 not_waiting || fail "the wait did not end with its command: $(status_line)"
echo "a window that starts, or starts again, during the command takes the wait"
close_window
check_history "$total_wasted"
echo PASS
