#!/usr/bin/env bash
# Installs what is missing, builds Quobble with warnings as errors and runs every test headless.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" clang-format xvfb xauth xdotool x11-utils x11-apps openbox icewm
install_optional_packages clang libclang-rt-dev desktop-file-utils appstream dpkg-dev librsvg2-bin weston xwayland \
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi \
    qt6-wayland

build_dir=${QUOBBLE_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build-test}

# A bounded fuzz run of the settings-file text where clang is installed (it skips itself otherwise). It runs in memory,
# at some ten thousand inputs a second, so 10 s are enough. Only its summary is shown, and a crash still fails the
# command through pipefail.
sh "$QUOBBLE_SOURCE_DIR/tests/fuzz/run_fuzz.sh" "${build_dir}-fuzz" 10 2>&1 | tail -n 15

configure_and_build "$build_dir" -DQUOBBLE_WERROR=ON -DBUILD_TESTING=ON
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer: any report fails the run.
# Leaks that system libraries keep until exit are listed in tests/lsan.supp; the program's own never are.
asan_build_dir=${QUOBBLE_ASAN_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build-test-asan}
configure_and_build "$asan_build_dir" -DQUOBBLE_WERROR=ON -DBUILD_TESTING=ON -DQUOBBLE_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$QUOBBLE_SOURCE_DIR/tests/lsan.supp
cd "$asan_build_dir"
# Formatting and packaging run no program code: once, above, is enough.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 --exclude-regex '^(format|debian_package|desktop_install)$'

