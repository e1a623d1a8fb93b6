#!/bin/bash
# Installs, builds the sanitizer test tree and runs every test, then the
# fuzzers for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 600
if [[ -x tools/fuzz/run.sh ]]; then
  tools/fuzz/run.sh
fi
