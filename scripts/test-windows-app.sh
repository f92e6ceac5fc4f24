#!/usr/bin/env bash
# Cross-compiles the whole program and its tests for Windows against Qt for
# Windows (preset mingw-cross-app, in build-mingw-app/) and runs the
# application tests under Wine on the offscreen platform, in a private Wine
# prefix (build-mingw-app/wineprefix). Without the Qt for Windows kit
# (scripts/build-qt-windows.sh) it says so in one line and runs nothing.
# Prints how long the build and the tests took and how many tests passed.
set -euo pipefail
cd "$(dirname "$0")/.."

kit=${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
if [ ! -f "$kit/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
  echo "Windows application tests NOT RUN: no Qt for Windows in $kit (scripts/build-qt-windows.sh builds it)"
  exit 0
fi
export QUILVO_QT_WINDOWS=$kit
export WINEDEBUG=-all WINEPREFIX="$PWD/build-mingw-app/wineprefix"
jobs=${QUILVO_JOBS:-$(nproc)}
seconds() { date +%s; }

start=$(seconds)
cmake --preset mingw-cross-app >/dev/null
cmake --build --preset mingw-cross-app -j "$jobs"
echo "Windows program build: $(($(seconds) - start)) s"

scripts/windows/wine-prefix.sh "$WINEPREFIX"

start=$(seconds)
log=build-mingw-app/wine-app-tests.log
status=0
ctest --preset mingw-cross-app -j "$jobs" -V >"$log" 2>&1 || status=$?
grep -E "^[0-9]+: Totals:|tests passed|tests failed" "$log" || true
echo "Windows application tests under Wine: $(($(seconds) - start)) s (log $log)"
if ((status != 0)); then
  grep -E "^[0-9]+: (FAIL!|   Loc:|QWARN|QFATAL)|\*\*\*Failed|Timeout" "$log" | head -60
  exit "$status"
fi
scripts/windows/check-wine-totals.sh "$log" '^[0-9]+: Totals: ([0-9]+) passed, 0 failed' "application tests"
