#!/bin/sh
# SPDX-License-Identifier: Unlicense
# Runs the fuzzers of the settings text and of the history text for a bounded time each, building them with clang
# first where BUILD_DIR does not hold them yet (the test command's sanitizer build, made with clang, already does).
# usage: run_fuzz.sh BUILD_DIR SECONDS
set -eu
build=${1:?usage: run_fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: run_fuzz.sh BUILD_DIR SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)

if [ ! -x "$build/tests/fuzz/fuzz_initext" ] || [ ! -x "$build/tests/fuzz/fuzz_history" ]; then
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "run_fuzz.sh: clang++ not found, no fuzz run" >&2
        exit 0
    fi
    cmake -S "$source" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUOBBLE_FUZZ=ON
    cmake --build "$build" --target fuzz_initext fuzz_history -j2
fi

# Every input allocates a few dozen small blocks: without their allocation stacks and with a smaller quarantine (freed
# memory still waits 16 MB of later frees before reuse) the address sanitizer runs twice the inputs a second. Replay a
# crash file with the defaults (fuzz_initext FILE) for the full report.
ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:quarantine_size_mb=16}
export ASAN_OPTIONS
# New inputs go to corpora inside the build folder; the committed seeds are only read.
mkdir -p "$build/fuzz-corpus" "$build/fuzz-history-corpus"
echo "--- the settings text"
"$build/tests/fuzz/fuzz_initext" -max_total_time="$seconds" -timeout=10 -dict="$here/initext.dict" \
    -artifact_prefix="$build/" "$build/fuzz-corpus" "$here/corpus"
echo "--- the history text"
"$build/tests/fuzz/fuzz_history" -max_total_time="$seconds" -timeout=10 -dict="$here/history.dict" \
    -artifact_prefix="$build/history-" "$build/fuzz-history-corpus" "$here/history-corpus"
