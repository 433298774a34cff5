# SPDX-License-Identifier: Unlicense
# shellcheck shell=bash
# Sourced first by the end-to-end scripts: the tools they need, and a world of their own (a private session bus,
# fresh home and XDG folders, no variable of the desktop they were started from), never the desktop's.

# require_tools PACKAGES TOOL...: fails, naming what to install, when a tool is missing: the test command installs
# each, so a run without one has not tried what it is for.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (apt-get install $packages)"; exit 1; }
    done
}

# run_isolated ARGS...: runs the sourcing script again, with the same arguments, through tests/support/isolated.sh,
# unless it runs there already (as it does under ctest).
run_isolated() {
    [[ -n ${QUOBBLE_ISOLATED:-} ]] && return 0
    exec bash "$(dirname "${BASH_SOURCE[0]}")/../support/isolated.sh" -- bash "$0" "$@"
}
