#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# The shell hooks in real interactive bash, zsh and fish under tmux, each with "eval "$(quobble shell-init SHELL)""
# (fish: "| source") in its start-up file, against the real window on a private X server and session bus: a long
# command line is counted, a short one starts no process, an ignored one (the default list, and QUOBBLE_IGNORE set in
# the shell) is not counted, the shell's status is kept and the hooks show nothing in the terminal.
# usage: e2e_shells.sh PATH/TO/quobble   (exits 77, "skipped", when a tool or every shell is missing)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/e2e_session.sh"
quobble=${1:?usage: e2e_shells.sh PATH/TO/quobble}
require_tools "xvfb dbus tmux" Xvfb dbus-run-session tmux
run_isolated "$@"

source "$here/e2e_common.sh"
shells=(bash zsh fish)
require_tools "bash zsh fish" "${shells[@]}"

start_xvfb
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/fish"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QUOBBLE_IGNORE QUOBBLE_THRESHOLD ENV BASH_ENV

"$quobble" >"$work/quobble.log" 2>&1 &
quobble_pid=$!
status_line() { "$quobble" status 2>/dev/null; }
poll 15 status_line >/dev/null || fail "no window answers quobble status"
wasted() { status_line | sed -n 's/^wasted \([^,]*\),.*/\1/p' | awk -F'[hms ]+' '{ print $1 * 3600 + $2 * 60 + $3 }'; }
wasted_is() { [[ $(wasted) == "$1" ]]; }

# The hooks name the program they were printed by; each shell's start-up file points them at this stand-in instead,
# which notes every start (its arguments, the line it was given, QUOBBLE_IGNORE) and runs the real program.
starts=$work/starts.log
: >"$starts"
{
    echo '#!/bin/sh'
    echo 'line=$(cat)'
    printf 'printf "%%s|%%s|%%s\\n" "$*" "$line" "${QUOBBLE_IGNORE-unset}" >>%q\n' "$starts"
    printf 'printf "%%s\\n" "$line" | exec %q "$@"\n' "$quobble"
} >"$work/noting-quobble"
chmod +x "$work/noting-quobble"
started() { wc -l <"$starts"; }
started_is() { [[ $(started) == "$1" ]]; }

cat >"$HOME/.bashrc" <<EOF
PS1='bash\$ '
QUOBBLE_THRESHOLD=2
eval "\$($(printf %q "$quobble") shell-init bash)"
__quobble_program=$(printf %q "$work/noting-quobble")
EOF
cat >"$HOME/.zshrc" <<EOF
PS1='zsh\$ '
QUOBBLE_THRESHOLD=2
eval "\$($(printf %q "$quobble") shell-init zsh)"
__quobble_program=$(printf %q "$work/noting-quobble")
EOF
cat >"$XDG_CONFIG_HOME/fish/config.fish" <<EOF
set -g fish_greeting ''
function fish_prompt; echo -n 'fish\$ '; end
set -g QUOBBLE_THRESHOLD 2
$(printf %q "$quobble") shell-init fish | source
set -g __quobble_program $(printf %q "$work/noting-quobble")
EOF

tmux_socket=$work/tmux.socket
terminal() { tmux -S "$tmux_socket" "$@"; }
trap 'terminal kill-server 2>/dev/null || true; cleanup' EXIT
show_on_failure+=("$work/pane" "$starts")
pane() { terminal capture-pane -p -t "$shell"; }
pane_has_line() { pane | grep -qx -- "$1"; }
fail_with_pane() {
    pane 2>/dev/null | sed '/^$/d' >"$work/pane" || true
    fail "$@"
}
type_line() { terminal send-keys -t "$shell" -l "$1" && terminal send-keys -t "$shell" Enter; }
# ran LINE: types the line and waits for the shell to be back at its prompt, past its hooks.
marker=0
ran() {
    type_line "$1"
    marker=$((marker + 1))
    type_line "echo mark$marker"
    poll 15 pane_has_line "mark$marker" || fail_with_pane "$shell did not run: $1"
}
status_of() { [[ $shell == fish ]] && echo '$status' || echo '$?'; }
# expect_start ARGUMENTS LINE IGNORE: the last start of the program was given these.
expect_start() {
    poll 3 started_is "$1" || fail_with_pane "$shell started the program $(started) times, not $1"
    IFS='|' read -r arguments line ignore < <(tail -n1 "$starts")
    [[ $arguments =~ ^wait\ --record=([0-9]+)\ --label=-$ ]] || fail "$shell ran: quobble $arguments"
    local ms=${BASH_REMATCH[1]}
    # No more than the time since the test typed the line: a loaded machine may delay the hook, never lengthen it.
    local bound=$(($(date +%s%3N) - typed_at))
    ((ms >= $2 && ms <= bound)) || fail "$shell reported $ms ms for a line of $2 ms typed $bound ms ago"
    [[ $line == "$3" ]] || fail "$shell reported the line '$line', not '$3'"
    [[ $ignore == "$4" ]] || fail "$shell passed QUOBBLE_IGNORE '$ignore', not '$4'"
}
# unchanged_for_a_tick SECONDS WHAT
unchanged_for_a_tick() {
    sleep 1.2
    wasted_is "$1" || fail "$2 was counted: wasted went from $1 s to $(wasted) s"
}

for shell in "${shells[@]}"; do
    fail_context=$shell
    terminal new-session -d -s "$shell" -x 160 -y 40 "$shell -i"
    pids+=("$(terminal display-message -p -t "$shell" '#{pane_pid}')")
    prompt() { pane | grep -q "^$shell\\\$"; }
    poll 10 prompt || fail_with_pane "$shell shows no prompt"
    count=$(started)
    base=$(wasted)

    # Under the threshold: no process, and the status is the line's.
    type_line "sh -c 'sleep 1; exit 3'"
    type_line "echo status=$(status_of)"
    poll 5 pane_has_line 'status=3' || fail_with_pane "the status of a short line is lost"
    sleep 0.5
    started_is "$count" || fail "a line under the threshold started the program: $(tail -n1 "$starts")"

    # Past it: reported in the background, counted, and the status is still the line's.
    typed_at=$(date +%s%3N)
    type_line "sh -c 'sleep 3; exit 4'"
    type_line "echo status=$(status_of)"
    poll 8 pane_has_line 'status=4' || fail_with_pane "the status of a long line is lost"
    count=$((count + 1))
    expect_start "$count" 3000 "sh -c 'sleep 3; exit 4'" unset
    poll 3 wasted_is $((base + 3)) || fail "a 3 s line added $(($(wasted) - base)) s, not 3 s"
    unchanged_for_a_tick $((base + 3)) "more than the 3 s line"
    base=$((base + 3))

    # An ignored command: the default list (bash only: the rule is the program's, the same for every shell).
    if [[ $shell == bash ]]; then
        typed_at=$(date +%s%3N)
        type_line 'tail -f /dev/null'
        sleep 2.5
        terminal send-keys -t "$shell" C-c
        ran ':'
        count=$((count + 1))
        expect_start "$count" 2500 'tail -f /dev/null' unset
        unchanged_for_a_tick "$base" "tail -f"
    fi

    # QUOBBLE_IGNORE set in the shell but not exported reaches the program.
    if [[ $shell == fish ]]; then
        ran 'set QUOBBLE_IGNORE less sleep'
    else
        ran 'QUOBBLE_IGNORE="less sleep"'
    fi
    typed_at=$(date +%s%3N)
    ran 'sleep 3'
    count=$((count + 1))
    expect_start "$count" 3000 'sleep 3' 'less sleep'
    unchanged_for_a_tick "$base" "sleep 3 with QUOBBLE_IGNORE=sleep"

    # The hooks' background start is not the user's job: no job number, no "Done".
    ! pane | grep -E '^\[[0-9]+\]|Done|[Jj]ob [0-9]|has ended|quobble' || fail_with_pane "the hooks show in the terminal"
    echo "$shell: a 3 s line counted, a 1 s line started nothing, ignored lines not counted, status kept"
    terminal kill-session -t "$shell"
done

fail_context=""
kill -TERM "$quobble_pid"
wait "$quobble_pid" || fail "the window did not end cleanly"
quobble_pid=""
IFS=, read -r _ wasted_s total_s _ < <(sed -n 2p "$XDG_DATA_HOME/Quobble/history.csv")
((wasted_s >= base && wasted_s <= total_s)) || fail "history.csv holds: $(cat "$XDG_DATA_HOME/Quobble/history.csv")"
echo "history.csv: $wasted_s s wasted of $total_s s"
echo PASS
