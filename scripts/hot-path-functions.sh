#!/usr/bin/env bash
# Lists the functions that every record add runs, as section names for
# cmake/hot-path.order. Needs valgrind and a benchmark build:
#   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILVO_BUILD_BENCH=ON -DQUILVO_BUILD_TESTS=OFF
#   cmake --build build-bench --target engine_bench
#   scripts/hot-path-functions.sh build-bench/bench/engine_bench > cmake/hot-path.order
# A function counts when its own instructions add up to at least one per add.
set -euo pipefail

bench=${1:?usage: hot-path-functions.sh ENGINE_BENCH}
adds=5000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/profile" \
  --toggle-collect='_ZN6brimlo11BoxBaseImpl3add*' --toggle-collect='_ZN6brimlo15ManualEventLoop5await*' \
  "$bench" --write-store "$adds" "$work/store" > /dev/null 2>&1

echo "# The record add's functions, laid out together (see cmake/HotPathLayout.cmake)."
callgrind_annotate --threshold=100 "$work/profile" 2>/dev/null |
  grep "$(basename "$bench")\]$" |
  sed -E 's/,//g; s/^ *([0-9]+) +\([ 0-9.%]+\) +[^:]*:([^ ]+) .*/\1 \2/' |
  awk -v adds="$adds" '$1 >= adds * 0.9 { print $2 }' |
  sed -E 's/\.(isra|constprop|part)\.[0-9]+$//; s/^/.text./; s/$/*/' |
  awk '!seen[$0]++'
