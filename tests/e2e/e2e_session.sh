# SPDX-License-Identifier: Unlicense
# shellcheck shell=bash
# Sourced first by the end-to-end scripts that talk to the window over the session bus: the tools they need, and a
# session bus of their own, as a desktop session has one (never the desktop's).

# require_tools PACKAGES TOOL...: exits 77, "skipped", naming what to install, when a tool is missing.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (apt-get install $packages)"; exit 77; }
    done
}

# on_own_session_bus ARGS...: runs the sourcing script again, with the same arguments, on a session bus of its own,
# unless it runs on one already; the bus daemon's own chatter is left out of the output.
on_own_session_bus() {
    [[ -n ${QUOBBLE_E2E_SESSION:-} ]] && return 0
    export QUOBBLE_E2E_SESSION=1
    exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v '^dbus-daemon\|SpiRegistry' >&2)
}
