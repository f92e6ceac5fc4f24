#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them. Not part of the tests.
#   bash scripts/bench.sh            engine, screens, start-up and CSV export benchmarks, default sizes
#   bash scripts/bench.sh 100000     engine benchmark for the given sizes only
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILVO_BUILD_BENCH=ON -DQUILVO_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
./build-bench/bench/engine_bench "$@"
if [ $# -eq 0 ] && [ -x build-bench/bench/sales_screen_bench ]; then
  QT_QPA_PLATFORM=offscreen ./build-bench/bench/sales_screen_bench
fi
# --- start-up as the shop meets it (fresh processes, a realistic ledger) ---
if [ $# -eq 0 ] && [ -x build-bench/bench/startup_bench ]; then
  echo "== start-up: load $(cut -d' ' -f1-3 /proc/loadavg) before"
  ./build-bench/bench/startup_bench 100000
  ./build-bench/bench/startup_bench
fi
# --- end of the start-up benchmark ------------------------------------------
if [ $# -eq 0 ] && [ -x build-bench/bench/backup_bench ]; then
  ./build-bench/bench/backup_bench
fi
if [ $# -eq 0 ] && [ -x build-bench/bench/csv_export_bench ]; then
  ./build-bench/bench/csv_export_bench
fi
if [ $# -eq 0 ] && [ -x build-bench/bench/reports_bench ]; then
  QT_QPA_PLATFORM=offscreen ./build-bench/bench/reports_bench
fi
