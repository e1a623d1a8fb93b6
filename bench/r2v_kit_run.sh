#!/bin/bash
# The conversion's quality kit in one command: builds the kit in the
# release tree, then measures every page of both sets (clean, ragged,
# blurred and turned 0.3°, at 300 and 400 dpi, a row per resolution, with
# the check without truth and the results over blank paper listed), and
# the odd pages against their stated answers.
#
# Usage: bench/r2v_kit_run.sh [OUT_DIR] [extra options of bench_r2v_kit]
#   OUT_DIR   where quality.md, off-ink.txt and odd.md go (default
#             /tmp/r2v_kit_run); JOBS (default 3) scans run side by side
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-/tmp/r2v_kit_run}
shift || true
jobs=${JOBS:-3}
if [[ ! -f $here/build/release/build.ninja ]]; then
  cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTM_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$here/build/release" --target bench_r2v_kit -j "${BUILD_JOBS:-6}" >/dev/null
kit=$here/build/release/bench/bench_r2v_kit
mkdir -p "$out"
"$kit" --set all --degrade clean,ragged,blur,turned --dpi both --by-dpi --jobs "$jobs" \
  --off-ink "$@" >"$out/quality.raw" 2>"$out/progress.txt"
grep '^off-ink ' "$out/quality.raw" >"$out/off-ink.txt" || true
grep -v '^off-ink ' "$out/quality.raw" >"$out/quality.md"
rm -f "$out/quality.raw"
"$kit" --set odd --dpi both >"$out/odd.md" 2>>"$out/progress.txt"
echo "tables in $out/quality.md and $out/odd.md, results over blank paper in $out/off-ink.txt"
