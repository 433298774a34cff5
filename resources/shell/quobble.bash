# SPDX-License-Identifier: Unlicense
# Quobble's hooks for bash 4.4 or later, from "quobble shell-init bash": a command line that ran for at least
# QUOBBLE_THRESHOLD seconds (default 10) is reported to the Quobble window as a wait that has just ended, unless its
# command is one of QUOBBLE_IGNORE. Interactive shells only; evaluated twice, it hooks once.
if [[ $- == *i* && -z ${__quobble_program-} ]] && shopt -q promptvars &&
    ((BASH_VERSINFO[0] > 4 || (BASH_VERSINFO[0] == 4 && BASH_VERSINFO[1] >= 4))); then
    __quobble_program=@QUOBBLE@
    __quobble_started=
    # PS0 is expanded as a command line starts: this part stamps the time in microseconds (whole seconds before
    # bash 5) by arithmetic, so no process starts, and expands to nothing.
    if [[ -n ${EPOCHREALTIME-} ]]; then
        PS0+='${__quobble_started:0:(__quobble_started=${EPOCHREALTIME/[^0-9]/},0)}'
    else
        PS0+='${__quobble_started:0:(__quobble_started=SECONDS*1000000,0)}'
    fi

    __quobble_precmd() {
        local status=$?
        if [[ -n $__quobble_started ]]; then
            local now=$((SECONDS * 1000000)) threshold=10 elapsed
            [[ -n ${EPOCHREALTIME-} ]] && now=${EPOCHREALTIME/[^0-9]/}
            [[ ${QUOBBLE_THRESHOLD-} =~ ^[0-9]+$ ]] && threshold=$((10#$QUOBBLE_THRESHOLD))
            elapsed=$(((now - __quobble_started) / 1000))
            __quobble_started=
            ((elapsed >= threshold * 1000)) && __quobble_report "$elapsed"
        fi
        return "$status"
    }

    # Past the threshold only: in the background with its output discarded, so the prompt never waits for it. The
    # line goes through a pipe rather than the arguments, which every user of the machine can read.
    __quobble_report() {
        (
            {
                local line
                line=$(HISTTIMEFORMAT= builtin history 1)
                [[ $line =~ ^\ *[0-9]+[\ *]\ (.*)$ ]] && line=${BASH_REMATCH[1]}
                [[ -n ${QUOBBLE_IGNORE+set} ]] && export QUOBBLE_IGNORE
                printf '%s\n' "$line" | "$__quobble_program" wait --record="$1" --label=-
            } </dev/null >/dev/null 2>&1 &
        )
    }

    if [[ $(declare -p PROMPT_COMMAND 2>/dev/null) == "declare -a"* ]]; then
        PROMPT_COMMAND=(__quobble_precmd "${PROMPT_COMMAND[@]}")
    else
        PROMPT_COMMAND="__quobble_precmd${PROMPT_COMMAND:+;$PROMPT_COMMAND}"
    fi
fi
