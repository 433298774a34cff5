#!/usr/bin/env bash
# SPDX-License-Identifier: Unlicense
# Fails when a C++ file differs from what clang-format makes of it with the committed .clang-format. The files are
# formatted with clang-format 14 (Debian 12's); other major versions lay some constructs out differently, so the
# check uses clang-format-14 where it is installed, and is skipped (exit 77) with a note where only another is.
set -euo pipefail
source_dir=$1
cd "$source_dir"
formatter=
for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && [[ $("$candidate" --version) =~ version\ 14\. ]]; then
        formatter=$candidate
        break
    fi
done
if [[ -z $formatter ]]; then
    echo "SKIP: the files are formatted with clang-format 14; found $(clang-format --version 2>/dev/null || echo none)"
    exit 77
fi
mapfile -t files < <(find app controls core dialogs platform resources tests bench -name '*.cpp' -o -name '*.h' | sort)
"$formatter" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says"
