#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Stopped jobs are not waiting, in a real interactive bash under tmux against the real window on a private X server
# and session bus: a background "quobble wait cat" stopped by its read from the terminal, one stopped by a write under
# "stty tostop", "kill -STOP %1" of a job under quobble wait, and a process-tied wait (BeginWait with "pid") whose
# process is stopped; each counts again once it runs. Then, without a session bus, the window and the commands start
# no bus of their own and the commands say so.
# usage: e2e_jobs.sh PATH/TO/quobble   (exits 77, "skipped", when a tool is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_jobs.sh PATH/TO/quobble}
require_tools "xvfb dbus tmux xdotool" Xvfb dbus-run-session tmux bash xdotool
run_isolated "$@"

source "$here/e2e_common.sh"
start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$work/bin"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QUOBBLE_IGNORE QUOBBLE_THRESHOLD ENV BASH_ENV
ln -s "$quobble" "$work/bin/quobble"
export PATH=$work/bin:$PATH

status_line() { quobble status 2>/dev/null; }
wasted() { status_line | sed -n 's/^wasted \([^,]*\),.*/\1/p' | awk -F'[hms ]+' '{ print $1 * 3600 + $2 * 60 + $3 }'; }
waiting_for() { [[ $(status_line) == *", waiting"*"$1"* ]]; }
not_waiting() { [[ $(status_line) == *", not waiting" ]]; }
wasted_at_least() { (($(wasted) >= $1)); }

"$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
poll 15 status_line >/dev/null || fail "no window answers quobble status"

tmux_socket=$work/tmux.socket
terminal() { tmux -S "$tmux_socket" "$@"; }
pane() { terminal capture-pane -p -t jobs; }
pane_shows() { pane | grep -q -- "$1"; }
type_line() { terminal send-keys -t jobs -l "$1" && terminal send-keys -t jobs Enter; }
terminal new-session -d -s jobs -x 160 -y 40 "env PS1='$ ' bash --norc --noprofile -i"
pids+=("$(terminal display-message -p -t jobs '#{pane_pid}')")
show_on_failure+=("$work/pane")
fail_with_pane() {
    pane 2>/dev/null | sed '/^$/d' >"$work/pane" || true
    fail "$@"
}
trap 'terminal kill-server 2>/dev/null || true; cleanup' EXIT
# The job table as bash reports it, written where the script reads it.
jobs_say() {
    rm -f "$work/jobs"
    type_line "jobs -l >$work/jobs.part; mv $work/jobs.part $work/jobs"
    poll 3 test -e "$work/jobs" || fail_with_pane "bash did not list its jobs"
    cat "$work/jobs"
}
job_listed_stopped() { [[ $(jobs_say) == *Stopped* ]]; }
total() { status_line | sed -n 's/^wasted [^,]*, total \([^,]*\),.*/\1/p' | awk -F'[hms ]+' '{ print $1 * 3600 + $2 * 60 + $3 }'; }
total_past() { (($(total) > $1)); }
# expect_stopped WHAT: bash lists the job stopped, the window does not wait for it, and from the tick after the one
# that may still hand out the part of a second it ran before it stopped, no second is added for it over two ticks.
expect_stopped() {
    # Bash learns of the stop on its own time; until then its table says Running, and the window may not have heard
    # of the wait yet either. Ask again until bash lists the job stopped, then the window must not wait for it.
    poll 5 job_listed_stopped || fail_with_pane "$1: bash does not list the job stopped: $(cat "$work/jobs")"
    poll 3 not_waiting || fail_with_pane "$1: the window still waits: $(status_line)"
    local before
    before=$(total)
    poll 3 total_past "$before" || fail "the window does not tick: $(status_line)"
    before=$(wasted)
    sleep 2.2
    [[ $(wasted) == "$before" ]] || fail_with_pane "$1: counted while stopped: $before s, then $(wasted) s"
    echo "$1: stopped, not counted ($before s)"
}
# expect_counted_again WHAT LABEL: the window waits for LABEL again and counts it.
expect_counted_again() {
    poll 3 waiting_for "$2" || fail_with_pane "$1: not waiting again: $(status_line)"
    local before
    before=$(wasted)
    poll 4 wasted_at_least $((before + 2)) || fail_with_pane "$1: not counted again: $before s, then $(wasted) s"
    echo "$1: counted again"
}

# --- A background job that reads the terminal: the terminal stops it (SIGTTIN), quobble wait with it ---

type_line 'quobble wait cat &'
expect_stopped "a background read"
type_line 'fg'
expect_counted_again "the read after fg" "cat"
terminal send-keys -t jobs C-d
poll 3 not_waiting || fail_with_pane "cat did not end: $(status_line)"
type_line 'echo "cat ended: $?"'
poll 3 pane_shows 'cat ended: 0' || fail_with_pane "cat after fg did not end with 0"

# --- A background job that writes under "stty tostop" (SIGTTOU) ---

type_line 'stty tostop; quobble wait sh -c "echo written; sleep 30" &'
expect_stopped "a background write under tostop"
! pane_shows '^written' || fail_with_pane "the write went through under tostop"
type_line 'fg'
poll 3 pane_shows '^written' || fail_with_pane "the write did not go through after fg"
expect_counted_again "the write after fg" "sh"
terminal send-keys -t jobs C-c
poll 3 not_waiting || fail_with_pane "Ctrl+C did not end the job: $(status_line)"
type_line 'stty -tostop'

# --- kill -STOP %1 stops quobble wait and its command: the window alone can tell ---

type_line 'quobble wait sleep 300 &'
poll 3 waiting_for "sleep" || fail_with_pane "no wait for sleep 300: $(status_line)"
type_line 'kill -STOP %1'
expect_stopped "kill -STOP %1"
type_line 'kill -CONT %1'
expect_counted_again "kill -CONT %1" "sleep"
type_line 'kill %1'
poll 3 not_waiting || fail_with_pane "kill %1 did not end the wait: $(status_line)"

# --- A wait tied to a process that is stopped, opened as the README shows (busctl, else gdbus) ---

begin_tied=''
if command -v busctl >/dev/null; then
    begin_tied='busctl --user call org.example.Quobble /org/example/Quobble org.example.Quobble.Waiting1 BeginWait "sa{sv}" nightly 1 pid u $!'
elif command -v gdbus >/dev/null; then
    begin_tied='gdbus call --session --dest org.example.Quobble --object-path /org/example/Quobble --method org.example.Quobble.Waiting1.BeginWait nightly "{\"pid\": <uint32 $!>}"'
else
    echo "note: neither busctl (systemd) nor gdbus (libglib2.0-bin): no wait tied to a process is tried"
fi
if [[ -n $begin_tied ]]; then
    type_line "sleep 300 & $begin_tied"
    poll 3 waiting_for nightly || fail_with_pane "no wait tied to the process: $(status_line)"
    type_line 'kill -STOP %%'
    expect_stopped "a process-tied wait's process stopped"
    type_line 'kill -CONT %%'
    expect_counted_again "its process continued" "nightly"
    type_line 'kill %%'
    poll 3 not_waiting || fail_with_pane "the process-tied wait did not end with its process: $(status_line)"
fi

total=$(wasted)
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the window did not end cleanly"
quobble_pid=""
IFS=, read -r _ wasted_s total_s _ < <(sed -n 2p "$XDG_DATA_HOME/Quobble/history.csv")
((wasted_s >= total && wasted_s <= total_s)) || fail "history.csv holds: $(cat "$XDG_DATA_HOME/Quobble/history.csv")"
echo "history.csv: $wasted_s s wasted of $total_s s"

# --- Without a session bus: nothing starts one (libdbus would, with DISPLAY set, where dbus-launch is installed) ---

bus_less=$work/bus-less
mkdir -m 700 "$bus_less"
without_bus() { env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$bus_less" "$@"; }
# The bus daemons started for this script's X display.
buses_for_display() {
    local pid
    for pid in $(pgrep -x dbus-daemon || true); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
    done
    return 0
}
without_bus "$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
poll 15 xdotool search --name '^Quobble$' >/dev/null || fail "the window without a session bus did not show"
without_bus "$quobble" status >"$work/status.out" 2>"$work/status.err" && fail "quobble status without a bus succeeded"
grep -q '^quobble status: there is no session bus .*dbus-run-session' "$work/status.err" ||
    fail "quobble status without a bus says: $(cat "$work/status.err")"
started=$(buses_for_display)
[[ -z $started ]] || { kill $started; fail "a bus was started without one: $started"; }
[[ ! -s $work/quobble.log ]] || fail "the window without a bus said: $(cat "$work/quobble.log")"
command -v dbus-launch >/dev/null || echo "note: dbus-launch is missing (package dbus-x11): nothing could start a bus"
echo "without a session bus: the window runs alone, the commands say so, no bus is started"
echo PASS
