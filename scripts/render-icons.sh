#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Renders the themed icons (resources/hicolor/<size>x<size>/apps/org.example.Quobble.png) from resources/quobble.svg,
# the one drawing they come from. Run it after changing the SVG and commit the PNGs with it; the build only copies
# them. Needs rsvg-convert (apt-get install librsvg2-bin).
# usage: render-icons.sh [OUTPUT_DIR]   (default: resources/hicolor in the source tree)
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$source_dir/resources/hicolor}
app_id=org.example.Quobble
command -v rsvg-convert >/dev/null || { echo "render-icons.sh: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 32 48 64 128 256; do
    mkdir -p "$out/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" --format png --output "$out/${size}x${size}/apps/$app_id.png" \
        "$source_dir/resources/quobble.svg"
done
