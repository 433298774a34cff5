#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Fails when a file of one layer includes a header of a layer above it. The build already refuses such an include
# in a layer's own units; this also catches one in a header that only the layers above ever compile.
# usage: check_layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
# Each layer, and the layers it may include (itself first).
declare -A allowed=(
    [platform]="platform"
    [core]="core platform"
    [controls]="controls core platform"
    [dialogs]="dialogs controls core platform"
    [app]="app dialogs controls core platform"
)
status=0
for layer in "${!allowed[@]}"; do
    while IFS=: read -r file line include; do
        target=${include#*\"}
        target=${target%%/*}
        [[ " ${allowed[$layer]} " == *" $target "* ]] && continue
        echo "$file:$line: the $layer layer includes $target/, which is above it"
        status=1
    done < <(grep -rnoE '#include "(platform|core|controls|dialogs|app)/[^"]+"' "$layer" || true)
done
((status == 0)) && echo "every include goes to the same layer or one below it"
exit "$status"
