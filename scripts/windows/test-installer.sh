#!/usr/bin/env bash
# test-installer.sh DIST VERSION SEED_TOOL: the Windows installer under Wine,
# in a fresh prefix (build-mingw-app/wineprefix-installer), as a shopkeeper
# meets it:
#
#   1. an older version (a lower version number, and one file the newer one
#      no longer has) installs silently (/S) for the user alone;
#   2. the shop's data is written into Documents (SEED_TOOL);
#   3. the newer version installs over it: the program is replaced (the old
#      file is gone, the exe is the new one, "Aplicaciones instaladas" names
#      the new version) and the data is byte for byte as it was;
#   4. the installed program starts from its Start-menu folder and shows its
#      window;
#   5. while it is open, a silent install and a silent uninstall refuse with
#      a non-zero exit code and leave the program folder, its entry and
#      Documents byte for byte as they were;
#   6. once it is closed, the silent install goes through again (its run of
#      the installed uninstaller, which has the same check, included);
#   7. the silent uninstall removes the program, its shortcuts and its entry,
#      and leaves Documents byte for byte as it was.
#
# Prints each check; exits 1 on the first that fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
dist=$(realpath "$1") version=$2 seed=$(realpath "$3")
kit=${QUILVO_QT_WINDOWS:-$HOME/.cache/quilvo-ventas/qt-6.4.2-mingw}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver="$(dirname "$wine")/wineserver"
export WINEDEBUG=-all WINEPREFIX=$repo/build-mingw-app/wineprefix-installer
# shellcheck source=display.sh
source "$repo/scripts/windows/display.sh"

work=$(mktemp -d)
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT
check() {
  local what=$1
  shift
  if "$@"; then echo "  ok: $what"; else
    echo "  FAILED: $what"
    exit 1
  fi
}
installed_version() {
  "$wine" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QuilvoVentas' /v DisplayVersion 2>/dev/null |
    tr -d '\r' | awk '/DisplayVersion/ { print $NF }'
}
folder_digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum); }
documents_digest() { folder_digest "$documents"; }
# The open program may still be writing its start-up files (the day's copy):
# Documents' digest once two readings a second apart agree.
settled_documents_digest() {
  local before after
  after=$(documents_digest)
  while sleep 1 && before=$after && after=$(documents_digest) && [ "$before" != "$after" ]; do :; done
  echo "$after"
}
# The uninstaller in place (_?=), as an installer runs it: only so is its
# exit code its own, the ordinary start hands over to a copy of itself and
# leaves at once. _?= takes the rest of the command line unquoted, which a
# batch file passes as written.
uninstall_in_place() {
  local folder
  folder="C:\\users\\$user\\AppData\\Local\\Programs\\Quilvo Ventas"
  printf '@"%s\\Desinstalar.exe" /S _?=%s\r\n@exit /b %%errorlevel%%\r\n' "$folder" "$folder" >"$work/uninstall.bat"
  (cd "$work" && "$wine" cmd /c uninstall.bat)
}

IFS=. read -r major minor patch <<<"$version"
if ((patch > 0)); then older_version=$major.$minor.$((patch - 1))
elif ((minor > 0)); then older_version=$major.$((minor - 1)).99
else older_version=$((major - 1)).99.99; fi
cp -r "$dist" "$work/older"
echo "una versión anterior" >"$work/older/obsoleto.txt"
older=$("$repo/scripts/windows/build-installer.sh" "$work/older" "$older_version" "$work/installers")
newer=$("$repo/scripts/windows/build-installer.sh" "$dist" "$version" "$work/installers")

rm -rf "$WINEPREFIX"
"$repo/scripts/windows/wine-prefix.sh" "$WINEPREFIX"
# Before any Wine program: Wine's desktop, started by the first one, keeps
# the display it was started with.
start_display
user=$(id -un)
home="$WINEPREFIX/drive_c/users/$user"
documents="$home/Documents"
program_dir="$home/AppData/Local/Programs/Quilvo Ventas"
start_menu="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quilvo Ventas.lnk"

echo "Installing $older_version silently:"
"$wine" "$older" /S
"$wineserver" -w
check "the program is in the user's programs folder" test -f "$program_dir/quilvo_ventas.exe"
check "Aplicaciones instaladas names $older_version" test "$(installed_version)" = "$older_version"
check "a Start-menu entry" test -f "$start_menu"
check "a desktop shortcut" test -f "$home/Desktop/Quilvo Ventas.lnk"

WINEPATH="$(printf 'Z:%s' "$kit/bin" | tr / '\\');$(printf 'Z:%s' "$dist" | tr / '\\')" \
  "$wine" "$seed" "C:\\users\\$user\\Documents"
"$wineserver" -w
data=$(documents_digest)

echo "Installing $version over it:"
"$wine" "$newer" /S
"$wineserver" -w
check "the older version's own file is gone" test ! -e "$program_dir/obsoleto.txt"
check "the program is the new one" cmp -s "$program_dir/quilvo_ventas.exe" "$dist/quilvo_ventas.exe"
check "Aplicaciones instaladas names $version" test "$(installed_version)" = "$version"
check "the Start-menu entry is still there" test -f "$start_menu"
check "the shop's data is byte for byte as it was" test "$(documents_digest)" = "$data"

echo "Starting the installed program:"
(cd "$program_dir" && "$wine" quilvo_ventas.exe) &
program=$!
check "its window shows" wait_for_window

echo "While it is open:"
data=$(settled_documents_digest)
files=$(folder_digest "$program_dir")
status=0
"$wine" "$newer" /S || status=$?
check "a silent install refuses (exit code $status)" test "$status" -ne 0
status=0
uninstall_in_place || status=$?
check "a silent uninstall refuses (exit code $status)" test "$status" -ne 0
check "the program folder is byte for byte as it was" test "$(folder_digest "$program_dir")" = "$files"
check "Aplicaciones instaladas still names $version" test "$(installed_version)" = "$version"
check "the Start-menu entry is still there" test -f "$start_menu"
check "the shop's data is byte for byte as it was" test "$(documents_digest)" = "$data"
check "the program still runs" find_window
# Closed as a user closes it. After it has run a while, Wine may hang in
# the process's exit (its window gone, Mesa's threads waiting); then it is
# ended for good, as the installer only needs it gone.
"$wine" taskkill /im quilvo_ventas.exe >/dev/null 2>&1 || true
program_ended() { ! kill -0 "$program" 2>/dev/null; }
wait_for 30 program_ended || "$wine" taskkill /f /im quilvo_ventas.exe >/dev/null 2>&1 || true
"$wineserver" -w
data=$(documents_digest)

echo "Installing $version again, the program closed:"
status=0
"$wine" "$newer" /S || status=$?
"$wineserver" -w
check "the silent install succeeds" test "$status" -eq 0
check "the program is the new one" cmp -s "$program_dir/quilvo_ventas.exe" "$dist/quilvo_ventas.exe"
check "Aplicaciones instaladas names $version" test "$(installed_version)" = "$version"
check "the shop's data is byte for byte as it was" test "$(documents_digest)" = "$data"

echo "Uninstalling silently:"
"$wine" "$program_dir/Desinstalar.exe" /S
"$wineserver" -w
check "the program folder is gone" test ! -e "$program_dir"
check "the Start-menu entry is gone" test ! -e "$start_menu"
check "the desktop shortcut is gone" test ! -e "$home/Desktop/Quilvo Ventas.lnk"
check "Aplicaciones instaladas no longer names it" test -z "$(installed_version)"
check "the shop's data is byte for byte as it was" test "$(documents_digest)" = "$data"
check "the shop's data is there at all" test -f "$documents/sales.brimlo"
echo "Installer test passed ($(du -h "$newer" | cut -f1) installer)"
