#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it with the committed .clang-format.
set -euo pipefail
source_dir=$1
cd "$source_dir"
mapfile -t files < <(find app controls dialogs platform resources tests bench -name '*.cpp' -o -name '*.h' | sort)
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
