#!/usr/bin/env bash
# screenshots.sh BUILD DIST: pictures of the Windows program under Wine, in
# the same layout as the Linux ones (build/screenshots/): every screen drawn
# by the screenshot tool built for Windows into BUILD/screenshots/, and the
# real window of DIST recording a sale with clicks into
# BUILD/screenshots/wine-window/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "$1") dist=$(realpath "$2")
kit=${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
export WINEDEBUG=-all WINEPREFIX=$build/wineprefix
"$repo/scripts/windows/wine-prefix.sh" "$WINEPREFIX"

WINEPATH="$(printf 'Z:%s' "$kit/bin" | tr / '\\');$(printf 'Z:%s' "$dist" | tr / '\\')" \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_FORCE_STDERR_LOGGING=1 QT_QPA_FONTDIR='C:\windows\Fonts' \
  "$repo/scripts/windows/wine-run.sh" "$build/app/quilvo_screenshots.exe" "$build/screenshots" >/dev/null
echo "Screens drawn under Wine: $(find "$build/screenshots" -maxdepth 1 -name '*.png' | wc -l) in $build/screenshots"
"$repo/scripts/windows/window-under-wine.sh" "$dist" "$build/app/quilvo_seed_documents.exe" "$build/screenshots/wine-window"
