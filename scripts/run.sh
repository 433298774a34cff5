#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Installs what is missing, builds Quobble (Release) and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# xdg-utils opens the links and History's Open Folder.
install_packages "${BUILD_PACKAGES[@]}" xdg-utils
build_dir=${QUOBBLE_BUILD_DIR:-$QUOBBLE_SOURCE_DIR/build}
configure_and_build "$build_dir" -DBUILD_TESTING=OFF
exec "$build_dir/quobble"
