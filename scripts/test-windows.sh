#!/usr/bin/env bash
# Cross-compiles the engine, the records, the `brimlo` tool and their tests
# for Windows with MinGW-w64 (preset mingw-cross, in build-mingw/) and runs
# the tests under Wine, in a private Wine prefix (build-mingw/wineprefix).
# Prints how long the build, Wine's first start and the tests took, and each
# test program's result.
set -euo pipefail
cd "$(dirname "$0")/.."

export WINEDEBUG=-all WINEPREFIX="$PWD/build-mingw/wineprefix"
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
seconds() { date +%s; }

start=$(seconds)
cmake --preset mingw-cross >/dev/null
cmake --build --preset mingw-cross -j 2
echo "Windows build: $(($(seconds) - start)) s"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  start=$(seconds)
  "$wine" wineboot --init
  "$(dirname "$wine")/wineserver" -w 2>/dev/null || wineserver -w
  echo "Wine prefix created (Wine's first start): $(($(seconds) - start)) s"
fi

start=$(seconds)
log=build-mingw/wine-tests.log
status=0
ctest --preset mingw-cross -j 2 -V >"$log" 2>&1 || status=$?
grep -E "^[0-9]+: \[  (PASSED|FAILED)  \]|tests passed|tests failed" "$log" || true
echo "Windows tests under Wine: $(($(seconds) - start)) s (log $log)"
if ((status != 0)); then
  grep -E "\[  FAILED  \]|Failure|error" "$log" | head -40
  exit "$status"
fi
scripts/windows/check-wine-totals.sh "$log" '^[0-9]+: \[  PASSED  \] ([0-9]+) tests?\.' tests
