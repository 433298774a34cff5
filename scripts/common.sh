# SPDX-License-Identifier: Unlicense
# Shared by run.sh and test.sh: install what is missing, then configure and build.
# shellcheck shell=bash
set -euo pipefail

QUOBBLE_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian/Ubuntu packages that are not there yet; the optional ones may be missing on some releases.
install_packages() {
    local -a required=("$@") missing=()
    local package
    for package in "${required[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo=""
    if [[ $(id -u) -ne 0 ]]; then
        sudo=sudo
        # Debian installed with a root password has no sudo: say what to run as root instead of failing on it.
        if ! command -v sudo >/dev/null; then
            echo "Missing packages, and no sudo to install them with: run su -c 'apt-get update && apt-get install -y" \
                "${missing[*]}' (the root password), or this script as root, then this script again." >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_optional_packages() {
    local package
    for package in "$@"; do
        install_packages "$package" || echo "Note: $package is not available here; the checks that need it are skipped."
    done
}

BUILD_PACKAGES=(cmake ninja-build g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libxcb1-dev
    libxcb-xkb-dev fonts-liberation)

# configure BUILD_DIR [extra cmake arguments...]: a Release build unless the arguments say otherwise. A new build
# folder is made for Ninja, which keeps both cores busy where make leaves one idle between targets; a folder made
# before keeps the generator it was made with.
configure() {
    local build_dir=$1
    shift
    local -a generator=()
    [[ -f $build_dir/CMakeCache.txt ]] || generator=(-G Ninja)
    cmake -S "$QUOBBLE_SOURCE_DIR" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# build BUILD_DIR [TARGET]: everything, or one target and what it needs.
build() {
    cmake --build "$1" --parallel "$(nproc)" ${2:+--target "$2"}
}

# configure_and_build BUILD_DIR [extra cmake arguments...]
configure_and_build() {
    configure "$@"
    build "$1"
}
