#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Builds the Debian package from the build folder into a scratch folder, unpacks it, and checks its control fields
# and that it holds the program, its desktop entry, metainfo and icons under /usr.
set -euo pipefail
build_dir=$1
version=$2
# shellcheck source=install_layout.sh
source "$(dirname "${BASH_SOURCE[0]}")/install_layout.sh"
LIBDIR=$(install_libdir "$build_dir")

missing=()
for tool in dpkg-deb dpkg-shlibdeps; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
    echo "SKIP: building the package needs ${missing[*]}; install dpkg-dev (scripts/test.sh does) to run this"
    exit 77
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quobble-deb.XXXXXX")
keep_install_manifest "$build_dir" "$scratch"

(cd "$build_dir" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
shopt -s nullglob
packages=("$scratch"/out/quobble_*.deb)
((${#packages[@]} == 1)) || fail "expected one quobble_*.deb, found ${#packages[@]}"
deb=${packages[0]}
echo "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == quobble ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', the project's is $version"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(basename "$deb") == "quobble_$(field Version)_$(field Architecture).deb" ]] ||
    fail "the file name $(basename "$deb") does not follow package_version_arch.deb"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
grep -q '^ Description: .\+' <<<"$(dpkg-deb -I "$deb")" || fail "no Description"

# The Qt widget libraries come from dpkg-shlibdeps; the platform plugins and the fonts are named by hand.
depends=$(field Depends)
echo "Depends: $depends"
IFS=',' read -r -a entries <<<"$depends"
declare -A needed=([libqt6widgets6]=0 [libqt6gui6]=0 [libqt6core6]=0 [qt6-qpa-plugins]=0 [fonts-liberation]=0)
for entry in "${entries[@]}"; do
    name=$(sed 's/^ *//; s/[ (].*//' <<<"$entry")
    [[ -v needed[$name] ]] && needed[$name]=1
done
for name in "${!needed[@]}"; do
    ((needed[$name])) || fail "Depends lacks $name"
done

[[ $(field Recommends) == *qt6-wayland* && $(field Recommends) == *xdg-utils* ]] ||
    fail "Recommends is '$(field Recommends)', not qt6-wayland and xdg-utils"

dpkg-deb -x "$deb" "$scratch/unpacked"
[[ -z $(cd "$scratch/unpacked" && find . -mindepth 1 -maxdepth 1 ! -name usr) ]] || fail "the package installs outside /usr"
check_install_tree "$scratch/unpacked/usr"
echo "the package holds $(expected_files | wc -l) files under /usr"
