#!/usr/bin/env bash
# The Windows program from a clean checkout, in one command:
#
#   1. Qt 6.4.2 for Windows, when its kit is missing (scripts/build-qt-windows.sh,
#      about 11 minutes at 8 jobs; afterwards reused from ~/.cache);
#   2. the engine's tests under Wine (scripts/test-windows.sh);
#   3. the whole program and its tests cross-built, the application tests
#      under Wine (scripts/test-windows-app.sh);
#   4. the program folder (build-mingw-app/dist/QuilvoVentas) and the installer
#      build-mingw-app/QuilvoVentas-<version>-setup.exe;
#   5. the installer under Wine: install, upgrade, start, uninstall
#      (scripts/windows/test-installer.sh);
#   6. pictures of every screen and of the real window recording a sale
#      (scripts/windows/screenshots.sh, into build-mingw-app/screenshots/).
#
# Ends with the installer's path and how many tests passed under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
export QUILVO_JOBS=${QUILVO_JOBS:-$(nproc)}
logs=build-mingw-app/logs
mkdir -p "$logs"

bash scripts/install-deps.sh
bash scripts/build-qt-windows.sh
bash scripts/test-windows.sh | tee "$logs/engine-tests.txt"
bash scripts/test-windows-app.sh | tee "$logs/app-tests.txt"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-mingw-app/CMakeCache.txt)
dist=build-mingw-app/dist/QuilvoVentas
rm -rf "$dist"
scripts/windows/collect-dist.sh "${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}" "$dist" app/qml \
  build-mingw-app/app/quilvo_ventas.exe
installer=$(scripts/windows/build-installer.sh "$dist" "$version" build-mingw-app)
scripts/windows/test-installer.sh "$dist" "$version" build-mingw-app/app/quilvo_seed_documents.exe
scripts/windows/screenshots.sh build-mingw-app "$dist"

engine=$(sed -nE 's/^([0-9]+) tests passed under Wine$/\1/p' "$logs/engine-tests.txt")
app=$(sed -nE 's/^([0-9]+) application tests passed under Wine$/\1/p' "$logs/app-tests.txt")
echo
echo "Installer: $installer ($(du -h "$installer" | cut -f1))"
echo "Tests passed under Wine: $((engine + app)) ($engine engine, $app application), and the installer test"
