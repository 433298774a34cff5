#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Installs what is missing, builds Quobble with warnings as errors and runs every test headless.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Every test runs on a private session bus of its own (dbus-run-session): without one it would fail, not skip.
# The shells, tmux, dbus-launch, dunst and Prometheus too: the tests of the waits, the shell hooks, the notification
# and the metrics fail without them.
install_packages "${BUILD_PACKAGES[@]}" clang-format xvfb xauth xdotool x11-utils x11-apps x11-xserver-utils openbox icewm \
    dbus-daemon dbus-bin tmux zsh fish dbus-x11 dunst prometheus prometheus-node-exporter curl
install_optional_packages clang libclang-rt-dev desktop-file-utils appstream dpkg-dev librsvg2-bin weston xwayland \
    at-spi2-core python3-pyatspi qt6-wayland

build_dir=${QUOBBLE_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build-test}
asan_build_dir=${QUOBBLE_ASAN_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build-test-asan}
jobs=$(nproc)
say() { echo "--- ${SECONDS} s: $*"; }
run_ctest() { (cd "$1" && shift && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 "$@"); }

# 1. The program as it ships (Release, warnings as errors), and the checks of it: the end-to-end runs bare, under two
#    window managers, under Wayland and through a screen reader's eyes, the package, the installed files, the icons
#    and the formatting. They mostly wait for the program's seconds to pass, so they run while step 2 compiles; their
#    report follows at the end.
say "building the program"
configure "$build_dir" -DQUOBBLE_WERROR=ON -DBUILD_TESTING=ON
build "$build_dir" quobble
say "checking the program as it ships, in the background"
system_log=$build_dir/system-checks.log
# Twice the jobs: they mostly wait.
run_ctest "$build_dir" -L system -j "$((2 * jobs))" >"$system_log" 2>&1 &
system_checks=$!

# 2. Every test program, with the program's own code built with AddressSanitizer and UndefinedBehaviorSanitizer
#    (warnings as errors here too), and the end-to-end runs that use the most of it: any report fails the run. Leaks
#    that system libraries keep until exit are listed in tests/lsan.supp; the program's own never are. Built with
#    clang where it is installed, which also builds the fuzzers of the settings and history texts and compiles faster.
sanitize=(-DQUOBBLE_WERROR=ON -DBUILD_TESTING=ON -DQUOBBLE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1")
command -v clang++ >/dev/null && sanitize+=(-DCMAKE_CXX_COMPILER=clang++ -DQUOBBLE_FUZZ=ON)
say "building the tests and the sanitizer build"
configure "$asan_build_dir" "${sanitize[@]}"
build "$asan_build_dir"

# 3. Bounded fuzz runs of the settings-file text and of the history text, in memory at some ten thousand inputs a
#    second, so 10 s each are enough; only their summaries are shown, and a crash fails the command.
fuzz_log=$asan_build_dir/fuzz.log
if [[ -x $asan_build_dir/tests/fuzz/fuzz_initext ]]; then
    ASAN_OPTIONS= sh "$QUOBBLE_SOURCE_DIR/tests/fuzz/run_fuzz.sh" "$asan_build_dir" 10 >"$fuzz_log" 2>&1 &
    fuzz=$!
else
    echo "No fuzz run: clang is not installed."
fi

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$QUOBBLE_SOURCE_DIR/tests/lsan.supp
status=0
say "running the tests"
# Twice the jobs: the end-to-end runs among them mostly wait.
run_ctest "$asan_build_dir" -L 'unit|program' -j "$((2 * jobs))" || status=1

if [[ -n ${fuzz:-} ]]; then
    wait "$fuzz" || status=1
    tail -n 30 "$fuzz_log"
fi
wait "$system_checks" || status=1
say "the checks of the program as it ships:"
cat "$system_log"
say "done"
exit "$status"
