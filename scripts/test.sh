#!/usr/bin/env bash
# Installs what is missing, builds Quobble with warnings as errors and runs every test headless.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages "${BUILD_PACKAGES[@]}" clang-format xvfb xauth xdotool x11-utils
install_optional_packages clang libclang-rt-dev desktop-file-utils appstream dpkg-dev

build_dir=${QUOBBLE_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build-test}

# A bounded fuzz run of the settings-file reader and writer where clang is installed (it skips itself otherwise);
# only its summary is shown, and a crash still fails the command through pipefail.
sh "$QUOBBLE_SOURCE_DIR/tests/fuzz/run_fuzz.sh" "${build_dir}-fuzz" 60 2>&1 | tail -n 15

configure_and_build "$build_dir" -DQUOBBLE_WERROR=ON -DBUILD_TESTING=ON
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600
