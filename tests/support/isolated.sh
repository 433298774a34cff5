#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Runs a test in a world of its own, whatever the environment it is started from: a fresh home and XDG folders, a
# private session bus, and none of the variables that could lead it to the desktop it was started from.
#   isolated.sh [NAME=VALUE...] [--] COMMAND [ARGS...]
# Every variable named QT_*, XDG_* or QUOBBLE_* is removed, and so are the session bus's address, the X display and
# its credentials, the Wayland compositor and the session manager; HOME, XDG_CONFIG_HOME, XDG_DATA_HOME,
# XDG_CACHE_HOME, XDG_STATE_HOME and XDG_RUNTIME_DIR (mode 700) then name new empty folders, the NAME=VALUE
# assignments are made, and COMMAND runs under dbus-run-session with QUOBBLE_ISOLATED=1. A test that needs a display
# starts its own. The folders go when COMMAND ends; its exit status is this script's.
set -euo pipefail

if ! command -v dbus-run-session >/dev/null; then
    # Without a bus of its own a test would use the desktop's, and with it the user's own running Quobble.
    echo "isolated.sh: dbus-run-session is missing (apt-get install dbus-daemon dbus-bin); a test never runs on" \
        "the desktop's session bus" >&2
    exit 1
fi

assignments=()
while (($#)) && [[ $1 == [A-Za-z_]*=* ]]; do
    assignments+=("$1")
    shift
done
[[ ${1:-} == -- ]] && shift
(($#)) || { echo "usage: isolated.sh [NAME=VALUE...] [--] COMMAND [ARGS...]" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/quobble-test.XXXXXX")
cleanup() { rm -rf "$root"; }
trap cleanup EXIT
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/state"
mkdir -m 700 "$root/runtime"

while IFS= read -r name; do
    case $name in
        QT_* | XDG_* | QUOBBLE_* | DBUS_SESSION_BUS_ADDRESS | DISPLAY | XAUTHORITY | WAYLAND_DISPLAY | WAYLAND_SOCKET | \
            SESSION_MANAGER | DESKTOP_SESSION)
            unset "$name" ;;
    esac
done < <(compgen -e)

export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data XDG_CACHE_HOME=$root/cache \
    XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/runtime QUOBBLE_ISOLATED=1
for assignment in ${assignments[@]+"${assignments[@]}"}; do
    export "${assignment?}"
done

# The bus daemon's own notes (services it starts) are not the test's output.
status=0
dbus-run-session -- "$@" 2> >(grep -v '^dbus-daemon\[[0-9]*\]: \|SpiRegistry' >&2) || status=$?
# The filter may still be writing: the test's last lines come before this script ends.
wait $! 2>/dev/null || true
exit "$status"
