#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) in build-fuzz/ and runs
# each one, two at a time, starting from the seed corpora. Prints the
# executions of every target; fails when a target finds a crash (the input is
# kept in build-fuzz/fuzz/artifacts/).
#
#   bash scripts/fuzz.sh                   45 seconds per target
#   bash scripts/fuzz.sh 600               600 seconds per target
#   bash scripts/fuzz.sh 600 frames dump   only those targets
#   FUZZ_RUNS=10000000 bash scripts/fuzz.sh 0 value   a number of executions
#   FUZZ_TIMEOUT=120 ...                   seconds one input may take (default 10);
#                                          raise it for a run at low priority on
#                                          a busy machine, where a starved run
#                                          would be reported as a slow input
#
# New inputs that reach new code collect in build-fuzz/fuzz/corpus/<target>,
# so a later run starts where the last one stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-45}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(frames value records dump sale_direct)
runs=${FUZZ_RUNS:--1}
timeout=${FUZZ_TIMEOUT:-10}

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -O1 with line tables only: quick to build, and assertions stay on.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only" \
  -DCMAKE_CXX_COMPILER=clang++ -DQUILVO_BUILD_FUZZ=ON -DQUILVO_BUILD_APP=OFF -DQUILVO_BUILD_TESTS=OFF \
  "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_corpora "${targets[@]/#/fuzz_}"

dir=build-fuzz/fuzz
mkdir -p "$dir/artifacts" "$dir/logs"

run_target() {
  local target=$1
  mkdir -p "$dir/corpus/$target"
  "$dir/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -timeout="$timeout" -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$dir/corpus/$target" "$dir/seeds/$target" \
    >"$dir/logs/$target.log" 2>&1
}

report() {
  # Separate statements: the words of one `local` are expanded before any is set.
  local target=$1 status=$2
  local log="$dir/logs/$target.log"
  local executions time
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$target: ${executions:-?} executions in ${time:-?} s, no crash"
  else
    echo "fuzz_$target: FAILED after ${executions:-?} executions (log $log):"
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written" "$log" | head -20 || tail -30 "$log"
  fi
}

failed=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pair=("${targets[@]:i:2}")
  pids=()
  for target in "${pair[@]}"; do
    run_target "$target" &
    pids+=($!)
  done
  for j in "${!pair[@]}"; do
    status=0
    wait "${pids[$j]}" || status=$?
    report "${pair[$j]}" "$status"
    ((status == 0)) || failed=1
  done
done
exit "$failed"
