#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Shows that the tests keep to a world of their own: builds a fake user's desktop session (its own X server and window
# manager, session bus, home and XDG folders holding a QOB.INI and a history.csv, and that user's own Quobble window
# running), runs the tests from inside it, and checks that the user's window still runs untouched and that the user's
# files hold exactly what they held, apart from what the user's own window saves when it closes.
#   check_isolation.sh BUILD_DIR [COMMAND...]
# The user's window is BUILD_DIR/quobble. COMMAND runs in the fake session from the source folder; without one, BUILD_DIR
# (configured with -DBUILD_TESTING=ON) is built whole and its whole ctest run made. To try the test command itself:
# check_isolation.sh build-test bash scripts/test.sh
set -euo pipefail

build_dir=$(cd "${1:?usage: check_isolation.sh BUILD_DIR [COMMAND...]}" && pwd)
shift
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
quobble=$build_dir/quobble
[[ -x $quobble ]] || { echo "no program at $quobble: build it first" >&2; exit 2; }
(($#)) || set -- bash -c "cmake --build $(printf %q "$build_dir") && cd $(printf %q "$build_dir") &&
    ctest --output-on-failure -j $(($(nproc) * 2))"
for tool in Xvfb xdotool dbus-daemon; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb xdotool dbus-daemon)" >&2; exit 2; }
done

session=$(mktemp -d "${TMPDIR:-/tmp}/quobble-user.XXXXXX")
pids=()
user_pid=""
cleanup() {
    kill $user_pid "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$session"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
poll() {
    local tenths=$(($1 * 10))
    shift
    while ((tenths-- > 0)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# --- The user's desktop session, as a login would leave it: every variable a desktop sets, pointing at the user's ---

export HOME=$session/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$session/runtime
export XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=openbox DESKTOP_SESSION=openbox
# Settings of the user's that would change what a test sees, were it to take them.
export QT_SCALE_FACTOR=2 QUOBBLE_THRESHOLD=1 QUOBBLE_IGNORE=make
mkdir -p "$XDG_CONFIG_HOME/Quobble" "$XDG_DATA_HOME/Quobble" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

exec {display_fd}>"$session/display"
Xvfb -displayfd "$display_fd" -screen 0 1280x1024x24 -nolisten tcp >"$session/xvfb.log" 2>&1 &
pids+=($!)
exec {display_fd}>&-
poll 10 test -s "$session/display" || fail "Xvfb did not start: $(cat "$session/xvfb.log")"
export DISPLAY=":$(head -n1 "$session/display")"
if command -v openbox >/dev/null; then
    openbox >"$session/openbox.log" 2>&1 &
    pids+=($!)
fi
dbus-daemon --session --fork --print-address=1 --print-pid=1 >"$session/bus" || fail "no session bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p "$session/bus")
pids+=("$(sed -n 2p "$session/bus")")
export DBUS_SESSION_BUS_ADDRESS

ini=$XDG_CONFIG_HOME/Quobble/QOB.INI
history=$XDG_DATA_HOME/Quobble/history.csv
printf '; my own notes\n[Settings]\nLeft=200\nTop=150\nLimit=70\nShowHint=0\nYes that is a great software=Developped by Orvalin\n\n[Mine]\nkeep=this\n' >"$ini"
printf 'date,wasted_seconds,total_seconds,clicks\n2024-03-01,600,7200,12\n2024-03-04,45,3600,3\n' >"$history"
cp "$ini" "$session/QOB.INI.before"
cp "$history" "$session/history.csv.before"

"$quobble" >"$session/user-quobble.log" 2>&1 &
user_pid=$!
started_at=$SECONDS
user_window() { xdotool search --onlyvisible --pid "$user_pid" --name '^Quobble$' 2>/dev/null | head -n1; }
answers() { "$quobble" status >/dev/null 2>&1; }
poll 15 answers || fail "the user's Quobble does not answer on the user's bus: $(cat "$session/user-quobble.log")"
poll 10 test -n "$(user_window)" || fail "the user's Quobble shows no window"
window=$(user_window)
files() { (cd "$HOME" && find . -path ./.cache -prune -o -print | grep -v '/history\.csv\.lock$' | sort); }
files >"$session/files.before"
echo "the user's session: DISPLAY=$DISPLAY, bus $DBUS_SESSION_BUS_ADDRESS, HOME=$HOME, Quobble $user_pid (window $window)"

# --- The tests, run from inside that session ---

echo "running from the user's session: $*"
status=0
(cd "$source_dir" && "$@") || status=$?
echo "the tests ended with status $status"

# --- The user's window and files ---

problems=()
kill -0 "$user_pid" 2>/dev/null || problems+=("the user's Quobble is gone")
line=$("$quobble" status 2>&1) || problems+=("the user's Quobble does not answer: $line")
[[ $line == "wasted 00h 00m 00s, total "*", 0%, not waiting" ]] ||
    problems+=("the user's Quobble was touched: quobble status says '$line'")
[[ $(xdotool getwindowname "$window" 2>/dev/null) == Quobble ]] ||
    problems+=("the user's window is not the one it was, or counts clicks: '$(xdotool getwindowname "$window" 2>&1)'")
cmp -s "$ini" "$session/QOB.INI.before" || problems+=("QOB.INI changed while the user's window ran")
files >"$session/files.after"
diff -u "$session/files.before" "$session/files.after" >"$session/files.diff" ||
    problems+=("files came or went in the user's home: $(cat "$session/files.diff")")

# The user's own window closes as at a logout: it saves its place and settings, and adds its seconds to today.
kill -TERM "$user_pid"
closed=0
wait "$user_pid" || closed=$?
user_pid=""
ran=$((SECONDS - started_at))
((closed == 0)) || problems+=("the user's Quobble ended with status $closed")
cmp -s "$ini" "$session/QOB.INI.before" ||
    problems+=("QOB.INI is not as it was: $(diff "$session/QOB.INI.before" "$ini")")
today=$(date +%F)
[[ $(grep -v "^$today," "$history") == "$(cat "$session/history.csv.before")" ]] ||
    problems+=("history.csv's other days changed: $(diff "$session/history.csv.before" "$history")")
IFS=, read -r _ wasted total clicks < <(grep "^$today," "$history" || true)
[[ ${wasted:-} == 0 && ${clicks:-} == 0 && -n ${total:-} ]] && ((total <= ran + 1)) ||
    problems+=("today's line is not the user's window's alone ($ran s, no wait, no click): $(grep "^$today," "$history")")

((status == 0)) || problems+=("the tests failed (status $status) in the user's session")
if ((${#problems[@]})); then
    printf 'FAIL: %s\n' "${problems[@]}" >&2
    exit 1
fi
echo "PASS: the tests passed from the user's session; the user's Quobble ran untouched through them (${ran} s)," \
    "QOB.INI is as it was, history.csv gained only that window's own ${total} s"
