#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the settings-text fuzzer for a bounded time, building it with clang first where BUILD_DIR does not hold it yet
# (the test command's sanitizer build, made with clang, already does).
# usage: run_fuzz.sh BUILD_DIR SECONDS
set -eu
build=${1:?usage: run_fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run_fuzz.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)

if [ ! -x "$build/tests/fuzz/fuzz_initext" ]; then
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "run_fuzz.sh: clang++ not found, no fuzz run" >&2
        exit 0
    fi
    cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOBBLE_FUZZ=ON
    cmake --build "$build" --target fuzz_initext -j2
fi

# Every input allocates a few dozen small blocks: without their allocation stacks and with a smaller quarantine (freed
# memory still waits 16 MB of later frees before reuse) the address sanitizer runs twice the inputs a second. Replay a
# crash file with the defaults (fuzz_initext FILE) for the full report.
ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:quarantine_size_mb=16}
export ASAN_OPTIONS
# New inputs go to a corpus inside the build folder; the committed seeds are only read.
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$build/tests/fuzz/fuzz_initext" -max_total_time="$seconds" -timeout=10 -dict="$here/initext.dict" \
    -artifact_prefix="$build/" "$corpus" "$here/corpus"
