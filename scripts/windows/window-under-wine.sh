#!/usr/bin/env bash
# window-under-wine.sh DIST SEED_TOOL OUTDIR: starts the Windows program of
# DIST under Wine on a virtual X display, as a user starts it (the windows
# platform, OpenGL through Wine), on a shop that SEED_TOOL fills, records a
# sale with clicks and takes a picture of the window at each step into
# OUTDIR. Fails when the window never shows or the sale is not written.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1") seed=$(realpath "$2") out=$(realpath -m "$3")
kit=${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
export WINEDEBUG=-all WINEPREFIX=${QUILVO_WINDOW_PREFIX:-$repo/build-mingw-app/wineprefix-window}
mkdir -p "$out"
# shellcheck source=display.sh
source "$repo/scripts/windows/display.sh"

say() { printf 'window-under-wine: %s\n' "$*"; }
rm -rf "$WINEPREFIX"
"$repo/scripts/windows/wine-prefix.sh" "$WINEPREFIX"
program=""
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  stop_display
}
trap cleanup EXIT
# Before any Wine program: Wine's desktop, started by the first one, keeps
# the display it was started with.
start_display

user=$(id -un)
documents="$WINEPREFIX/drive_c/users/$user/Documents"
WINEPATH="$(printf 'Z:%s' "$kit/bin" | tr / '\\');$(printf 'Z:%s' "$dist" | tr / '\\')" \
  "$wine" "$seed" "C:\\users\\$user\\Documents"
sales_before=$(stat -c %s "$documents/sales.brimlo")

(cd "$dist" && "$wine" quilvo_ventas.exe) &
program=$!
wait_for_window || { say "the window never showed"; exit 1; }
read -r width height < <(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p; s/^HEIGHT=//p' | paste -sd' ')
say "window $window, ${width}x${height}"

shot=0
previous=""
# A picture of the window once it shows something new (or after 15 s).
picture() {
  local name=$1 file
  shot=$((shot + 1))
  file=$(printf '%s/%02d_%s.png' "$out" "$shot" "$name")
  take() {
    xwd -silent -id "$window" -out "$out/.window.xwd" 2>/dev/null || return 1
    local sum
    sum=$(md5sum <"$out/.window.xwd")
    [ "$sum" != "$previous" ] || return 1
    previous=$sum
  }
  wait_for 15 take || true
  sleep 1  # let an animation end before the picture is kept
  xwd -silent -id "$window" -out "$out/.window.xwd"
  previous=$(md5sum <"$out/.window.xwd")
  python3 "$repo/scripts/windows/xwd_to_png.py" "$out/.window.xwd" "$file"
  rm -f "$out/.window.xwd"
  say "$file"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

picture sales
click $((width - 52)) $((height - 52))  # the new-sale button
picture cart
click $((width / 2)) 103                # the comment field
xdotool type --delay 50 "Mesa 4"
click $((width - 48)) 182               # one more of the first product
click $((width - 48)) 182
click $((width - 48)) 262               # and of the second
picture cart_with_products
click $((width - 117)) $((height - 58)) # "Guardar Venta"
picture sale_recorded

grown() { [ "$(stat -c %s "$documents/sales.brimlo")" -gt "$sales_before" ]; }
wait_for 15 grown || { say "the sale was not written to sales.brimlo"; exit 1; }
say "the sale is in sales.brimlo ($sales_before -> $(stat -c %s "$documents/sales.brimlo") bytes)"
