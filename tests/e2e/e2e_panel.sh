#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# "quobble status" for panels against the real window on a private X server and session bus: the JSON line of no
# window, then a follower started before any window: a line at once, quiet while nothing changes, a line on each
# change the window signals (the switch on and off), the line of no window when it closes, and the window's figures
# again when it starts anew, "alarm" once today's share in the record has reached the limit.
# usage: e2e_panel.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_panel.sh PATH/TO/quobble}
require_tools "xvfb dbus python3" Xvfb dbus-run-session python3
run_isolated "$@"

source "$here/e2e_common.sh"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME
today=$(date +%F)

# field LINE NAME: one field of a JSON line.
field() { python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }
out=$work/follow.out
show_on_failure+=("$out" "$work/follow.err")
last_line() { tail -n1 "$out"; }
# last_is CLASS TEXT-PATTERN: the follower's last line has this class and a text that matches.
last_is() {
    local line
    line=$(last_line)
    [[ -n $line && $(field "$line" class) == "$1" && $(field "$line" text) == $2 ]]
}
# Wake-ups of every thread of a process: a process that only waits on its sockets has none while nothing happens.
wakeups() { cat /proc/"$1"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'; }

# --- No window ---

if line=$("$quobble" status --format json 2>"$work/stderr"); then
    fail "quobble status --format json without a window ended with 0"
fi
[[ $(field "$line" text) == "" && $(field "$line" class) == idle && $(field "$line" tooltip) == "No Quobble window runs" ]] ||
    fail "without a window: $line"
[[ ! -s $work/stderr ]] || fail "without a window the json form said: $(cat "$work/stderr")"
line=$("$quobble" status --format nonsense 2>&1) && fail "--format nonsense was accepted"
[[ $line == *"--format takes long, short or json, not 'nonsense'"* ]] || fail "--format nonsense: $line"

# --- A follower started before the window ---

"$quobble" status --format json --follow >"$out" 2>"$work/follow.err" &
follower=$!
pids+=($follower)
poll 10 test -s "$out" || fail "the follower printed nothing at once"
last_is idle "" || fail "the follower's first line: $(last_line)"
start_xvfb
before=$(wakeups "$follower")
sleep 2
after=$(wakeups "$follower")
((after - before <= 2)) || fail "the follower woke $((after - before)) times in 2 s with nothing to follow"
echo "with no window the follower waits: $((after - before)) wake-ups in 2 s"

launch() {
    "$quobble" >"$work/quobble.log" 2>&1 &
    quobble_pid=$!
}
launch
poll 15 last_is idle "0s 0%" || fail "the follower did not see the window start: $(last_line)"
lines=$(wc -l <"$out")
"$quobble" toggle >/dev/null
poll 5 last_is waiting "*s *%" || fail "the follower did not see the switch on: $(last_line)"
tooltip=$(field "$(last_line)" tooltip)
[[ $tooltip == *"Waiting: switch" ]] || fail "the tooltip while the switch is on: $tooltip"
"$quobble" toggle >/dev/null
poll 5 last_is idle "*s *%" || fail "the follower did not see the switch off: $(last_line)"
echo "switch on and off: $(($(wc -l <"$out") - lines)) lines"

# The window signals its seconds once a second: the follower wakes for each signal, not more.
before=$(wakeups "$follower")
sleep 2
((after = $(wakeups "$follower"), after - before <= 20)) || fail "the follower woke $((after - before)) times in 2 s"
echo "beside a running window: $((after - before)) wake-ups in 2 s"

kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the window did not end cleanly"
quobble_pid=""
poll 5 last_is idle "" || fail "the follower did not see the window close: $(last_line)"
echo "the window closed: the line of no window"

# --- The window starts again, with today's share in the record past the limit ---

sed -i 's/^Limit=.*/Limit=40/' "$XDG_CONFIG_HOME/Quobble/QOB.INI"
grep -qx 'Limit=40' "$XDG_CONFIG_HOME/Quobble/QOB.INI" || fail "no limit in QOB.INI: $(cat "$XDG_CONFIG_HOME/Quobble/QOB.INI")"
printf 'date,wasted_seconds,total_seconds,clicks\n%s,500,1000,0\n' "$today" >"$XDG_DATA_HOME/Quobble/history.csv"
launch
poll 15 last_is alarm "*s *%" || fail "the follower did not see the window start again: $(last_line)"
echo "the window started again: class alarm"
# The panel ends: so does its follower.
kill -PIPE "$follower"
poll 5 eval '! kill -0 "$follower" 2>/dev/null' || fail "the follower outlived its panel"
