#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it. The boxes live in
# the user's documents directory (created when missing).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quilvo_ventas

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the window needs a desktop session (DISPLAY or WAYLAND_DISPLAY)." >&2
fi
exec ./build/app/quilvo_ventas
