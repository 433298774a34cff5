#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Fails when the committed themed icons are not what resources/quobble.svg renders to: the SVG was changed without
# running scripts/render-icons.sh. Exits 77 (skipped) without rsvg-convert.
set -euo pipefail
source_dir=$1
command -v rsvg-convert >/dev/null || { echo "SKIP: rsvg-convert is missing (apt-get install librsvg2-bin)"; exit 77; }
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
bash "$source_dir/scripts/render-icons.sh" "$fresh"
diff -r "$fresh" "$source_dir/resources/hicolor" || {
    echo "The icons differ from what quobble.svg renders to: run scripts/render-icons.sh and commit the PNGs." >&2
    exit 1
}
echo "$(find "$fresh" -name '*.png' | wc -l) icons match quobble.svg"
