#!/bin/bash
# Builds the fuzz targets in the sanitizer test tree and runs each for a
# bounded time on the seed corpus the tests wrote and the seeds kept in
# tools/fuzz/seeds. A crash, a hang (-timeout) or an allocation over the
# limits fails the run. Corpora, logs and crash inputs go to build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/../.."
seeds="${TM_FUZZ_SEEDS:-$PWD/build/fuzz-seeds}"

tree=build/test
if [[ ! -f $tree/tools/fuzz/fuzzers.txt ]]; then
  tools/setup.sh test
fi
cmake --build "$tree" --target fuzz_all
mapfile -t fuzzers < "$tree/tools/fuzz/fuzzers.txt"
if ((${#fuzzers[@]} == 0)); then
  echo "fuzz: no targets"
  exit 0
fi

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One target per core at a time: each keeps its whole budget, and the run
# takes about the sum of the budgets over the cores.
fuzz_one() {
  local name=$1 budget=$2 maxlen=$3
  # TM_FUZZ_SECONDS overrides every target's own budget.
  local seconds="${TM_FUZZ_SECONDS:-$budget}"
  local corpus="$PWD/build/fuzz/corpus/$name"
  local log="$PWD/build/fuzz/$name.log"
  mkdir -p "$corpus"
  for dir in "$seeds/$name" "tools/fuzz/seeds/$name"; do
    if [[ -d "$dir" ]]; then
      cp -n "$dir"/* "$corpus"/ 2>/dev/null || true
    fi
  done
  echo "fuzz: $name for ${seconds}s on $(find "$corpus" -type f | wc -l) seeds"
  if ! "$tree/tools/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
      ${maxlen:+-max_len="$maxlen"} -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
      -artifact_prefix="$PWD/build/fuzz/crash-$name-" "$corpus" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name FAILED; the input is in build/fuzz/crash-$name-*"
    return 1
  fi
  echo "fuzz: $name $(grep -E '^stat::number_of_executed_units' "$log" || true)"
}
cores=$(nproc)
running=0
status=0
for entry in "${fuzzers[@]}"; do
  IFS=: read -r name budget maxlen <<<"$entry"
  if ((running >= cores)); then
    wait -n || status=1
    running=$((running - 1))
    ((status == 0)) || break
  fi
  fuzz_one "$name" "$budget" "$maxlen" &
  running=$((running + 1))
done
# The targets still running finish their budgets.
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
if ((status != 0)); then
  exit 1
fi
echo "fuzz: all targets ran clean"
