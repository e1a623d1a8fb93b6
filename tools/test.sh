#!/bin/bash
# Installs what is missing, builds the sanitizer test tree, runs every test,
# then runs the fuzzers for a bounded time on the seeds the tests wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TM_FUZZ_SEEDS="$PWD/build/fuzz-seeds"
mkdir -p "$TM_FUZZ_SEEDS"

status=0
ctest --test-dir build/test --output-on-failure -j"$(nproc)" --timeout 600 \
  | tee build/test/ctest.log || status=$?
if ((status == 0)); then
  tools/fuzz/run.sh || status=$?
fi
# Repeat ctest's summary last so it closes the output.
grep -E '^[0-9]+% tests passed|tests failed out of' build/test/ctest.log | tail -n 1 || true
exit "$status"
