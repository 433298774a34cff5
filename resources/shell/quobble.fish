# SPDX-License-Identifier: Unlicense
# Quobble's hooks for fish, from "quobble shell-init fish": a command line that ran for at least QUOBBLE_THRESHOLD
# seconds (default 10) is reported to the Quobble window as a wait that has just ended, unless its command is one of
# QUOBBLE_IGNORE. Interactive shells only; sourced twice, it hooks once.
if status is-interactive; and not set -q __quobble_program
    set -g __quobble_program @QUOBBLE@

    function __quobble_postexec --on-event fish_postexec
        set -l threshold 10
        string match -qr '^[0-9]+$' -- "$QUOBBLE_THRESHOLD"; and set threshold $QUOBBLE_THRESHOLD
        # CMD_DURATION is fish's own measure, in milliseconds: nothing starts under the threshold.
        test "$CMD_DURATION" -ge (math "$threshold * 1000"); or return
        # In the background with its output discarded, so the prompt never waits for it. The line goes through a
        # pipe rather than the arguments, which every user of the machine can read.
        # Set in the shell and not exported, QUOBBLE_IGNORE still reaches the program (a local in a block would not
        # outlive the block).
        set -q QUOBBLE_IGNORE; and set -lx QUOBBLE_IGNORE $QUOBBLE_IGNORE
        printf '%s\n' $argv[1] | $__quobble_program wait --record=$CMD_DURATION --label=- >/dev/null 2>&1 &
        disown $last_pid 2>/dev/null
    end
end
