# SPDX-License-Identifier: Unlicense
# Quobble's hooks for zsh, from "quobble shell-init zsh": a command line that ran for at least QUOBBLE_THRESHOLD
# seconds (default 10) is reported to the Quobble window as a wait that has just ended, unless its command is one of
# QUOBBLE_IGNORE. Interactive shells only; evaluated twice, it hooks once.
if [[ -o interactive && -z ${__quobble_program-} ]] && zmodload zsh/datetime 2>/dev/null; then
    typeset -g __quobble_program=@QUOBBLE@ __quobble_started= __quobble_line=

    __quobble_preexec() {
        __quobble_started=$EPOCHREALTIME
        __quobble_line=$3
    }

    __quobble_precmd() {
        local -i quobble_status=$?
        emulate -L zsh
        if [[ -n $__quobble_started ]]; then
            local -i threshold=10 elapsed
            [[ ${QUOBBLE_THRESHOLD-} == <-> ]] && threshold=$((10#$QUOBBLE_THRESHOLD))
            elapsed=$(((EPOCHREALTIME - __quobble_started) * 1000))
            __quobble_started=
            # Past the threshold only: in the background with its output discarded, so the prompt never waits for
            # it. The line goes through a pipe rather than the arguments, which every user of the machine can read.
            if ((elapsed >= threshold * 1000)); then
                {
                    [[ -n ${QUOBBLE_IGNORE+set} ]] && export QUOBBLE_IGNORE
                    print -r -- "$__quobble_line" | "$__quobble_program" wait --record=$elapsed --label=-
                } </dev/null >/dev/null 2>&1 &!
            fi
        fi
        return quobble_status
    }

    autoload -Uz add-zsh-hook
    add-zsh-hook preexec __quobble_preexec
    add-zsh-hook precmd __quobble_precmd
fi
