#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the normal
# build (engine, models, application, screens headless), an ASan+UBSan
# build of the engine and model tests configured without Qt, a short run of
# every fuzz target, the Windows cross build of the engine, records and
# `brimlo` tool with their tests under Wine, and, when Qt for Windows has been
# built (scripts/build-qt-windows.sh; CI does not build it), the whole Windows
# program with its application tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILVO_SANITIZE=ON -DQUILVO_BUILD_APP=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"

# About 45 seconds per fuzz target, two at a time.
bash scripts/fuzz.sh 45

bash scripts/test-windows.sh
bash scripts/test-windows-app.sh

echo "Every test passed in $((SECONDS / 60)) min $((SECONDS % 60)) s"
