#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Installs the build under an unusual prefix in a scratch DESTDIR and checks what the desktop will find there: the
# file list, the names that tie entry, metainfo and icons together, the icon sizes, and the validators' verdicts.
set -euo pipefail
build_dir=$1
# shellcheck source=install_layout.sh
source "$(dirname "${BASH_SOURCE[0]}")/install_layout.sh"
LIBDIR=$(install_libdir "$build_dir")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quobble-install.XXXXXX")
keep_install_manifest "$build_dir" "$scratch"

prefix=/opt/quobble-check
DESTDIR=$scratch/root cmake --install "$build_dir" --prefix "$prefix" >/dev/null
check_install_tree "$scratch/root$prefix"
echo "cmake --install under $prefix: $(expected_files | wc -l) files in place"

status=0
validate_desktop_files "$scratch/root$prefix" || status=$?
exit "$status"
